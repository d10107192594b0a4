/*
 * Builds the rotate dialog on ModalDialog and reads its four choices, typed angle, resize box and
 * the colour from setBackground into RotateSettings. Every change is reported as settingsChanged,
 * and both a listener and OK read the settings through currentSettings(), so OK accepts exactly
 * what currentSettings() gave and refuses with its message.
 */
#include "ui/RotateDialog.h"

#include "core/AngleCheck.h"
#include "core/Messages.h"
#include "ui/RadioGroup.h"
#include "ui/Texts.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>

#include <optional>

namespace {

// The decimal separator typed numbers are read with. QLocale() is the system
// locale (the user's regional settings) unless the application sets another
// default, and it is the locale Qt's own number widgets read and write with.
QString decimalSeparator()
{
    const QString separator = QLocale().decimalPoint();
    // An empty separator from the locale falls back to ".".
    return separator.isEmpty() ? QStringLiteral(".") : separator;
}

// Reads the typed angle into angle and checks it. The locale's separator,
// whatever its characters, becomes the byte 0xFF, which never occurs in
// UTF-8 text, and only that byte is read as the separator.
AngleCheck checkTypedAngle(const QString& typed, float& angle)
{
    // With "," as the separator, "12,5" splits into "12" and "5" and becomes the bytes "12", 0xFF,
    // "5". Text without the separator stays one piece with no 0xFF, and a "." typed in such a
    // locale stays an ordinary byte. Two separators give two 0xFF bytes, left for CheckAngleText
    // to judge.
    const QStringList pieces = typed.split(decimalSeparator());
    QByteArray text;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (i > 0)
            text += '\xFF';
        text += pieces[i].toUtf8();
    }
    return CheckAngleText(std::string_view(text.constData(), static_cast<size_t>(text.size())), "\xFF", angle);
}


}  // namespace

RotateDialog::RotateDialog(QWidget* parent) : ModalDialog(parent)
{
    setWindowTitle(uiText(uitext::RotateTitle));
    addOkCancel(924, 24, 230, 78, 14);
    // Cancel does not take over as default when focused, so Enter keeps pressing the default
    // button.
    cancelButton()->setAutoDefault(false);
    addBevel(24, 24, 866, 496);
    auto* angleLabel = new QLabel(uiText(uitext::AngleLabel), this);
    place(angleLabel, 74, 50);

    auto addChoice = [this](const char* caption, const char* name, int top, int width, int height) {
        auto* button = new QRadioButton(uiText(caption), this);
        button->setObjectName(QString::fromLatin1(name));
        place(button, 98, top, width, height);
        return button;
    };
    clockwise_ = addChoice(uitext::Clockwise90, "clockwiseButton", 124, 274, 52);
    counterClockwise_ = addChoice(uitext::CounterClockwise90, "counterClockwiseButton", 196, 348, 54);
    halfTurn_ = addChoice(uitext::HalfTurn, "halfTurnButton", 270, 126, 54);
    anyAngle_ = addChoice(uitext::AnyAngle, "anyAngleButton", 344, 298, 52);
    // The check is set before keepTabStopOnChecked reads the checks, so the tab stop starts at
    // this button.
    anyAngle_->setChecked(true);
    auto* choices = new QButtonGroup(this);
    for (QRadioButton* button : {clockwise_, counterClockwise_, halfTurn_, anyAngle_})
        choices->addButton(button);
    keepTabStopOnChecked(choices);

    angleEdit_ = new QLineEdit(QStringLiteral("0"), this);
    angleEdit_->setObjectName(QStringLiteral("angleEdit"));
    place(angleEdit_, 444, 338, 396, 56);
    // The label's mnemonic moves focus to the angle box.
    angleLabel->setBuddy(angleEdit_);
    resizeBox_ = new QCheckBox(uiText(uitext::ResizeCanvas), this);
    resizeBox_->setObjectName(QStringLiteral("resizeBox"));
    place(resizeBox_, 74, 418, 594, 52);
    fitDesign(1182, 550);

    setTabChain({okButton(), cancelButton(), clockwise_, counterClockwise_, halfTurn_, anyAngle_, angleEdit_,
                 resizeBox_});
    connect(okButton(), &QPushButton::clicked, this, &RotateDialog::okClicked);
    // Only the newly checked button emits, so one change of choice raises one settingsChanged.
    // Typing still emits while a fixed turn is chosen, although the settings stay the same.
    connect(choices, &QButtonGroup::buttonToggled, this, [this](QAbstractButton*, bool checked) {
        if (checked)
            emit settingsChanged();
    });
    connect(angleEdit_, &QLineEdit::textChanged, this, &RotateDialog::settingsChanged);
    connect(resizeBox_, &QCheckBox::toggled, this, &RotateDialog::settingsChanged);
}

Checked<RotateSettings> RotateDialog::currentSettings() const
{
    // Resize and Background are set before the angle, so they hold for the fixed turns and the
    // typed angle alike.
    RotateSettings current;
    current.Resize = resizeBox_->isChecked();
    current.Background = background_;
    if (clockwise_->isChecked())
        current.Angle = 90;
    else if (counterClockwise_->isChecked())
        current.Angle = -90;
    else if (halfTurn_->isChecked())
        current.Angle = 180;
    else if (const AngleCheck check = checkTypedAngle(angleEdit_->text(), current.Angle); check != AngleCheck::Ok)
        return Checked<RotateSettings>::Refused(AngleCheckMessage(check));
    return current;
}

void RotateDialog::okClicked()
{
    const Checked<RotateSettings> chosen = currentSettings();
    if (!chosen.Ok()) {
        // The dialog stays open, and settings_ keeps the choice of the last accepted OK.
        messageBox(chosen.Refusal(), msg::Error, MessageKind::Error);
        return;
    }
    // settings_ changes only here, after the settings have passed their check.
    settings_ = chosen.Value();
    setModalResult(ModalResult::Ok);
}
