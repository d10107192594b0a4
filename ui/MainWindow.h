// The main window: the menu, the picture in a scroll area, the status bar,
// and the image document with the commands that change it. Each command
// runs its dialog, stops unless the result is OK, calls the operation, then
// presents the image and marks it modified (also when nothing visibly
// changed).
#pragma once

#include "core/Document.h"
#include "core/UndoHistory.h"
#include "ui/PreviewRunner.h"

#include <QMainWindow>

#include <functional>
#include <optional>

class BrightnessDialog;
class FilterDialog;
class ImageView;
class NewImageDialog;
class QLabel;
class QMenu;
class QMimeData;
class QScrollArea;
class RotateDialog;
class ScaleDialog;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // Opens with a blank 256 x 256 white image.
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // The zoom as a power of two (0 for 1:1).
    int zoomStep() const;
    // Changes the zoom by steps, keeping the picture point under anchor (a
    // point of the scroll area's viewport) in place. At a limit, nothing
    // happens.
    void zoomBy(int steps, QPoint anchor);

    // The one local file (not a folder) that a drag carries, when it
    // carries nothing else.
    static std::optional<QString> droppedFile(const QMimeData* mime);

    const ImageDocument& document() const { return doc_; }
    // Installs doc whole and presents it: picture, status line, caption.
    void setDocument(ImageDocument doc);
    // The picture as the window shows it.
    const QImage& picture() const;

    // Load and save with their messages; on failure the document, the
    // window and the flags are as before, and the result is false.
    bool loadFile(const QString& fileName);
    bool saveFile(const QString& fileName);
    // What Open does once its dialog has named the file: the load with its
    // messages, and the next open dialog proposes the file. Also the way a
    // file named on the command line is opened at start.
    void openFile(const QString& fileName);

public slots:
    void newImage();
    void open();
    void save();
    void saveAs();
    void invert();
    void fill();               // with a colour chosen in the colour dialog
    void scale();
    void mirrorLeftRight();
    void mirrorTopBottom();
    void rotate();
    void brightnessContrast();
    void blur();
    void customFilter();

    // Undo and redo of the image commands (Ctrl+Z; Ctrl+Y, Ctrl+Shift+Z):
    // the image, its size and the changed mark come back, the mark cleared
    // exactly when the image is again the one last loaded, made or saved.
    // Nothing happens without a step to take.
    void undo();
    void redo();

    // Zoom by powers of two from 1/16 to 16 about the middle of the view
    // (Ctrl++, Ctrl+=; Ctrl+-; Ctrl+0 for 1:1). Ctrl+wheel zooms about the
    // point under the cursor. The zoom changes only the view.
    void zoomIn();
    void zoomOut();
    void zoomToActualSize();

    // Asks whether unsaved changes are to be saved, when there are any.
    // True lets the caller discard the image: the image was unchanged, the
    // answer was No, or it was Yes and the save succeeded. False after
    // Cancel and after a Yes whose save did not happen.
    bool maybeSave();

protected:
    // Every close (Exit, Alt+F4, the close box, the system menu) asks
    // maybeSave().
    void closeEvent(QCloseEvent* event) override;

    // A dropped file opens as "Открыть..." opens the file its dialog
    // returns; anything else is refused.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // Ctrl+wheel over the picture zooms.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createMenus();
    // The keys that have no menu item: undo, redo and the zoom.
    void createShortcuts();
    // The window's size at start-up: the design's, grown to show the whole
    // start-up picture with some of the scroll area around it, within the
    // screen.
    QSize startSize(QSize designSize) const;
    // An item of menu that runs slot guarded against exceptions.
    QAction* addCommand(QMenu* menu, const char* caption, const char* name, void (MainWindow::*slot)(),
                        const QKeySequence& shortcut = QKeySequence());

    // Presentation: whoever changes the document calls the ones whose
    // subject changed.
    void showImage();
    void updateStatusBar();
    void updateCaption();
    // After an operation: the picture, the size in the status bar, and the
    // modified flag.
    void presentChange();
    // Runs operation on the document as one undoable step, under the busy
    // cursor, and presents the result. operation returns false when it left
    // the image as it was (a refused rotation): no step is kept then, though
    // the image is presented and marked as changed all the same. Returns
    // what operation returned.
    bool runOperation(const std::function<bool()>& operation);
    // The same for an operation that always changes the image.
    void applyOperation(const std::function<void()>& operation);
    // Takes a step back (undo) or forward (redo) and presents it; back is
    // its opposite, used to keep document and picture together when the
    // picture cannot be made.
    void stepHistory(bool (UndoHistory::*step)(ImageDocument&) noexcept,
                     bool (UndoHistory::*back)(ImageDocument&) noexcept);
    void showZoom();

    // The live preview while a dialog is open (MainWindowPreview.cpp): the
    // picture shows the result of the dialog's settings, computed away from
    // this thread, while the document stays as it is. beginPreview starts
    // it, settings giving the dialog's current settings as a request
    // (nothing for settings it would refuse) and follow the connection that
    // calls followPreview() on every change; endPreview stops it and puts
    // the document's picture, its size and the scroll position back. Given
    // the key of the settings accepted with OK, it returns their result
    // when the preview finished it, for the command to install.
    void beginPreview(QMetaObject::Connection follow, std::function<std::optional<PreviewRequest>()> settings);
    void followPreview();
    void showPreview(const QImage& picture);
    std::optional<Image> endPreview(const PreviewKey* accepted = nullptr) noexcept;
    void restorePreviewScroll();

    void openDropped(const QString& fileName);
    // The folder a file dialog starts in: the current file's, else the one
    // last used in this run, else the user's pictures folder, else home.
    QString dialogFolder() const;
    void showBlankImage(int32_t width, int32_t height, TColor colour);

    ImageDocument doc_;
    UndoHistory history_;
    QScrollArea* scrollArea_ = nullptr;
    ImageView* view_ = nullptr;
    QLabel* statusLabel_ = nullptr;
    QLabel* zoomLabel_ = nullptr;
    int wheelDelta_ = 0;   // of a wheel turned in less than whole notches
    QString lastOpened_;   // proposed by the next open dialog
    QString lastFolder_;   // of the last file loaded or saved
    PreviewRunner* preview_ = nullptr;
    QMetaObject::Connection previewFollow_;
    std::function<std::optional<PreviewRequest>()> previewSettings_;
    QPoint previewScroll_;        // the scroll bars' values when the preview began
    bool previewShown_ = false;   // the view shows a preview, not the document

    NewImageDialog* newImageDialog_ = nullptr;
    ScaleDialog* scaleDialog_ = nullptr;
    RotateDialog* rotateDialog_ = nullptr;
    BrightnessDialog* brightnessDialog_ = nullptr;
    FilterDialog* filterDialog_ = nullptr;
};
