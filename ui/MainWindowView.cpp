// What the main window offers beyond its menus: the keys without a menu item
// and the context menu on the picture, the zoom, files dropped on the
// window, and where the file dialogs start.
#include "ui/MainWindow.h"

#include "core/Messages.h"
#include "ui/Clipboard.h"
#include "ui/CommandGuard.h"
#include "ui/DesignUnits.h"
#include "ui/FileNames.h"
#include "ui/ImageArea.h"
#include "ui/ImageView.h"
#include "ui/LivePreview.h"
#include "ui/PictureContextMenu.h"
#include "ui/PlatformBackend.h"
#include "ui/Texts.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QMimeData>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <filesystem>
#include <system_error>

void MainWindow::createShortcuts()
{
    // Each key runs a window action; the context menu's items stand for
    // the first ones, in groups, each with what tells whether it can act.
    // The zoom keys work from a previewing dialog too.
    struct Shortcut {
        const char* name;
        std::function<void()> run;
        QList<QKeySequence> keys;
        const char* menuCaption = nullptr;
        std::function<bool()> canAct = nullptr;
        bool groupStart = false;
        bool zooms = false;
    };
    const Shortcut shortcuts[] = {
        {"undoAction", [this] { undo(); }, {Qt::CTRL | Qt::Key_Z}, uitext::UndoItem,
         [this] { return session_.CanUndo(); }},
        {"redoAction", [this] { redo(); }, {Qt::CTRL | Qt::Key_Y, Qt::CTRL | Qt::SHIFT | Qt::Key_Z},
         uitext::RedoItem, [this] { return session_.CanRedo(); }},
        {"copyAction", [this] { copy(); }, {Qt::CTRL | Qt::Key_C, Qt::CTRL | Qt::Key_Insert}, uitext::CopyItem,
         [] { return true; }, true},
        {"pasteAction", [this] { paste(); }, {Qt::CTRL | Qt::Key_V, Qt::SHIFT | Qt::Key_Insert}, uitext::PasteItem,
         [] { return ClipboardHasPicture(); }},
        {"selectAllAction", [this] { selectAll(); }, {Qt::CTRL | Qt::Key_A}, uitext::SelectAllItem,
         [this] { return area_->selection() != QRect(QPoint(0, 0), view_->pictureSize()); }, true},
        {"removeSelectionAction", [this] { removeSelection(); }, {Qt::Key_Escape}, uitext::RemoveSelectionItem,
         [this] { return area_->selection().has_value(); }},
        {"cropAction", [this] { cropToSelection(); }, {Qt::CTRL | Qt::SHIFT | Qt::Key_X}, uitext::CropItem,
         [this] { return area_->selection().has_value(); }},
        {"zoomInAction", [this] { area_->zoomIn(); }, {Qt::CTRL | Qt::Key_Plus, Qt::CTRL | Qt::Key_Equal},
         uitext::ZoomInItem, [this] { return area_->canZoomIn(); }, true, true},
        {"zoomOutAction", [this] { area_->zoomOut(); }, {Qt::CTRL | Qt::Key_Minus}, uitext::ZoomOutItem,
         [this] { return area_->canZoomOut(); }, false, true},
        {"actualSizeAction", [this] { area_->zoomToActualSize(); }, {Qt::CTRL | Qt::Key_0}, uitext::ActualSizeItem,
         [this] { return area_->zoom() != ZoomFactor(1, 1); }, false, true},
        {"zoomToFitAction", [this] { area_->zoomToFit(); }, {Qt::CTRL | Qt::SHIFT | Qt::Key_J}, uitext::ZoomToFitItem,
         [this] { return area_->zoom() != area_->fitZoom(); }, false, true},
        {"scrollToStartAction", [this] { area_->scrollToStart(); }, {Qt::Key_Home}},
        {"scrollToEndAction", [this] { area_->scrollToEnd(); }, {Qt::Key_End}},
        {"contextMenuAction", [this] { area_->requestContextMenu(); }, {Qt::Key_Menu, Qt::SHIFT | Qt::Key_F10}},
    };
    contextMenu_ = new PictureContextMenu(this);
    contextMenu_->setObjectName(QStringLiteral("pictureContextMenu"));
    connect(area_, &ImageArea::contextMenuRequested, contextMenu_,
            [menu = contextMenu_](QPoint globalPos) { menu->popup(globalPos); });
    for (const Shortcut& shortcut : shortcuts) {
        auto* action = new QAction(this);
        action->setObjectName(QString::fromLatin1(shortcut.name));
        action->setShortcuts(shortcut.keys);
        connect(action, &QAction::triggered, this, [run = shortcut.run] { runGuarded(run); });
        addAction(action);
        if (shortcut.zooms)
            zoomActions_.append(action);
        if (shortcut.menuCaption) {
            if (shortcut.groupStart)
                contextMenu_->addSeparator();
            contextMenu_->addItem(uiText(shortcut.menuCaption), action, shortcut.canAct);
        }
    }
}

ZoomFactor MainWindow::zoom() const
{
    return area_->zoom();
}

namespace {

// A percentage as the zoom panel shows it: to three figures below 100 (6,25;
// 33,3; 42), whole above.
QString percentText(double percent)
{
    QLocale russian(QLocale::Russian);
    russian.setNumberOptions(QLocale::OmitGroupSeparator);
    QString text = russian.toString(percent, 'f', percent < 10 ? 2 : percent < 100 ? 1 : 0);
    if (text.contains(russian.decimalPoint())) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(russian.decimalPoint()))
            text.chop(russian.decimalPoint().size());
    }
    return text;
}

}  // namespace

void MainWindow::showZoom()
{
    if (area_->zoom() == ZoomFactor(1, 1)) {
        zoomLabel_->hide();
        return;
    }
    zoomLabel_->setText(uiText(uitext::ZoomLevel).arg(percentText(area_->zoom().Percent())));
    zoomLabel_->show();
}

void MainWindow::showPointedPixel()
{
    const std::optional<QPoint> pixel = area_->pointedPixel();
    if (!pixel) {
        pixelLabel_->hide();
        pixelLabel_->clear();
        return;
    }
    const QRgb colour = area_->pointedColor();
    const QString hex = QStringLiteral("%1").arg(colour & 0xFFFFFF, 6, 16, QLatin1Char('0')).toUpper();
    pixelLabel_->setText(uiText(uitext::PointedPixel)
                             .arg(pixel->x())
                             .arg(pixel->y())
                             .arg(qRed(colour))
                             .arg(qGreen(colour))
                             .arg(qBlue(colour))
                             .arg(hex));
    pixelLabel_->show();
}

void MainWindow::showRefusal(const QString& refusal)
{
    refusalLabel_->setText(refusal);
    refusalLabel_->setToolTip(refusal);
    refusalLabel_->setVisible(!refusal.isEmpty());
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
    // A dialog opened before the drop's turn came keeps its image until it
    // ends (the preview's worker reads it meanwhile); the file opens after.
    if (preview_->isActive() || QApplication::activeModalWidget()) {
        QTimer::singleShot(50, this, [this, fileName] { runGuarded([this, &fileName] { openDropped(fileName); }); });
        return;
    }
    if (!maybeSave())
        return;
    // A program that made the link from text may have named another file
    // that reads the same: such a name opens nothing.
    if (!unmistakableFileName(fileName)) {
        messageBox(msg::CannotOpen, msg::Error, MessageKind::Error);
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
