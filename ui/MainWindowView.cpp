// What the main window offers beyond its menus: undo and redo, the zoom,
// files dropped on the window, and where the file dialogs start.
#include "ui/MainWindow.h"

#include "core/Messages.h"
#include "ui/BusyCursor.h"
#include "ui/CommandGuard.h"
#include "ui/DesignUnits.h"
#include "ui/FileNames.h"
#include "ui/ImageView.h"
#include "ui/Texts.h"

#include <QAction>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

namespace {

// A wheel notch, in the eighths of a degree that wheel events count.
constexpr int WheelNotch = 120;

}  // namespace

void MainWindow::createShortcuts()
{
    struct Shortcut {
        const char* name;
        void (MainWindow::*slot)();
        QList<QKeySequence> keys;
    };
    const Shortcut shortcuts[] = {
        {"undoAction", &MainWindow::undo, {Qt::CTRL | Qt::Key_Z}},
        {"redoAction", &MainWindow::redo, {Qt::CTRL | Qt::Key_Y, Qt::CTRL | Qt::SHIFT | Qt::Key_Z}},
        {"zoomInAction", &MainWindow::zoomIn, {Qt::CTRL | Qt::Key_Plus, Qt::CTRL | Qt::Key_Equal}},
        {"zoomOutAction", &MainWindow::zoomOut, {Qt::CTRL | Qt::Key_Minus}},
        {"actualSizeAction", &MainWindow::zoomToActualSize, {Qt::CTRL | Qt::Key_0}},
    };
    for (const Shortcut& shortcut : shortcuts) {
        auto* action = new QAction(this);
        action->setObjectName(QString::fromLatin1(shortcut.name));
        action->setShortcuts(shortcut.keys);
        connect(action, &QAction::triggered, this,
                [this, slot = shortcut.slot] { runGuarded([this, slot] { (this->*slot)(); }); });
        addAction(action);
    }
}

bool MainWindow::runOperation(const EditSession::Operation& operation)
{
    BusyCursor busy;
    Presentation next;
    if (!session_.Apply(operation, preparing(next)))
        return false;
    present(std::move(next));
    return true;
}

void MainWindow::applyOperation(const std::function<void(Image&)>& operation)
{
    runOperation([&operation](Image& image) {
        operation(image);
        return true;
    });
}

void MainWindow::undo()
{
    stepHistory(&EditSession::Undo);
}

void MainWindow::redo()
{
    stepHistory(&EditSession::Redo);
}

void MainWindow::stepHistory(bool (EditSession::*step)(const EditSession::Prepare&))
{
    BusyCursor busy;
    Presentation next;
    if ((session_.*step)(preparing(next)))
        present(std::move(next));
}

int MainWindow::zoomStep() const
{
    return view_->zoomStep();
}

void MainWindow::zoomIn()
{
    zoomBy(1, scrollArea_->viewport()->rect().center());
}

void MainWindow::zoomOut()
{
    zoomBy(-1, scrollArea_->viewport()->rect().center());
}

void MainWindow::zoomToActualSize()
{
    zoomBy(-zoomStep(), scrollArea_->viewport()->rect().center());
}

void MainWindow::zoomBy(int steps, QPoint anchor)
{
    const int from = view_->zoomStep();
    const int to = std::clamp(from + steps, int(ZoomedPicture::MinStep), int(ZoomedPicture::MaxStep));
    if (to == from)
        return;
    const QPointF picturePoint = view_->toPicture(view_->mapFrom(scrollArea_->viewport(), anchor));
    {
        BusyCursor busy;
        view_->setZoomStep(to);
    }
    // The view is scrolled so that the picture point lies under the anchor
    // again, as far as the scroll bars reach.
    const QPointF viewPoint = view_->toView(picturePoint);
    scrollArea_->horizontalScrollBar()->setValue(static_cast<int>(std::lround(viewPoint.x() - anchor.x())));
    scrollArea_->verticalScrollBar()->setValue(static_cast<int>(std::lround(viewPoint.y() - anchor.y())));
    showZoom();
}

void MainWindow::showZoom()
{
    const int step = view_->zoomStep();
    if (step == 0) {
        zoomLabel_->hide();
        return;
    }
    const double percent = 100.0 * std::ldexp(1.0, step);
    QLocale russian(QLocale::Russian);
    russian.setNumberOptions(QLocale::OmitGroupSeparator);
    zoomLabel_->setText(uiText(uitext::ZoomLevel).arg(russian.toString(percent, 'g', 6)));
    zoomLabel_->show();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == scrollArea_->viewport() && event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        if (wheel->modifiers() & Qt::ControlModifier) {
            // A touchpad reports a notch in many small parts.
            wheelDelta_ += wheel->angleDelta().y();
            const int steps = wheelDelta_ / WheelNotch;
            wheelDelta_ -= steps * WheelNotch;
            if (steps != 0)
                zoomBy(steps, wheel->position().toPoint());
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

std::optional<std::string> MainWindow::droppedFile(const QMimeData* mime)
{
    if (!mime || !mime->hasUrls())
        return std::nullopt;
    const QList<QUrl> urls = mime->urls();
    if (urls.size() != 1 || !urls.front().isLocalFile())
        return std::nullopt;
    // A file on another machine is not this machine's file of that path.
    const QString host = urls.front().host();
    if (!host.isEmpty() && host != QLatin1String("localhost"))
        return std::nullopt;
    // The link carries the name's bytes percent-encoded, also those that
    // are not UTF-8, which toLocalFile() would read as U+FFFD.
    const std::string path =
        QByteArray::fromPercentEncoding(urls.front().path(QUrl::FullyEncoded).toLatin1()).toStdString();
    std::error_code error;
    if (path.empty() || std::filesystem::is_directory(path, error))
        return std::nullopt;
    return path;
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    if (droppedFile(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void MainWindow::dragMoveEvent(QDragMoveEvent* event)
{
    if (droppedFile(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void MainWindow::dropEvent(QDropEvent* event)
{
    const std::optional<std::string> file = droppedFile(event->mimeData());
    if (!file) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // The question and the messages wait until the drop has ended, so that
    // the program the file came from is not held up by them.
    QTimer::singleShot(0, this, [this, path = *file] { runGuarded([this, &path] { openDropped(path); }); });
}

void MainWindow::openDropped(const std::string& fileName)
{
    if (!maybeSave())
        return;
    // A program that made the link from text may have named another file
    // that reads the same: such a name opens nothing.
    if (!unmistakableFileName(fileName)) {
        messageBox(msg::CannotOpen, msg::Error, MessageFlags::Ok | MessageFlags::IconError);
        return;
    }
    openFile(fileName);
}

QString MainWindow::dialogFolder() const
{
    if (!document().Untitled)
        return folderForDialog(document().FileName);
    if (!lastFolder_.isEmpty())
        return lastFolder_;
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!pictures.isEmpty() && QFileInfo(pictures).isDir())
        return pictures;
    return QDir::homePath();
}
