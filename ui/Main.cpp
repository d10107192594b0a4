/*
 * Runs the main window: it turns the document in memory into a picture, shows that picture in a
 * scroll area, puts the size in the status line and the file name in the title, and wires each
 * menu item to its handler. Every handler runs through Bind() and RunCommand(), so an exception
 * from a command ends in a message box instead of leaving the event loop. Doc is the shared state:
 * NewImage(), LoadFile() and SaveFile() change it, then refresh the picture, status line and
 * caption as each needs. The constructor ends by calling FormCreate(), so the window starts with a
 * new document.
 */
#include "ui/Main.h"

#include "core/Bmp.h"
#include "core/Messages.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>

#include <cstring>
#include <new>

TMainForm* MainForm = nullptr;

namespace {

const char* const FileFilter = "Файлы Windows Bitmap (*.bmp)|*.bmp|Все файлы (*.*)|*.*";
const char* const FileDefaultExt = "*.bmp";
// Lengths in the constructor are given at this DPI; scaled() converts them to the window's logical
// DPI.
constexpr int DesignDpi = 144;

}  // namespace

QImage PresentImage(const ImageDocument& doc)
{
    const int32_t width = doc.Width();
    const int32_t height = doc.Height();
    // A document without bits or with a zero or negative side gives a null QImage, which the view
    // paints as nothing.
    if (!doc.Bits || width <= 0 || height <= 0)
        return QImage();
    // A BGR888 row holds the buffer's bytes in the buffer's order, so each
    // row is one copy; only the order of the rows turns.
    QImage picture(width, height, QImage::Format_BGR888);
    // QImage reports a failed allocation by being null; throwing here lets LoadFile() fail before
    // Doc changes, and lets RunCommand() report the lack of memory.
    if (picture.isNull())
        throw std::bad_alloc();
    const int32_t stride = doc.Stride();
    const size_t rowBytes = static_cast<size_t>(3 * width);
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(picture.scanLine(height - 1 - y), doc.Bits.get() + static_cast<size_t>(y) * stride, rowBytes);
    return picture;
}

ImageView::ImageView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ImageView::SetPicture(QImage picture)
{
    picture_ = std::move(picture);
    // The scroll area is not widget-resizable, so this fixed size decides when scroll bars appear.
    setFixedSize(picture_.size());
    update();
}

void ImageView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // Only the part of the dirty rectangle inside the picture is drawn; with WA_OpaquePaintEvent
    // the rest is not cleared by Qt.
    const QRect area = event->rect() & picture_.rect();
    painter.drawImage(area.topLeft(), picture_, area);
}

TMainForm::TMainForm()
{
    const int dpi = logicalDpiX();
    // Integer division truncates: at 96 DPI the 544 by 386 design becomes 362 by 257.
    auto scaled = [dpi](int length) { return length * dpi / DesignDpi; };

    ScrollBox = new QScrollArea(this);
    ScrollBox->setBackgroundRole(QPalette::Dark);
    ScrollBox->setWidgetResizable(false);
    ScrollBox->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setCentralWidget(ScrollBox);

    StatusBar = new QStatusBar(this);
    StatusBar->setSizeGripEnabled(false);
    StatusPanel = new QLabel(StatusBar);
    StatusPanel->setMinimumWidth(scaled(50));
    StatusBar->addWidget(StatusPanel, 1);
    setStatusBar(StatusBar);

    MainMenu = menuBar();
    N1 = MainMenu->addMenu(QStringLiteral("Файл"));
    N7 = N1->addAction(QStringLiteral("Создать..."));
    N7->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    N2 = N1->addAction(QStringLiteral("Открыть..."));
    N2->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    N5 = N1->addAction(QStringLiteral("Сохранить"));
    N5->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    N6 = N1->addAction(QStringLiteral("Сохранить как..."));
    N3 = N1->addSeparator();
    N4 = N1->addAction(QStringLiteral("Выход"));
    N4->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));

    N8 = MainMenu->addMenu(QStringLiteral("Рисунок"));
    N9 = N8->addAction(QStringLiteral("Инвертировать цвета"));
    N9->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    N10 = N8->addAction(QStringLiteral("Очистить..."));
    N11 = N8->addAction(QStringLiteral("Масштабировать..."));
    N11->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    N12 = N8->addAction(QStringLiteral("Отразить слева на право"));
    N13 = N8->addAction(QStringLiteral("Отразить сверху вниз"));
    N14 = N8->addAction(QStringLiteral("Повернуть..."));
    N14->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));

    N15 = MainMenu->addMenu(QStringLiteral("Преобразования"));
    N16 = N15->addAction(QStringLiteral("Яркость/контраст..."));
    N16->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));

    N17 = MainMenu->addMenu(QStringLiteral("Фильтры"));
    N18 = N17->addAction(QStringLiteral("Размытие"));
    N19 = N17->addAction(QStringLiteral("Пользовательский фильтр..."));

    OpenDialog.Filter = QString::fromUtf8(FileFilter);
    OpenDialog.DefaultExt = QString::fromUtf8(FileDefaultExt);
    SaveDialog.Filter = QString::fromUtf8(FileFilter);
    SaveDialog.DefaultExt = QString::fromUtf8(FileDefaultExt);

    Image = new ImageView;
    ScrollBox->setWidget(Image);

    // Command bindings, added with the commands.
    // File commands.
    Bind(N7, &TMainForm::N7Click);
    Bind(N2, &TMainForm::N2Click);
    Bind(N5, &TMainForm::N5Click);
    Bind(N6, &TMainForm::N6Click);
    Bind(N4, &TMainForm::N4Click);

    // Fill and invert, mirroring, scaling.
    Bind(N9, &TMainForm::N9Click);
    Bind(N10, &TMainForm::N10Click);
    Bind(N11, &TMainForm::N11Click);
    Bind(N12, &TMainForm::N12Click);
    Bind(N13, &TMainForm::N13Click);

    // Rotation.
    Bind(N14, &TMainForm::N14Click);

    // Tone curve.
    Bind(N16, &TMainForm::N16Click);

    // Blur and convolution filter.
    Bind(N18, &TMainForm::N18Click);
    Bind(N19, &TMainForm::N19Click);

    // The design's outer size, centred on the screen.
    resize(scaled(544), scaled(386));
    // primaryScreen() may be null; the window then keeps its default position.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }

    FormCreate();
}

void TMainForm::FormCreate()
{
    NewImage(256, 256, 0xFFFFFF);
    // The background colour lives in the document; LoadFile() carries it over to every file it
    // opens.
    Doc.BackColor = 0xFFFFFF;
}

void TMainForm::ShowImage()
{
    Image->SetPicture(PresentImage(Doc));
}

void TMainForm::UpdateStatusBar()
{
    StatusPanel->setText(QStringLiteral("Ширина: %1, Высота: %2").arg(Doc.Width()).arg(Doc.Height()));
}

void TMainForm::UpdateCaption()
{
    setWindowTitle(QString::fromStdString(Doc.FileName) + QStringLiteral(" - ") + QString::fromUtf8(msg::AppTitle));
}

void TMainForm::NewImage(int32_t width, int32_t height, TColor colour)
{
    Doc.NewImage(width, height, colour);
    ShowImage();
    UpdateStatusBar();
    UpdateCaption();
}

void TMainForm::ShowFileError(BmpError error)
{
    MessageBox(MessageText(error), msg::Error, MB_OK | MB_ICONERROR);
}

void TMainForm::LoadFile(const QString& fileName)
{
    // The file is read and its picture made before the document changes, so
    // that a failure anywhere leaves document and window as they were.
    ImageDocument loaded;
    if (BmpError e = LoadDocument(loaded, fileName.toStdString()); e != BmpError::None) {
        ShowFileError(e);
        return;
    }
    QImage picture = PresentImage(loaded);
    // The loaded document takes the current background colour, so it stays the same from file to
    // file.
    loaded.BackColor = Doc.BackColor;
    Doc = std::move(loaded);
    Image->SetPicture(std::move(picture));
    UpdateStatusBar();
    UpdateCaption();
}

void TMainForm::SaveFile(const QString& fileName)
{
    const std::string path = fileName.toStdString();
    if (BmpError e = SaveDocument(Doc, path); e != BmpError::None) {
        ShowFileError(e);
        return;
    }
    // Name and modified flag change only after a successful write; a failed save leaves the title
    // and state as they were.
    Doc.Modified = false;
    Doc.Untitled = false;
    Doc.FileName = path;
    UpdateCaption();
}

void TMainForm::RunCommand(const std::function<void()>& command)
{
    try {
        command();
    } catch (const std::bad_alloc&) {
        MessageBox(msg::OutOfMemory, msg::Error, MB_OK | MB_ICONERROR);
    } catch (const std::exception& e) {
        MessageBox(e.what(), msg::Error, MB_OK | MB_ICONERROR);
    } catch (...) {
        MessageBox(msg::UnknownError, msg::Error, MB_OK | MB_ICONERROR);
    }
}

void TMainForm::Bind(QAction* item, void (TMainForm::*handler)(QObject*))
{
    // The menu item that fired is passed to the handler as its argument, and the call goes through
    // RunCommand() so no exception escapes into Qt's signal dispatch.
    connect(item, &QAction::triggered, this, [this, item, handler] {
        RunCommand([this, item, handler] { (this->*handler)(item); });
    });
}
