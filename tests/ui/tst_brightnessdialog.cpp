/*
 * Tests the brightness/contrast dialog: its layout and starting state, how each slider stays in
 * step with its edit box under a rule where text with no number or out of range reads as 0, the
 * separate sets for channels 0–2 (R, G, B) and 3 (all), the tone graph as drawn, and what OK,
 * Cancel and Esc do to the image. DialogOf hands back the same dialog on every call, so settings
 * outlive a showing until prepareToShow resets them. Tests that go through the window's action
 * queue a handler on platform_->dialogs that plays the user once the dialog is shown. cleanup
 * fails the test if the platform recorded any unexpected call.
 */
#include "support/ScriptedPlatform.h"
#include "support/TestImages.h"
#include "ui/BrightnessDialog.h"
#include "ui/ImageView.h"
#include "ui/MainWindow.h"
#include "ui/RadioGroup.h"
#include "support/LayoutChecks.h"

#include <QAction>
#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QtTest>

#include <cstdlib>

namespace {

QSlider* BrightnessSlider(const BrightnessDialog& dlg)
{
    return Child<QSlider>(&dlg, "brightnessSlider");
}

QSlider* ContrastSlider(const BrightnessDialog& dlg)
{
    return Child<QSlider>(&dlg, "contrastSlider");
}

QLineEdit* BrightnessEdit(const BrightnessDialog& dlg)
{
    return Child<QLineEdit>(&dlg, "brightnessEdit");
}

QLineEdit* ContrastEdit(const BrightnessDialog& dlg)
{
    return Child<QLineEdit>(&dlg, "contrastEdit");
}

QPushButton* OkButton(const BrightnessDialog& dlg)
{
    return Child<QPushButton>(&dlg, "okButton");
}

QPushButton* CancelButton(const BrightnessDialog& dlg)
{
    return Child<QPushButton>(&dlg, "cancelButton");
}

RadioGroup* Channels(const BrightnessDialog& dlg)
{
    return Child<RadioGroup>(&dlg, "channelGroup");
}

// The four sets in index order: R, G, B, then all channels, matching the selector's items.
std::array<ChannelParams, 4> AllSets(const BrightnessDialog& dlg)
{
    return {dlg.channelParams(0), dlg.channelParams(1), dlg.channelParams(2), dlg.channelParams(3)};
}

// Changes one field of a set behind the controls' back.
void SetField(BrightnessDialog& dlg, int channel, int32_t ChannelParams::*field, int32_t value)
{
    // The set is written through setChannelParams, so neither slider nor box moves. A later
    // control action that overwrites the field therefore shows that the control reported a change.
    ChannelParams set = dlg.channelParams(channel);
    set.*field = value;
    dlg.setChannelParams(channel, set);
}

bool SameSet(const ChannelParams& a, const ChannelParams& b)
{
    return a.Gain == b.Gain && a.Offset == b.Offset && a.Brightness == b.Brightness && a.Contrast == b.Contrast;
}

// The user chooses an item of the channel selector.
void Choose(BrightnessDialog& dlg, int item)
{
    // The item is clicked rather than set checked, so the group reacts as it does to a user's
    // choice.
    Channels(dlg)->item(item)->click();
}

// The user replaces the whole text of an edit box in one edit, as a paste
// over the selection does.
void Paste(QLineEdit* edit, const QString& text)
{
    // A single insert over the selection changes the text once, from the old text straight to
    // text. Type, by contrast, passes through every prefix.
    edit->selectAll();
    edit->insert(text);
}

// The user selects the whole text and types text key by key.
void Type(QLineEdit* edit, const QString& text)
{
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

// The dialog as drawn, shifted so that its graph's frame stands at (24, 32),
// its place at the layout's own scale: the dialog grows with its font and
// the frame moves with it, but every pixel of the graph keeps its place
// relative to the frame.
QImage Picture(BrightnessDialog& dlg)
{
    // The grab is converted to RGB32 so that pixel() values compare directly with qRgb colours.
    const QImage drawn = dlg.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The copy rectangle starts 24 × 32 pixels before the graph's top-left, which puts the
    // 128-pixel frame at columns 24–152 and rows 32–160. Parts of the rectangle outside the grab
    // are filled with zeros by QImage::copy.
    return drawn.copy(QRect(dlg.graphRect().topLeft() - QPoint(24, 32), drawn.size()));
}

// Does a pixel at step `step` of `steps` from (x1, y1) to (x2, y2), one
// pixel either way across the line, have the colour?
bool LineNear(const QImage& image, int x1, int y1, int x2, int y2, int step, int steps, QRgb colour)
{
    // This is the point at step/steps along the segment. For example, step 32 of 64 from (24, 96)
    // to (88, 32) gives (56, 64). The 3 × 3 search around the rounded point allows for a one-pixel
    // difference in how the line is rasterised.
    const double x = x1 + double(x2 - x1) * step / steps;
    const double y = y1 + double(y2 - y1) * step / steps;
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            if (image.pixel(int(std::lround(x)) + dx, int(std::lround(y)) + dy) == colour)
                return true;
    return false;
}

}  // namespace

class BrightnessDialogTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void layoutAndInitialState();
    void brightnessForAllChannelsDrawsBlack();
    void editBoxes_data();
    void editBoxes();
    void typingKeyByKey_data();
    void typingKeyByKey();
    void controlsReportOnlyRealChanges();
    void choosingAChannelShowsItsSet();
    void choosingAllAgainDropsSingleChannelSettings();
    void graphLines_data();
    void graphLines();
    void lineColourFollowsTheChannel();

    void okAppliesTheChannelsToTheImage();
    void okAppliesWhatTheTypedTextReads_data();
    void okAppliesWhatTheTypedTextReads();
    void okAtOnceIsTheIdentityYetModifies();
    void cancelAndEscapeLeaveTheImage();
    void reopeningResetsToTheIdentity();
    void separateChannelsKeepBlueIdentity();

private:
    ScriptedPlatform* platform_ = nullptr;
    EditorFixture* editor_ = nullptr;
};

void BrightnessDialogTest::init()
{
    platform_ = new ScriptedPlatform;
    editor_ = new EditorFixture;
}

void BrightnessDialogTest::cleanup()
{
    QVERIFY2(platform_->unexpected.isEmpty(), qPrintable(platform_->unexpected.join(", ")));
    delete editor_;
    delete platform_;
}

void BrightnessDialogTest::layoutAndInitialState()
{
    BrightnessDialog& dlg = DialogOf<BrightnessDialog>();
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Яркость/контраст"));
    // CheckPlacement comes from the shared layout checks. The graph test below skips only the
    // control named "toneGraph" and requires every other control to stay clear of the frame,
    // including its last column and row.
    layout::CheckPlacement(dlg);
    // The graph keeps 128 x 128 pixels, its frame clear of every control.
    QCOMPARE(dlg.graphRect().size(), QSize(128, 128));
    for (QWidget* control : layout::Controls(dlg))
        QVERIFY2(control->objectName() == QLatin1String("toneGraph") || !control->geometry().intersects(dlg.graphRect().adjusted(0, 0, 1, 1)),
                 qPrintable(layout::Describe(control)));
    QStringList labels;
    // Only direct children are collected, so the texts inside the channel group do not count as
    // labels here.
    for (const QLabel* label : dlg.findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        labels << label->text();
    QCOMPARE(labels, QStringList({"Функция преобразования:", "Яркость:", "Контраст:"}));
    QCOMPARE(Channels(dlg)->title(), QStringLiteral("Каналы"));
    QStringList items;
    for (QAbstractButton* item : Channels(dlg)->items())
        items << item->text();
    QCOMPARE(items, QStringList({"R (красный)", "G (зелёный)", "B (синий)", "RGB (все)"}));
    QCOMPARE(Channels(dlg)->checkedIndex(), 3);
    for (QSlider* bar : {BrightnessSlider(dlg), ContrastSlider(dlg)}) {
        QCOMPARE(bar->minimum(), -100);
        QCOMPARE(bar->maximum(), 100);
        QCOMPARE(bar->value(), 0);
        QCOMPARE(bar->pageStep(), 20);
        QCOMPARE(bar->tickInterval(), 10);
        QCOMPARE(bar->tickPosition(), QSlider::TicksBothSides);
    }
    QCOMPARE(BrightnessEdit(dlg)->text(), QStringLiteral("0"));
    QCOMPARE(ContrastEdit(dlg)->text(), QStringLiteral("0"));
    QVERIFY(OkButton(dlg)->isDefault());
    QCOMPARE(CancelButton(dlg)->text(), QStringLiteral("Отмена"));

    // Zero until the first showing; then the identity everywhere.
    QCOMPARE(dlg.channel(), 0);
    QVERIFY(SameSet(dlg.channelParams(3), ChannelParams{0.0f, 0, 0, 0}));
    dlg.prepareToShow();
    QCOMPARE(dlg.channel(), 3);
    for (const ChannelParams& set : AllSets(dlg))
        QVERIFY(SameSet(set, ChannelParams{1.0f, 0, 0, 0}));

    // Tab order: OK, Cancel, the chosen channel item, the bars, the boxes.
    QList<QWidget*> chain;
    // The walk follows nextInFocusChain from OK and keeps only widgets that accept Tab focus. Of
    // the radio items, only the checked one is a Tab stop.
    QWidget* w = OkButton(dlg);
    do {
        if (w->focusPolicy() & Qt::TabFocus)
            chain << w;
        w = w->nextInFocusChain();
    } while (w != OkButton(dlg) && chain.size() < 20);
    QList<QWidget*> expected = {OkButton(dlg), CancelButton(dlg), Channels(dlg)->item(3), BrightnessSlider(dlg),
                                ContrastSlider(dlg), BrightnessEdit(dlg), ContrastEdit(dlg)};
    QCOMPARE(chain, expected);
    // Once item 1 is chosen, it takes StrongFocus and item 3 falls back to ClickFocus, so the
    // single Tab stop moves with the choice.
    Choose(dlg, 1);
    QCOMPARE(Channels(dlg)->item(1)->focusPolicy(), Qt::StrongFocus);
    QCOMPARE(Channels(dlg)->item(3)->focusPolicy(), Qt::ClickFocus);
}

void BrightnessDialogTest::brightnessForAllChannelsDrawsBlack()
{
    BrightnessDialog& dlg = DialogOf<BrightnessDialog>();
    dlg.prepareToShow();
    // With all channels chosen, the bar writes every set. The expectations in this file put Offset
    // at the brightness × 2.56 with the fraction dropped: 50 → 128, 100 → 256, ±30 → ±76.
    BrightnessSlider(dlg)->setValue(50);
    QCOMPARE(BrightnessEdit(dlg)->text(), QStringLiteral("50"));
    for (const ChannelParams& set : AllSets(dlg))
        QVERIFY(SameSet(set, ChannelParams{1.0f, 128, 50, 0}));
    const QImage image = Picture(dlg);
    // Output level v is drawn at row 160 − v/2. With offset 128, input 0 maps to 128 and is drawn
    // at (24, 96). The line reaches 255 at input 127, which is (88, 32). The all-channels line is
    // black. (100, 100) lies below and to the right of the line and stays white.
    QCOMPARE(image.pixel(24, 96), qRgb(0, 0, 0));
    QVERIFY(LineNear(image, 24, 96, 88, 32, 32, 64, qRgb(0, 0, 0)));
    QCOMPARE(image.pixel(100, 100), qRgb(255, 255, 255));
}

void BrightnessDialogTest::editBoxes_data()
{
    QTest::addColumn<bool>("contrast");
    QTest::addColumn<int>("start");
    QTest::addColumn<bool>("typed");   // key by key, or in one edit
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("shown");

    // The shown column records whether the box keeps the user's text or is rewritten to the bar's
    // position. The position column is where the rule puts the bar.
    QTest::newRow("150 typed, bar at 30: out of range is 0") << false << 30 << true << "150" << 0 << "0";
    QTest::newRow("150 pasted, bar at 30") << false << 30 << false << "150" << 0 << "0";
    QTest::newRow("abc typed, bar at 0: the box keeps it") << false << 0 << true << "abc" << 0 << "abc";
    QTest::newRow("+5 pasted, bar at 30") << false << 30 << false << "+5" << 5 << "5";
    QTest::newRow("+5 typed, bar at 30") << false << 30 << true << "+5" << 5 << "5";
    QTest::newRow("05 pasted, bar at 30") << false << 30 << false << "05" << 5 << "5";
    QTest::newRow("-40 typed, bar at 0: the lone sign stays") << false << 0 << true << "-40" << -40 << "-40";
    QTest::newRow("-4 typed, bar at 30: the lone sign stays") << false << 30 << true << "-4" << -4 << "-4";
    QTest::newRow("empty, bar at 30: the box stays empty") << false << 30 << false << "" << 0 << "";
    QTest::newRow("blanks, bar at 30: the box keeps them") << false << 30 << false << "  " << 0 << "  ";
    QTest::newRow("- pasted, bar at 30: the box keeps it") << false << 30 << false << "-" << 0 << "-";
    QTest::newRow("-x pasted, bar at 30: no number") << false << 30 << false << "-x" << 0 << "0";
    QTest::newRow("100 pasted") << false << 0 << false << "100" << 100 << "100";
    QTest::newRow("-101 pasted, bar at 0") << false << 0 << false << "-101" << 0 << "-101";
    QTest::newRow("beyond 32 bits, bar at 10") << false << 10 << false << "99999999999" << 0 << "0";
    QTest::newRow("contrast 150 typed, bar at 30") << true << 30 << true << "150" << 0 << "0";
    QTest::newRow("contrast +50 pasted") << true << 0 << false << "+50" << 50 << "50";
    QTest::newRow("contrast xyz typed, bar at 0") << true << 0 << true << "xyz" << 0 << "xyz";
}

void BrightnessDialogTest::editBoxes()
{
    QFETCH(bool, contrast);
    QFETCH(int, start);
    QFETCH(bool, typed);
    QFETCH(QString, text);
    QFETCH(int, position);
    QFETCH(QString, shown);

    BrightnessDialog& dlg = DialogOf<BrightnessDialog>();
    dlg.prepareToShow();
    QSlider* bar = contrast ? ContrastSlider(dlg) : BrightnessSlider(dlg);
    QLineEdit* edit = contrast ? ContrastEdit(dlg) : BrightnessEdit(dlg);
    bar->setValue(start);
    QCOMPARE(edit->text(), QString::number(start));
    if (typed)
        Type(edit, text);
    else
        Paste(edit, text);
    QCOMPARE(bar->value(), position);
    QCOMPARE(edit->text(), shown);
    // With all channels chosen, every set must equal the one ChannelSettings builds from the
    // resulting position.
    const ChannelParams expected =
        contrast ? ChannelSettings(0, position) : ChannelSettings(position, 0);
    for (const ChannelParams& set : AllSets(dlg))
        QVERIFY(SameSet(set, expected));
}

// A step of typing: the key (a character, or '\b' for Backspace) and the
// bar's position and the box's text after it.
struct Keystroke {
    char Key;
    int Position;
    const char* Shown;
};
// Registering the metatype lets a vector of keystrokes be a QTest data column.
Q_DECLARE_METATYPE(std::vector<Keystroke>)

// Presses key in edit as a user does: Backspace for '\b'.
static void Press(QLineEdit* edit, char key)
{
    // Backspace is sent as a key. Any other character is typed as a one-character string.
    if (key == '\b')
        QTest::keyClick(edit, Qt::Key_Backspace);
    else
        QTest::keyClicks(edit, QString(QLatin1Char(key)));
}

void BrightnessDialogTest::typingKeyByKey_data()
{
    QTest::addColumn<bool>("contrast");
    QTest::addColumn<int>("start");
    QTest::addColumn<std::vector<Keystroke>>("keys");
    // Every keystroke follows the rule (no number or out of range is 0),
    // and a number still being typed keeps its text.
    QTest::newRow("-30 over 20") << false << 20
                                 << std::vector<Keystroke>{{'-', 0, "-"}, {'3', -3, "-3"}, {'0', -30, "-30"}};
    QTest::newRow("contrast -30 over 20")
        << true << 20 << std::vector<Keystroke>{{'-', 0, "-"}, {'3', -3, "-3"}, {'0', -30, "-30"}};
    QTest::newRow("- then Backspace over 20") << false << 20 << std::vector<Keystroke>{{'-', 0, "-"}, {'\b', 0, ""}};
    QTest::newRow("Backspace, then -7 over 20")
        << false << 20 << std::vector<Keystroke>{{'\b', 0, ""}, {'-', 0, "-"}, {'7', -7, "-7"}};
    QTest::newRow("+8 over 20") << false << 20 << std::vector<Keystroke>{{'+', 0, "+"}, {'8', 8, "8"}};
    QTest::newRow("150 over 20") << false << 20
                                 << std::vector<Keystroke>{{'1', 1, "1"}, {'5', 15, "15"}, {'0', 0, "0"}};
    QTest::newRow("-101 over 20: out of range once complete")
        << false << 20
        << std::vector<Keystroke>{{'-', 0, "-"}, {'1', -1, "-1"}, {'0', -10, "-10"}, {'1', 0, "0"}};
    QTest::newRow("-a over 20: not a number once a letter follows")
        << false << 20 << std::vector<Keystroke>{{'-', 0, "-"}, {'a', 0, "-a"}};
}

// The user selects the box's text and types over it, key by key.
void BrightnessDialogTest::typingKeyByKey()
{
    QFETCH(bool, contrast);
    QFETCH(int, start);
    QFETCH(std::vector<Keystroke>, keys);

    BrightnessDialog& dlg = DialogOf<BrightnessDialog>();
    dlg.prepareToShow();
    QSlider* bar = contrast ? ContrastSlider(dlg) : BrightnessSlider(dlg);
    QLineEdit* edit = contrast ? ContrastEdit(dlg) : BrightnessEdit(dlg);
    bar->setValue(start);
    edit->selectAll();
    for (const Keystroke& key : keys) {
        Press(edit, key.Key);
        // Labels the failure message with the key just pressed.
        const QByteArray step = QByteArray("after ") + (key.Key == '\b' ? QByteArray("Backspace") : QByteArray(1, key.Key));
        QVERIFY2(bar->value() == key.Position, step.constData());
        QVERIFY2(edit->text() == QLatin1String(key.Shown), (step + ": " + edit->text().toUtf8()).constData());
        const ChannelParams expected = contrast ? ChannelSettings(0, key.Position) : ChannelSettings(key.Position, 0);
        for (const ChannelParams& set : AllSets(dlg))
            QVERIFY2(SameSet(set, expected), step.constData());
    }
    // Moving the bar itself shows its position in the box again.
    bar->setValue(42);
    QCOMPARE(edit->text(), QStringLiteral("42"));
}

void BrightnessDialogTest::controlsReportOnlyRealChanges()
{
    BrightnessDialog& dlg = DialogOf<BrightnessDialog>();
    dlg.prepareToShow();

    // A bar set to its own position reports nothing...
    BrightnessSlider(dlg)->setValue(20);
    SetField(dlg, 3, &ChannelParams::Brightness, 77);
    BrightnessSlider(dlg)->setValue(20);
    QCOMPARE(dlg.channelParams(3).Brightness, 77);
    // ...and a position from code is limited first.
    BrightnessSlider(dlg)->setValue(150);
    QCOMPARE(BrightnessSlider(dlg)->value(), 100);
    QCOMPARE(dlg.channelParams(3).Brightness, 100);
    QCOMPARE(dlg.channelParams(3).Offset, 256);
    QCOMPARE(BrightnessEdit(dlg)->text(), QStringLiteral("100"));

    // A box given its own text reports nothing: the bar, moved behind the
    // box's back, stays.
    BrightnessSlider(dlg)->setValue(0);
    // The bar is at 0 and the box shows "abc". With its signals blocked, the bar is moved to 40
    // without the box hearing of it. Setting the same "abc" must leave the bar at 40, while the
    // changed "abd" reads as no number and sends it back to 0.
    Paste(BrightnessEdit(dlg), QStringLiteral("abc"));
    {
        const QSignalBlocker quiet(BrightnessSlider(dlg));
        BrightnessSlider(dlg)->setValue(40);
    }
    BrightnessEdit(dlg)->setText(QStringLiteral("abc"));
    QCOMPARE(BrightnessSlider(dlg)->value(), 40);
    BrightnessEdit(dlg)->setText(QStringLiteral("abd"));
    QCOMPARE(BrightnessSlider(dlg)->value(), 0);

    // Choosing the item already chosen reports nothing.
    Choose(dlg, 0);
    SetField(dlg, 0, &ChannelParams::Brightness, 33);
    Choose(dlg, 0);
    QCOMPARE(BrightnessSlider(dlg)->value(), 0);
    Choose(dlg, 1);
    Choose(dlg, 0);
    QCOMPARE(BrightnessSlider(dlg)->value(), 33);
}

void BrightnessDialogTest::choosingAChannelShowsItsSet()
{
    BrightnessDialog& dlg = DialogOf<BrightnessDialog>();
    dlg.prepareToShow();
    BrightnessSlider(dlg)->setValue(50);
    // Red inherits the 50 written to every set while all channels were chosen, so its bar stays at
    // 50. The line is drawn red along the same path as in brightnessForAllChannelsDrawsBlack.
    Choose(dlg, 0);
    QCOMPARE(dlg.channel(), 0);
    QCOMPARE(BrightnessSlider(dlg)->value(), 50);
    QCOMPARE(ContrastSlider(dlg)->value(), 0);
    QImage image = Picture(dlg);
    QCOMPARE(image.pixel(24, 96), qRgb(255, 0, 0));
    QVERIFY(LineNear(image, 24, 96, 88, 32, 32, 64, qRgb(255, 0, 0)));

    // Red alone: the other sets and the all-channels set stay.
    ContrastSlider(dlg)->setValue(-50);
    QVERIFY(SameSet(dlg.channelParams(0), ChannelSettings(50, -50)));
    QVERIFY(SameSet(dlg.channelParams(1), ChannelSettings(50, 0)));
    QVERIFY(SameSet(dlg.channelParams(3), ChannelSettings(50, 0)));
    QCOMPARE(ContrastEdit(dlg)->text(), QStringLiteral("-50"));

    // Another channel brings its own positions.
    dlg.setChannelParams(2, ChannelSettings(-30, 70));
    Choose(dlg, 2);
    QCOMPARE(BrightnessSlider(dlg)->value(), -30);
    QCOMPARE(ContrastSlider(dlg)->value(), 70);
    QCOMPARE(BrightnessEdit(dlg)->text(), QStringLiteral("-30"));
    QCOMPARE(ContrastEdit(dlg)->text(), QStringLiteral("70"));
    QVERIFY(SameSet(dlg.channelParams(0), ChannelSettings(50, -50)));
}

void BrightnessDialogTest::choosingAllAgainDropsSingleChannelSettings()
{
    BrightnessDialog& dlg = DialogOf<BrightnessDialog>();
    dlg.prepareToShow();
    Choose(dlg, 0);
    BrightnessSlider(dlg)->setValue(50);
    Choose(dlg, 1);
    ContrastSlider(dlg)->setValue(50);
    QVERIFY(SameSet(dlg.channelParams(0), ChannelSettings(50, 0)));
    QVERIFY(SameSet(dlg.channelParams(1), ChannelSettings(0, 50)));
    // Choosing all channels again overwrites every set with zero brightness and contrast, which
    // discards the red and green edits.
    Choose(dlg, 3);
    QCOMPARE(dlg.channel(), 3);
    QCOMPARE(BrightnessSlider(dlg)->value(), 0);
    QCOMPARE(ContrastSlider(dlg)->value(), 0);
    for (const ChannelParams& set : AllSets(dlg))
        QVERIFY(SameSet(set, ChannelSettings(0, 0)));
}

void BrightnessDialogTest::graphLines_data()
{
    QTest::addColumn<int>("brightness");
    QTest::addColumn<int>("contrast");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    QTest::newRow("0, 0") << 0 << 0 << true << QPoint(24, 160) << QPoint(152, 32);
    QTest::newRow("50, 0") << 50 << 0 << true << QPoint(24, 96) << QPoint(88, 32);
    // Brightness −50 gives offset −128. Input 128 then maps to 0, at (88, 160), and input 255 maps
    // to 127, at row 96. Contrast −100 flattens the line to row 96. With brightness 60 or −70 as
    // well, the flat line falls wholly outside the frame and no red is drawn.
    QTest::newRow("-50, 0") << -50 << 0 << true << QPoint(88, 160) << QPoint(152, 96);
    QTest::newRow("-3, 0") << -3 << 0 << true << QPoint(28, 160) << QPoint(152, 36);
    QTest::newRow("0, 50") << 0 << 50 << true << QPoint(61, 160) << QPoint(114, 32);
    QTest::newRow("0, -50") << 0 << -50 << true << QPoint(24, 122) << QPoint(152, 69);
    QTest::newRow("20, 30") << 20 << 30 << true << QPoint(33, 160) << QPoint(112, 32);
    QTest::newRow("0, 100") << 0 << 100 << true << QPoint(87, 160) << QPoint(88, 32);
    QTest::newRow("0, -100") << 0 << -100 << true << QPoint(24, 96) << QPoint(152, 96);
    QTest::newRow("60, -100: above the frame") << 60 << -100 << false << QPoint() << QPoint();
    QTest::newRow("-70, -100: below the frame") << -70 << -100 << false << QPoint() << QPoint();
}

void BrightnessDialogTest::graphLines()
{
    QFETCH(int, brightness);
    QFETCH(int, contrast);
    QFETCH(bool, visible);
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);

    BrightnessDialog& dlg = DialogOf<BrightnessDialog>();
    dlg.prepareToShow();
    // A line from an earlier setting must not survive the redraw.
    BrightnessSlider(dlg)->setValue(-20);
    Choose(dlg, 0);   // red, to tell the line from the black frame
    (void)Picture(dlg);
    BrightnessSlider(dlg)->setValue(brightness);
    ContrastSlider(dlg)->setValue(contrast);
    const QImage image = Picture(dlg);
    const QRgb red = qRgb(255, 0, 0), black = qRgb(0, 0, 0), white = qRgb(255, 255, 255);

    // The frame: columns 24 and 152, rows 32 and 160 black where no line
    // crosses; white outside the line inside.
    for (int i = 33; i < 160; i += 9) {
        if (QPoint(24, i) != from)
            QCOMPARE(image.pixel(24, i), black);
        QCOMPARE(image.pixel(152, i), black);
        QCOMPARE(image.pixel(i - 8, 32), black);
        if (QPoint(i - 8, 160) != from)
            QCOMPARE(image.pixel(i - 8, 160), black);
    }
    QCOMPARE(image.pixel(152, 160), black);

    // Red pixels are counted over the whole frame, border included, and every other interior pixel
    // must be white.
    int redPixels = 0;
    for (int y = 32; y <= 160; ++y)
        for (int x = 24; x <= 152; ++x) {
            const QRgb p = image.pixel(x, y);
            redPixels += p == red;
            if (x > 24 && x < 152 && y > 32 && y < 160 && p != red)
                QCOMPARE(p, white);
        }
    if (!visible) {
        QCOMPARE(redPixels, 0);
        return;
    }
    // The pen starts on its first point and stops short of the last one,
    // which here always lies on the frame.
    QCOMPARE(image.pixel(from), red);
    QCOMPARE(image.pixel(to), black);
    // steps is the longer of the two sides. For "50, 0", from (24, 96) to (88, 32), steps is 64,
    // so 63 to 65 red pixels are allowed.
    const int steps = std::max(std::abs(to.x() - from.x()), std::abs(to.y() - from.y()));
    QVERIFY(LineNear(image, from.x(), from.y(), to.x(), to.y(), steps - 1, steps, red));
    QVERIFY(LineNear(image, from.x(), from.y(), to.x(), to.y(), steps / 2, steps, red));
    QVERIFY(redPixels >= steps - 1);
    QVERIFY(redPixels <= steps + 1);
}

void BrightnessDialogTest::lineColourFollowsTheChannel()
{
    BrightnessDialog& dlg = DialogOf<BrightnessDialog>();
    dlg.prepareToShow();
    ContrastSlider(dlg)->setValue(-100);   // the flat line through row 96
    // The line colours per channel: red, a dark green, blue, and black for all channels. The pixel
    // above row 96 must stay white.
    const QRgb colours[4] = {qRgb(255, 0, 0), qRgb(0, 128, 0), qRgb(0, 0, 255), qRgb(0, 0, 0)};
    for (int channel : {0, 1, 2, 3}) {
        Choose(dlg, channel);
        const QImage image = Picture(dlg);
        QCOMPARE(image.pixel(24, 96), colours[channel]);
        QCOMPARE(image.pixel(90, 96), colours[channel]);
        QCOMPARE(image.pixel(90, 95), qRgb(255, 255, 255));
    }
}

void BrightnessDialogTest::okAppliesTheChannelsToTheImage()
{
    {
        ImageDocument pixel;
        pixel.ReplaceImage(Image::Allocate(1, 1));
        // A 1 × 1 image stores its bytes as blue 10, green 20, red 30, followed by one padding
        // byte that must survive.
        pixel.Bits[0] = 10;
        pixel.Bits[1] = 20;
        pixel.Bits[2] = 30;
        pixel.Bits[3] = 0x5A;
        Editor().setDocument(std::move(pixel));
    }
    platform_->dialogs.push_back([](ModalDialog& form) {
        auto& dlg = dynamic_cast<BrightnessDialog&>(form);
        Choose(dlg, 0);
        Paste(BrightnessEdit(dlg), QStringLiteral("50"));
        // Once red is edited alone, the all-channels set does not count.
        dlg.setChannelParams(3, ChannelSettings(-100, 0));
        OkButton(dlg)->click();
        return ModalResult::None;
    });
    Action("brightnessContrastAction")->trigger();
    // The action shows exactly one dialog, the same instance DialogOf returns.
    QCOMPARE(platform_->shownDialogs.size(), size_t(1));
    QCOMPARE(platform_->shownDialogs[0], static_cast<ModalDialog*>(&DialogOf<BrightnessDialog>()));
    const ImageDocument& doc = Editor().document();
    QCOMPARE(doc.Bits[0], uint8_t(10));
    QCOMPARE(doc.Bits[1], uint8_t(20));
    QCOMPARE(doc.Bits[2], uint8_t(158));
    QCOMPARE(doc.Bits[3], uint8_t(0x5A));
    QVERIFY(Editor().isModified());
    QCOMPARE(View()->picture().pixel(0, 0), qRgb(158, 20, 10));
    QVERIFY(platform_->messages.empty());
}

void BrightnessDialogTest::okAppliesWhatTheTypedTextReads_data()
{
    QTest::addColumn<QString>("keys");   // typed over the brightness box's text, '\b' for Backspace
    QTest::addColumn<int>("level");      // of a grey 100 pixel after OK
    // A grey of 100 plus the offset: −30 gives offset −76 and level 24, +30 gives 176. Text that
    // reads as 0 leaves 100.
    QTest::newRow("-30: offset -76") << "-30" << 24;
    QTest::newRow("lone -: 0") << "-" << 100;
    QTest::newRow("- then Backspace: 0") << "-\b" << 100;
    QTest::newRow("150: out of range is 0") << "150" << 100;
    QTest::newRow("+30: offset 76") << "+30" << 176;
}

// Whatever the box shows, OK applies the position the rule gives, which the
// bar shows.
void BrightnessDialogTest::okAppliesWhatTheTypedTextReads()
{
    QFETCH(QString, keys);
    QFETCH(int, level);
    {
        ImageDocument pixel;
        pixel.ReplaceImage(Image::Allocate(1, 1));
        pixel.Bits[0] = pixel.Bits[1] = pixel.Bits[2] = 100;
        Editor().setDocument(std::move(pixel));
    }
    platform_->dialogs.push_back([keys](ModalDialog& form) {
        auto& dlg = dynamic_cast<BrightnessDialog&>(form);
        BrightnessSlider(dlg)->setValue(20);
        BrightnessEdit(dlg)->selectAll();
        for (const QChar key : keys)
            Press(BrightnessEdit(dlg), char(key.unicode()));
        OkButton(dlg)->click();
        return ModalResult::None;
    });
    Action("brightnessContrastAction")->trigger();
    // The handler returns None, so the OK click alone makes the result Ok.
    QCOMPARE(DialogOf<BrightnessDialog>().modalResult(), ModalResult::Ok);
    const ImageDocument& doc = Editor().document();
    for (int byte = 0; byte < 3; ++byte)
        QCOMPARE(int(doc.Bits[size_t(byte)]), level);
}

void BrightnessDialogTest::okAtOnceIsTheIdentityYetModifies()
{
    Editor().setDocument(testimg::RandomDocument(5, 3, 11));
    const std::vector<uint8_t> before = testimg::Bytes(Editor().document());
    // A previous showing left other settings behind.
    DialogOf<BrightnessDialog>().prepareToShow();
    BrightnessSlider(DialogOf<BrightnessDialog>())->setValue(70);
    Choose(DialogOf<BrightnessDialog>(), 1);
    ContrastSlider(DialogOf<BrightnessDialog>())->setValue(-40);
    platform_->dialogs.push_back([](ModalDialog&) { return ModalResult::Ok; });
    Action("brightnessContrastAction")->trigger();
    QCOMPARE(testimg::Bytes(Editor().document()), before);
    QVERIFY(Editor().isModified());
}

void BrightnessDialogTest::cancelAndEscapeLeaveTheImage()
{
    Editor().setDocument(testimg::RandomDocument(6, 4, 5));
    const std::vector<uint8_t> before = testimg::Bytes(Editor().document());
    const QImage picture = View()->picture();
    platform_->dialogs.push_back([](ModalDialog& form) {
        auto& dlg = dynamic_cast<BrightnessDialog&>(form);
        BrightnessSlider(dlg)->setValue(80);
        CancelButton(dlg)->click();
        return ModalResult::None;
    });
    platform_->dialogs.push_back([](ModalDialog& form) {
        auto& dlg = dynamic_cast<BrightnessDialog&>(form);
        ContrastSlider(dlg)->setValue(80);
        dlg.reject();   // Esc or the close box
        return ModalResult::None;
    });
    // Two showings: the first ends with Cancel, the second with reject. The last result is Cancel,
    // and the bytes, the modified flag and the picture are all unchanged.
    Action("brightnessContrastAction")->trigger();
    Action("brightnessContrastAction")->trigger();
    QCOMPARE(platform_->shownDialogs.size(), size_t(2));
    QCOMPARE(DialogOf<BrightnessDialog>().modalResult(), ModalResult::Cancel);
    QCOMPARE(testimg::Bytes(Editor().document()), before);
    QVERIFY(!Editor().isModified());
    QCOMPARE(View()->picture(), picture);
}

void BrightnessDialogTest::reopeningResetsToTheIdentity()
{
    platform_->dialogs.push_back([](ModalDialog& form) {
        auto& dlg = dynamic_cast<BrightnessDialog&>(form);
        Choose(dlg, 2);
        BrightnessSlider(dlg)->setValue(-60);
        Type(ContrastEdit(dlg), QStringLiteral("abc"));
        ContrastSlider(dlg)->setValue(35);
        return ModalResult::Cancel;
    });
    QString shownBright, shownCont;
    int item = -1, channel = -1, brightPosition = -1, contPosition = -1;
    bool identity = false;
    platform_->dialogs.push_back([&](ModalDialog& form) {
        auto& dlg = dynamic_cast<BrightnessDialog&>(form);
        channel = dlg.channel();
        identity = true;
        for (const ChannelParams& set : AllSets(dlg))
            identity = identity && SameSet(set, ChannelParams{1.0f, 0, 0, 0});
        brightPosition = BrightnessSlider(dlg)->value();
        contPosition = ContrastSlider(dlg)->value();
        shownBright = BrightnessEdit(dlg)->text();
        shownCont = ContrastEdit(dlg)->text();
        item = Channels(dlg)->checkedIndex();
        return ModalResult::Cancel;
    });
    // showModal is called directly and runs the queued handlers in order. After the first showing
    // closes, channel stays 2, so nothing resets on close. The second showing still begins at the
    // identity with all channels chosen and both boxes showing "0".
    QCOMPARE(DialogOf<BrightnessDialog>().showModal(), ModalResult::Cancel);
    QCOMPARE(DialogOf<BrightnessDialog>().channel(), 2);
    QCOMPARE(DialogOf<BrightnessDialog>().showModal(), ModalResult::Cancel);
    QCOMPARE(channel, 3);
    QVERIFY(identity);
    QCOMPARE(brightPosition, 0);
    QCOMPARE(contPosition, 0);
    QCOMPARE(shownBright, QStringLiteral("0"));
    QCOMPARE(shownCont, QStringLiteral("0"));
    QCOMPARE(item, 3);
}

void BrightnessDialogTest::separateChannelsKeepBlueIdentity()
{
    Editor().setDocument(testimg::LetterF());   // red on blue, 0xEE padding
    const ImageDocument before = testimg::Copy(Editor().document());
    platform_->dialogs.push_back([](ModalDialog& form) {
        auto& dlg = dynamic_cast<BrightnessDialog&>(form);
        Choose(dlg, 0);
        // Red 255 − 128 = 127 (0x7F) and green 0 + 128 = 128 (0x80), with blue left alone. Red
        // pixels become 0x7F8000 and blue ones 0x0080FF.
        BrightnessSlider(dlg)->setValue(-50);   // red 255 -> 127
        Choose(dlg, 1);
        BrightnessSlider(dlg)->setValue(50);    // green 0 -> 128
        return ModalResult::Ok;
    });
    Action("brightnessContrastAction")->trigger();
    const ImageDocument& doc = Editor().document();
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 6; ++x) {
            const uint32_t old = testimg::Rgb(before, x, y);
            const uint32_t expected = (old == 0xFF0000 ? 0x7F8000u : 0x0080FFu);
            QCOMPARE(testimg::Rgb(doc, x, y), expected);
        }
    for (int32_t y = 0; y < 5; ++y) {
        // Each row holds 6 × 3 = 18 pixel bytes followed by 2 padding bytes at offsets 18 and 19,
        // and these must keep 0xEE.
        QCOMPARE(doc.Bits[y * doc.Stride() + 18], uint8_t(0xEE));
        QCOMPARE(doc.Bits[y * doc.Stride() + 19], uint8_t(0xEE));
    }
}

QTEST_MAIN(BrightnessDialogTest)
#include "tst_brightnessdialog.moc"
