#include "ui/Rotate.h"

#include "core/AngleCheck.h"
#include "core/Messages.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>

TRotateDlg* RotateDlg = nullptr;

namespace {

constexpr int DesignDpi = 144;

// The decimal separator typed numbers are read with. QLocale() is the system
// locale (the user's regional settings) unless the application sets another
// default, and it is the locale Qt's own number widgets read and write with.
QString DecimalSeparator()
{
    const QString separator = QLocale().decimalPoint();
    return separator.isEmpty() ? QStringLiteral(".") : separator;
}

}  // namespace

TRotateDlg::TRotateDlg(QWidget* parent) : TForm(parent)
{
    setWindowTitle(QStringLiteral("Поворот изображения"));
    SetDesignClientSize(591, 275, DesignDpi);

    // Places a control at its design position; a caption that needs more
    // room than the design gives it at this font keeps its whole text.
    auto placeFitting = [this](QWidget* control, int left, int top, int width, int height) {
        control->setGeometry(Scaled(left), Scaled(top), std::max(Scaled(width), control->sizeHint().width()),
                             std::max(Scaled(height), control->sizeHint().height()));
    };

    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    placeFitting(OKBtn, 462, 12, 115, 39);
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Отмена"), this);
    placeFitting(CancelBtn, 462, 58, 115, 39);
    CancelBtn->setAutoDefault(false);
    Bevel1 = AddBevel(12, 12, 433, 248);
    Label1 = new QLabel(QStringLiteral("Угол поворота:"), this);
    Label1->move(Scaled(37), Scaled(25));
    Label1->adjustSize();
    RadioButton1 = new QRadioButton(QStringLiteral("90 по часовой"), this);
    placeFitting(RadioButton1, 49, 62, 137, 26);
    RadioButton2 = new QRadioButton(QStringLiteral("90 против часовой"), this);
    placeFitting(RadioButton2, 49, 98, 174, 27);
    RadioButton3 = new QRadioButton(QStringLiteral("180"), this);
    placeFitting(RadioButton3, 49, 135, 63, 27);
    RadioButton4 = new QRadioButton(QStringLiteral("Произвольный:"), this);
    placeFitting(RadioButton4, 49, 172, 149, 26);
    RadioButton4->setChecked(true);
    Angle = new QLineEdit(QStringLiteral("0"), this);
    placeFitting(Angle, 222, 169, 198, 28);
    // Where the caption of RadioButton4 needed more room, the edit box moves
    // right to keep a gap, its right edge staying where it was.
    const int angleLeft = std::max(Angle->x(), RadioButton4->geometry().right() + 1 + Scaled(12));
    Angle->setGeometry(angleLeft, Angle->y(), Angle->geometry().right() + 1 - angleLeft, Angle->height());
    Resize = new QCheckBox(QStringLiteral("Изменять размеры изображения"), this);
    placeFitting(Resize, 37, 209, 297, 26);
    Resize->setChecked(false);

    // The radio group is one tab stop, at its checked button; the arrow keys
    // move the check within the group.
    auto keepTabStopOnChecked = [this] {
        for (QRadioButton* button : {RadioButton1, RadioButton2, RadioButton3, RadioButton4})
            button->setFocusPolicy(button->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
    };
    for (QRadioButton* button : {RadioButton1, RadioButton2, RadioButton3, RadioButton4})
        connect(button, &QRadioButton::toggled, this, keepTabStopOnChecked);
    keepTabStopOnChecked();

    setTabOrder(OKBtn, CancelBtn);
    setTabOrder(CancelBtn, RadioButton1);
    setTabOrder(RadioButton1, RadioButton2);
    setTabOrder(RadioButton2, RadioButton3);
    setTabOrder(RadioButton3, RadioButton4);
    setTabOrder(RadioButton4, Angle);
    setTabOrder(Angle, Resize);

    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(OKBtn); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
}

void TRotateDlg::OKBtnClick(QObject* /*Sender*/)
{
    if (RadioButton1->isChecked()) {
        RotateAngle = 90;   // a clockwise quarter turn on screen
    } else if (RadioButton2->isChecked()) {
        RotateAngle = -90;
    } else if (RadioButton3->isChecked()) {
        RotateAngle = 180;
    } else if (RadioButton4->isChecked()) {
        // The locale's separator, whatever its characters, becomes the byte
        // 0xFF, which never occurs in UTF-8 text, and only that byte is read
        // as the separator.
        const QStringList pieces = Angle->text().split(DecimalSeparator());
        QByteArray text;
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            if (i > 0)
                text += '\xFF';
            text += pieces[i].toUtf8();
        }
        const AngleCheck result =
            CheckAngleText(std::string_view(text.constData(), static_cast<size_t>(text.size())), "\xFF", RotateAngle);
        if (result != AngleCheck::Ok) {
            MessageBox(AngleCheckMessage(result), msg::Error, MB_OK | MB_ICONERROR);
            return;
        }
    }
    ResizeImage = Resize->isChecked();
    SetModalResult(mrOk);
}
