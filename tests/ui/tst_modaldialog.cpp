// The one way dialogs are laid out: controls placed at design rectangles,
// captions grown to their size hints, and the whole dialog scaled up just as
// far as the grown controls need to keep clear of each other.
#include "support/LayoutChecks.h"
#include "ui/ModalDialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

// Design units of the test dialog: 1000 x 400.
constexpr int DesignWidth = 1000, DesignHeight = 400;

// A dialog of one caption before an edit box, and two buttons one above the
// other, laid out as the editor's dialogs are.
class TestDialog : public ModalDialog {
public:
    TestDialog(const QString& caption, int buttonHeight, int buttonPitch)
    {
        label = new QLabel(caption, this);
        place(label, 72, 100);
        edit = new QLineEdit(this);
        place(edit, 240, 90, 300, 60);
        upper = new QPushButton(QStringLiteral("OK"), this);
        place(upper, 700, 30, 230, buttonHeight);
        lower = new QPushButton(QStringLiteral("Отмена"), this);
        place(lower, 700, 30 + buttonPitch, 230, buttonHeight);
        fitDesign(DesignWidth, DesignHeight);
    }

    QLabel* label;
    QLineEdit* edit;
    QPushButton* upper;
    QPushButton* lower;
};

// Pixels a design length takes at the screen's own scale.
double AtScreenScale(int designLength, const QWidget& w)
{
    return designLength * w.logicalDpiX() / double(DesignDpi);
}

}  // namespace

class FitDesignTest : public QObject {
    Q_OBJECT
private slots:
    void growsOnlyAsFarAsTheControlsNeed_data();
    void growsOnlyAsFarAsTheControlsNeed();
};

void FitDesignTest::growsOnlyAsFarAsTheControlsNeed_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("buttonHeight");
    QTest::addColumn<int>("buttonPitch");
    QTest::newRow("everything fits") << "X:" << 78 << 92;
    QTest::newRow("a caption longer than its room") << "Ширина:" << 78 << 92;
    QTest::newRow("a caption three times its room") << "Новое значение ширины:" << 78 << 92;
    QTest::newRow("low buttons grow where they are") << "X:" << 20 << 92;
    QTest::newRow("low buttons close together") << "X:" << 20 << 30;
}

void FitDesignTest::growsOnlyAsFarAsTheControlsNeed()
{
    QFETCH(QString, caption);
    QFETCH(int, buttonHeight);
    QFETCH(int, buttonPitch);
    TestDialog dialog(caption, buttonHeight, buttonPitch);
    layout::CheckPlacement(dialog);
    QVERIFY(dialog.upper->height() >= dialog.upper->sizeHint().height());

    // The scale the controls need: the caption within the 168 units before
    // the edit box, less a gap of 16; a button's height within the pitch.
    const double captionScale = dialog.label->sizeHint().width() / AtScreenScale(240 - 72 - 16, dialog);
    const double buttonScale = dialog.upper->sizeHint().height() / AtScreenScale(buttonPitch, dialog);
    const double needed = std::max({1.0, captionScale, buttonScale});
    // The scale goes in steps of 2 in 288 units an inch, and places are
    // whole pixels: within a step and a few pixels of what is needed.
    const double scale = dialog.width() / AtScreenScale(DesignWidth, dialog);
    const double step = 2.0 * needed / DesignDpi, slack = 0.06;
    QVERIFY2(scale >= needed - slack && scale <= needed * (1 + step) + slack,
             qPrintable(QStringLiteral("scale %1 where %2 is needed").arg(scale).arg(needed)));
    QCOMPARE(dialog.height(), dialog.scaled(DesignHeight));
    if (needed == 1.0)
        QCOMPARE(dialog.size(), QSize(int(AtScreenScale(DesignWidth, dialog)), int(AtScreenScale(DesignHeight, dialog))));
}

QTEST_MAIN(FitDesignTest)
#include "tst_modaldialog.moc"
