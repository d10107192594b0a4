// Every dialog as it looks at the screen density this run was started with:
// ctest runs this test at QT_SCALE_FACTOR 1, 1.5 and 2. Each dialog is drawn
// offscreen in the desktop's font and in a larger one, saved as a PNG under
// dialogs/ in the build folder for a person to look at, and checked for what
// a person would see wrong: a clipped caption, controls on top of each other,
// a control outside the dialog, uneven room inside a frame, a dotted graph
// line, a number cut short.
#include "support/LayoutChecks.h"
#include "support/ScriptedPlatform.h"
#include "ui/BrightnessDialog.h"
#include "ui/CoefficientGrid.h"
#include "ui/FilterDialog.h"
#include "ui/NewImageDialog.h"
#include "ui/RadioGroup.h"
#include "ui/RotateDialog.h"
#include "ui/ScaleDialog.h"

#include <QDir>
#include <QHelpEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QToolTip>
#include <QtTest>

#include <climits>
#include <memory>
#include <vector>

namespace {

// The desktop's font, or one half as large again, for the whole editor
// while it lives.
class EditorInFont {
public:
    explicit EditorInFont(double scale) : desktop_(QApplication::font())
    {
        QFont font = desktop_;
        font.setPointSizeF(desktop_.pointSizeF() * scale);
        QApplication::setFont(font);
        editor_ = std::make_unique<EditorFixture>();
    }
    ~EditorInFont()
    {
        editor_.reset();
        QApplication::setFont(desktop_);
    }
    EditorInFont(const EditorInFont&) = delete;
    EditorInFont& operator=(const EditorInFont&) = delete;

private:
    QFont desktop_;
    std::unique_ptr<EditorFixture> editor_;
};

ModalDialog& DialogNamed(const QString& name)
{
    if (name == QLatin1String("new"))
        return DialogOf<NewImageDialog>();
    if (name == QLatin1String("scale"))
        return DialogOf<ScaleDialog>();
    if (name == QLatin1String("rotate"))
        return DialogOf<RotateDialog>();
    if (name == QLatin1String("brightness"))
        return DialogOf<BrightnessDialog>();
    return DialogOf<FilterDialog>();
}

// Shows the dialog offscreen as its command would, without a modal loop.
bool Show(ModalDialog& dialog)
{
    dialog.prepareToShow();
    dialog.show();
    return QTest::qWaitForWindowExposed(&dialog);
}

// Saves the dialog as drawn on this screen, at its device pixels:
// dialogs/NAME-xSCALE.png under the build folder.
bool SaveRender(QWidget& dialog, const QString& name)
{
    const QString dir = QStringLiteral(BMPEDIT_RENDER_DIR);
    const QString scale = QString::number(dialog.devicePixelRatioF());
    return QDir().mkpath(dir) && dialog.grab().save(dir + QLatin1Char('/') + name + QStringLiteral("-x") + scale +
                                                   QStringLiteral(".png"));
}

QImage Render(QWidget& widget)
{
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The pixels of colour in rect (device pixels) that are joined, side or
// corner, to the one nearest start; and all of that colour.
struct ColourPieces {
    std::vector<QPoint> Joined;
    int All = 0;
};

ColourPieces JoinedPixels(const QImage& image, const QRect& rect, QRgb colour, QPoint start)
{
    ColourPieces pieces;
    std::vector<QPoint> found;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (image.pixel(x, y) == colour)
                found.push_back(QPoint(x, y));
    pieces.All = int(found.size());
    if (found.empty())
        return pieces;
    const auto nearest = std::min_element(found.begin(), found.end(), [start](QPoint a, QPoint b) {
        return (a - start).manhattanLength() < (b - start).manhattanLength();
    });
    std::vector<char> seen(size_t(rect.width() * rect.height()), 0);
    auto index = [&rect](QPoint p) { return size_t((p.y() - rect.top()) * rect.width() + p.x() - rect.left()); };
    std::vector<QPoint> todo{*nearest};
    seen[index(*nearest)] = 1;
    while (!todo.empty()) {
        const QPoint p = todo.back();
        todo.pop_back();
        pieces.Joined.push_back(p);
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const QPoint q = p + QPoint(dx, dy);
                if (rect.contains(q) && !seen[index(q)] && image.pixel(q) == colour) {
                    seen[index(q)] = 1;
                    todo.push_back(q);
                }
            }
    }
    return pieces;
}

int Distance(const std::vector<QPoint>& points, QPoint to)
{
    int best = INT_MAX;
    for (const QPoint p : points)
        best = std::min(best, std::max(std::abs(p.x() - to.x()), std::abs(p.y() - to.y())));
    return best;
}

// Device pixels of the column range [from, to) of a row range, as drawn.
QImage Strip(const QImage& image, double ratio, int from, int to, int top, int bottom)
{
    const int left = int(std::ceil(from * ratio)), right = int(std::floor(to * ratio));
    const int upper = int(std::ceil(top * ratio)), lower = int(std::floor(bottom * ratio));
    return image.copy(left, upper, right - left, lower - upper);
}

QString ToolTipAt(QAbstractItemView* view, const QModelIndex& index)
{
    const QPoint at = view->visualRect(index).center();
    QHelpEvent event(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &event);
    const QString text = QToolTip::text();
    QToolTip::hideText();
    return text;
}

}  // namespace

class DialogRendersTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void dialogsWholeAndReadable_data();
    void dialogsWholeAndReadable();
    void filterControlsEndTogether_data();
    void filterControlsEndTogether();
    void sliderRowsStandApart_data();
    void sliderRowsStandApart();
    void graphLineIsOneSolidLine_data();
    void graphLineIsOneSolidLine();
    void gridShowsEveryNumberWhole_data();
    void gridShowsEveryNumberWhole();

private:
    ScriptedPlatform* platform_ = nullptr;
};

void DialogRendersTest::init()
{
    platform_ = new ScriptedPlatform;
}

void DialogRendersTest::cleanup()
{
    QVERIFY2(platform_->unexpected.isEmpty(), qPrintable(platform_->unexpected.join(", ")));
    delete platform_;
}

void DialogRendersTest::dialogsWholeAndReadable_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("fontScale");
    // The client area each dialog was designed at, in pixels at 96 dpi:
    // it may grow, never shrink.
    QTest::addColumn<QSize>("designSize");
    struct Dialog {
        const char* Name;
        QSize DesignSize;
    };
    for (const Dialog d : {Dialog{"new", {394, 140}}, Dialog{"scale", {394, 103}}, Dialog{"rotate", {394, 183}},
                           Dialog{"brightness", {384, 314}}, Dialog{"filter", {384, 262}}}) {
        QTest::addRow("%s", d.Name) << QString::fromLatin1(d.Name) << 1.0 << d.DesignSize;
        QTest::addRow("%s, large font", d.Name) << QString::fromLatin1(d.Name) << 1.5 << d.DesignSize;
    }
}

void DialogRendersTest::dialogsWholeAndReadable()
{
    QFETCH(QString, name);
    QFETCH(double, fontScale);
    QFETCH(QSize, designSize);

    EditorInFont editor(fontScale);
    ModalDialog& dialog = DialogNamed(name);
    QVERIFY(Show(dialog));
    QVERIFY(SaveRender(dialog, fontScale == 1.0 ? name : name + QStringLiteral("-large")));
    layout::CheckPlacement(dialog);
    QVERIFY2(dialog.width() >= designSize.width() && dialog.height() >= designSize.height(),
             qPrintable(QStringLiteral("%1x%2").arg(dialog.width()).arg(dialog.height())));
    dialog.hide();
}

static void AddFontScales()
{
    QTest::addColumn<double>("fontScale");
    QTest::newRow("desktop font") << 1.0;
    QTest::newRow("large font") << 1.5;
}

void DialogRendersTest::filterControlsEndTogether_data()
{
    AddFontScales();
}

// The grid, "Нормализовать" and the presets' group end at one right edge.
void DialogRendersTest::filterControlsEndTogether()
{
    QFETCH(double, fontScale);
    EditorInFont editor(fontScale);
    auto& dialog = DialogOf<FilterDialog>();
    QVERIFY(Show(dialog));
    const int edge = Child<RadioGroup>(&dialog, "presetGroup")->geometry().right();
    QCOMPARE(Child<QPushButton>(&dialog, "normalizeButton")->geometry().right(), edge);
    QCOMPARE(Child<CoefficientGrid>(&dialog, "coefficientGrid")->geometry().right(), edge);
    dialog.hide();
}

void DialogRendersTest::sliderRowsStandApart_data()
{
    AddFontScales();
}

// Each slider, tick rows and all, lies clearly nearer its own edit box than
// the next row's: the gap between the two rows is at least twice that
// between a box and its slider.
void DialogRendersTest::sliderRowsStandApart()
{
    QFETCH(double, fontScale);
    EditorInFont editor(fontScale);
    auto& dialog = DialogOf<BrightnessDialog>();
    QVERIFY(Show(dialog));
    const QRect brightnessEdit = Child<QLineEdit>(&dialog, "brightnessEdit")->geometry();
    const QRect brightnessSlider = Child<QSlider>(&dialog, "brightnessSlider")->geometry();
    const QRect contrastEdit = Child<QLineEdit>(&dialog, "contrastEdit")->geometry();
    const QRect contrastSlider = Child<QSlider>(&dialog, "contrastSlider")->geometry();
    const int within = brightnessSlider.top() - brightnessEdit.bottom();
    QCOMPARE(contrastSlider.top() - contrastEdit.bottom(), within);
    const int between = contrastEdit.top() - brightnessSlider.bottom();
    QVERIFY2(between >= 2 * within, qPrintable(QStringLiteral("%1 between the rows, %2 within").arg(between).arg(within)));
    dialog.hide();
}

void DialogRendersTest::graphLineIsOneSolidLine_data()
{
    QTest::addColumn<int>("brightness");
    QTest::addColumn<int>("contrast");
    // The ends of the line, from the frame's top-left corner.
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    QTest::newRow("identity") << 0 << 0 << QPoint(0, 128) << QPoint(128, 0);
    QTest::newRow("20, 30") << 20 << 30 << QPoint(9, 128) << QPoint(88, 0);
    QTest::newRow("-50, 0") << -50 << 0 << QPoint(64, 128) << QPoint(128, 64);
    QTest::newRow("0, 100: steep") << 0 << 100 << QPoint(63, 128) << QPoint(64, 0);
    QTest::newRow("0, -100: flat") << 0 << -100 << QPoint(0, 64) << QPoint(128, 64);
}

// At every density the tone line is one unbroken run of its colour from one
// end to the other, never a dotted line.
void DialogRendersTest::graphLineIsOneSolidLine()
{
    QFETCH(int, brightness);
    QFETCH(int, contrast);
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);

    EditorInFont editor(1.0);
    auto& dialog = DialogOf<BrightnessDialog>();
    QVERIFY(Show(dialog));
    Child<RadioGroup>(&dialog, "channelGroup")->item(0)->click();   // red, apart from the black frame
    Child<QSlider>(&dialog, "brightnessSlider")->setValue(brightness);
    Child<QSlider>(&dialog, "contrastSlider")->setValue(contrast);
    const QImage image = Render(dialog);
    const double ratio = dialog.devicePixelRatioF();
    const QRect graph = dialog.graphRect();
    const QRect device(QPoint(int(graph.left() * ratio), int(graph.top() * ratio)),
                       QPoint(int(std::ceil((graph.right() + 2) * ratio)) - 1,
                              int(std::ceil((graph.bottom() + 2) * ratio)) - 1));
    auto devicePoint = [&](QPoint p) { return QPoint(int((graph.left() + p.x()) * ratio), int((graph.top() + p.y()) * ratio)); };

    const ColourPieces red = JoinedPixels(image, device, qRgb(255, 0, 0), devicePoint(from));
    QVERIFY(red.All > 0);
    QCOMPARE(int(red.Joined.size()), red.All);
    const int slack = int(std::ceil(ratio)) + 1;
    QVERIFY2(Distance(red.Joined, devicePoint(from)) <= slack, "the line does not start at its end");
    QVERIFY2(Distance(red.Joined, devicePoint(to)) <= slack, "the line does not reach its other end");
    if (ratio == 1.0)
        QVERIFY(SaveRender(dialog, QStringLiteral("brightness-line")));
    dialog.hide();
}

void DialogRendersTest::gridShowsEveryNumberWhole_data()
{
    QTest::addColumn<int>("sizeIndex");
    QTest::addColumn<std::vector<float>>("values");
    // A text left in the top-left cell as the user typed it.
    QTest::addColumn<QString>("typed");
    QTest::newRow("blur 7") << 2 << std::vector<float>{1.0f / 49.0f} << QString();
    QTest::newRow("wide values") << 2
                                 << std::vector<float>{1e8f, -12345.68f, -3.4028235e38f, 99999992.0f, -9999999.0f,
                                                       0.5f, -1e-30f, 1.0f / 3.0f, 4096.0f}
                                 << QString();
    QTest::newRow("one wide value at 3 x 3") << 0 << std::vector<float>{1.0f, -1234567.9f} << QString();
    QTest::newRow("typed text wider than the grid")
        << 0 << std::vector<float>{0.25f} << QStringLiteral("0,25000000000000000000000000000000000000000000000000");
}

// Every cell shows the same pixels as it would in a column wide enough for
// any text, so no number is cut short; where a text cannot fit even the
// widest column, the cell's tooltip holds it whole.
void DialogRendersTest::gridShowsEveryNumberWhole()
{
    QFETCH(int, sizeIndex);
    QFETCH(std::vector<float>, values);
    QFETCH(QString, typed);

    EditorInFont editor(1.0);
    auto& dialog = DialogOf<FilterDialog>();
    Child<RadioGroup>(&dialog, "sizeGroup")->item(sizeIndex)->click();
    FilterKernel kernel = dialog.kernel();
    const int size = kernel.Size;
    for (int i = 0; i < size * size; ++i)
        kernel.At(i / size, i % size) = values[size_t(i) % values.size()];
    dialog.setKernel(kernel);
    QVERIFY(Show(dialog));
    auto* grid = Child<CoefficientGrid>(&dialog, "coefficientGrid");
    if (!typed.isEmpty())
        grid->setCellText(0, 0, typed);
    grid->clearSelection();
    grid->clearFocus();
    if (QTest::currentDataTag() == QByteArray("wide values"))
        QVERIFY(SaveRender(dialog, QStringLiteral("filter-wide")));

    const double ratio = dialog.devicePixelRatioF();
    int cut = 0;
    for (int r = 0; r < size; ++r)
        for (int c = 0; c < size; ++c) {
            const QModelIndex index = grid->model()->index(r, c);
            grid->scrollTo(index);
            const int left = grid->columnViewportPosition(c), width = grid->columnWidth(c);
            const int top = grid->rowViewportPosition(r), bottom = top + grid->rowHeight(r) - 1;
            QVERIFY(top >= 0 && bottom < grid->viewport()->height());
            const QImage shown = Render(*grid->viewport());
            grid->setColumnWidth(c, 4000);
            QCOMPARE(grid->columnViewportPosition(c), left);
            const QImage whole = Render(*grid->viewport());
            grid->setColumnWidth(c, width);
            // The last two pixels hold the grid line and the focus frame's edge.
            if (Strip(shown, ratio, left, left + width - 2, top, bottom) ==
                Strip(whole, ratio, left, left + width - 2, top, bottom))
                continue;
            ++cut;
            const QString text = grid->cellText(c, r);
            QVERIFY2(ToolTipAt(grid, index).startsWith(text + QLatin1Char('\n')),
                     qPrintable(QStringLiteral("cell %1,%2 \"%3\" is cut in %4 pixels").arg(r).arg(c).arg(text).arg(width)));
        }
    // Only a text wider than the whole grid is ever elided.
    QCOMPARE(cut, typed.isEmpty() ? 0 : 1);
    dialog.hide();
}

QTEST_MAIN(DialogRendersTest)
#include "tst_dialogrenders.moc"
