// The one way dialogs are laid out: controls placed at design rectangles,
// captions grown to their size hints, the whole dialog scaled up just as far
// as the grown controls need to keep clear of each other, then even room
// inside each frame.
#include "support/LayoutChecks.h"
#include "ui/ModalDialog.h"

#include <QFrame>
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

// A frame with an edit box inside it at contents (design units), a button
// right of the frame and a caption below it. Every control fits at the
// screen's own scale, 3 design units a pixel at 96 dpi.
class FramedDialog : public ModalDialog {
public:
    explicit FramedDialog(QRect contents)
    {
        frame = addBevel(24, 24, 900, 480);   // pixels 8..307 across, 8..167 down
        inside = new QLineEdit(this);
        place(inside, contents.x(), contents.y(), contents.width(), contents.height());
        beside = new QPushButton(QStringLiteral("OK"), this);
        place(beside, 960, 24, 210, 60);
        below = new QLabel(QStringLiteral("Y"), this);
        place(below, 72, 540);
        fitDesign(1200, 600);
    }

    QFrame* frame;
    QLineEdit* inside;
    QPushButton* beside;
    QLabel* below;
};

// A button and an edit box that are to end at one right edge.
class EdgeDialog : public ModalDialog {
public:
    EdgeDialog()
    {
        edit = new QLineEdit(this);
        place(edit, 30, 30, 600, 60);
        button = new QPushButton(QStringLiteral("OK"), this);
        place(button, 30, 120, 300, 60);
        endTogether({edit, button});
        fitDesign(900, 300);
    }

    QLineEdit* edit;
    QPushButton* button;
};

// Pixels a design length takes at the screen's own scale.
double AtScreenScale(int designLength, const QWidget& w)
{
    return designLength * w.logicalDpiX() / double(DesignDpi);
}

}  // namespace

class ModalDialogTest : public QObject {
    Q_OBJECT
private slots:
    void growsOnlyAsFarAsTheControlsNeed_data();
    void growsOnlyAsFarAsTheControlsNeed();
    void framesKeepEvenRoom_data();
    void framesKeepEvenRoom();
    void controlsEndTogether();
};

void ModalDialogTest::growsOnlyAsFarAsTheControlsNeed_data()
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

void ModalDialogTest::growsOnlyAsFarAsTheControlsNeed()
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

void ModalDialogTest::framesKeepEvenRoom_data()
{
    QTest::addColumn<QRect>("contents");   // design units
    QTest::addColumn<QSize>("growth");     // of the frame and the dialog, in pixels
    QTest::addColumn<QPoint>("shift");     // of the controls inside, in pixels
    // The frame spans pixels 8..307 and 8..167; at 16 pixels from each line
    // the contents span 24..291 and 24..151.
    QTest::newRow("even already") << QRect(72, 72, 804, 384) << QSize(0, 0) << QPoint(0, 0);
    QTest::newRow("8 pixels short on the right") << QRect(72, 72, 828, 384) << QSize(8, 0) << QPoint(0, 0);
    QTest::newRow("6 pixels short at the bottom") << QRect(72, 72, 804, 402) << QSize(0, 6) << QPoint(0, 0);
    QTest::newRow("10 pixels more on the right") << QRect(72, 72, 774, 384) << QSize(0, 0) << QPoint(5, 0);
    QTest::newRow("14 pixels more at the bottom") << QRect(72, 72, 804, 342) << QSize(0, 0) << QPoint(0, 7);
    QTest::newRow("short on both far sides") << QRect(72, 72, 840, 420) << QSize(12, 12) << QPoint(0, 0);
}

// A frame grows where its contents come too near its far line, taking the
// dialog and what lies beyond that line along; where they lie too far from
// it, they move towards it. Nothing moves up or left, nothing shrinks.
void ModalDialogTest::framesKeepEvenRoom()
{
    QFETCH(QRect, contents);
    QFETCH(QSize, growth);
    QFETCH(QPoint, shift);
    FramedDialog dialog(contents);
    if (dialog.logicalDpiX() != 96)
        QSKIP("the table is in pixels at 96 dpi");
    layout::CheckPlacement(dialog);
    QCOMPARE(dialog.size(), QSize(400, 200) + growth);
    QCOMPARE(dialog.frame->geometry(), QRect(8, 8, 300 + growth.width(), 160 + growth.height()));
    QCOMPARE(dialog.inside->geometry(), QRect(contents.x() / 3, contents.y() / 3, contents.width() / 3,
                                              contents.height() / 3).translated(shift));
    QCOMPARE(dialog.beside->pos(), QPoint(320 + growth.width(), 8));
    QCOMPARE(dialog.below->pos(), QPoint(24, 180 + growth.height()));
}

// The edit box widens to the button's right edge or the button moves to the
// edit box's; a button keeps its width.
void ModalDialogTest::controlsEndTogether()
{
    EdgeDialog dialog;
    layout::CheckPlacement(dialog);
    QCOMPARE(dialog.edit->geometry().right(), dialog.scaled(630) - 1);
    QCOMPARE(dialog.button->geometry().right(), dialog.edit->geometry().right());
    QCOMPARE(dialog.button->width(), std::max(dialog.scaled(300), dialog.button->sizeHint().width()));
    QCOMPARE(dialog.button->x(), dialog.edit->geometry().right() + 1 - dialog.button->width());
}

QTEST_MAIN(ModalDialogTest)
#include "tst_modaldialog.moc"
