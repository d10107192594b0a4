// The main window: the menu, the picture in a scroll area, the status bar,
// and the editing session with the commands that change it. Each command
// runs its dialog, stops unless the result is OK, and hands the operation to
// the session, which runs it as one undoable step while the window prepares
// the picture and the status line; what it prepared is shown once the step
// has been taken whole.
#pragma once

#include "core/EditSession.h"
#include "core/RecoveryStore.h"
#include "ops/Crop.h"
#include "ui/ZoomedPicture.h"

#include <QImage>
#include <QMainWindow>
#include <QString>

#include <functional>
#include <optional>
#include <string>

class BrightnessDialog;
class FilterDialog;
class ImageArea;
class ImageView;
class LivePreview;
class NewImageDialog;
class PictureContextMenu;
class QLabel;
class QMenu;
class QMimeData;
class RecoveryKeeper;
class RotateDialog;
class ScaleDialog;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // Opens with a blank 256 x 256 white image.
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    ZoomFactor zoom() const;

    // The one local file (not a folder) that a drag carries, when it
    // carries nothing else: the bytes of its name as the link gives them.
    static std::optional<std::string> droppedFile(const QMimeData* mime);

    const ImageDocument& document() const { return session_.Document(); }
    const EditSession& session() const { return session_; }
    bool isModified() const { return session_.IsModified(); }
    // Installs doc whole as an unchanged image with a fresh history and
    // presents it: picture, status line, caption.
    void setDocument(ImageDocument doc);
    // What New does once its dialog is answered: a blank untitled image,
    // whose colour becomes the background.
    void createImage(const NewImageSettings& settings);
    // The picture as the window shows it.
    const QImage& picture() const;

    // Load and save with their messages, of the file whose name is
    // fileName's bytes; on failure the document, the window and the flags
    // are as before, and the result is false.
    bool loadFile(const std::string& fileName);
    bool saveFile(const std::string& fileName);
    // What Open does once its dialog has named the file: the load with its
    // messages, and the next open dialog proposes the file. Also the way a
    // file named on the command line is opened at start.
    void openFile(const std::string& fileName);

    // From now on keeps a recovery copy of the picture in folder while it
    // has unsaved changes (ui/RecoveryKeeper.h), and first offers to bring
    // back each picture left unsaved by an editor no longer running, newest
    // first, until one is taken: Yes (the default) shows it under its file
    // name, changed, so that Save writes it there; No (also Esc) deletes it.
    // True when a picture was brought back. Without a usable folder no
    // copies are kept and nothing is asked.
    bool startRecovery(const std::string& folder = RecoveryFolder());
    // Writes the recovery copy now if one is waiting for the changes to
    // settle, and returns once the folder holds what the session asks for.
    void flushRecovery();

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

    // Copy (Ctrl+C, Ctrl+Insert): the selected pixels, or the whole picture
    // without a selection, onto the clipboard as an image, exactly; the
    // document does not change.
    void copy();
    // Paste (Ctrl+V, Shift+Insert): the clipboard's image becomes the
    // picture as New makes a blank one (untitled, unchanged, a fresh
    // history), its transparency laid over white, after the question about
    // unsaved changes. A picture larger than the image limit is refused with
    // the size message before anything is asked; with no image on the
    // clipboard nothing happens.
    void paste();

    // The selection, a rectangle of whole picture pixels that a drag with
    // the left button makes: Ctrl+A selects the whole picture, Esc removes
    // the selection. The menu commands act on the whole picture; those that
    // keep its size keep the selection, everything else that shows another
    // picture (a change of size, undo, redo, new, open, paste, a drop)
    // removes it.
    void selectAll();
    void removeSelection();
    // Crop (Ctrl+Shift+X): the picture becomes the selected pixels as one
    // undoable step, and the selection goes. Without a selection nothing
    // happens.
    void cropToSelection();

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

private:
    void createMenus();
    // The keys that have no menu item (undo, redo, the clipboard, the zoom,
    // scrolling) and the context menu on the picture that lists most of
    // them.
    void createShortcuts();
    // The window's size at start-up: the design's, grown to show the whole
    // start-up picture with some of the scroll area around it, within the
    // screen.
    QSize startSize(QSize designSize) const;
    // An item of menu that runs slot guarded against exceptions.
    QAction* addCommand(QMenu* menu, const char* caption, const char* name, void (MainWindow::*slot)(),
                        const QKeySequence& shortcut = QKeySequence());

    // What the window shows of a document: made before the session counts a
    // change (it may run out of memory), shown after (it cannot fail).
    struct Presentation {
        ShownPicture picture;
        QString status;
    };
    Presentation prepare(const ImageDocument& doc) const;
    // What becomes of the selection as a picture is presented.
    enum class SelectionAfter {
        Removed,
        KeptAtSameSize,   // kept when the picture has the size it had
    };
    void present(Presentation&& presentation, SelectionAfter selection = SelectionAfter::Removed);
    // The session's verb for prepare, filling presentation.
    EditSession::Prepare preparing(Presentation& presentation) const;
    void updateCaption();
    // Every change of the session (a command, undo, redo, new, open, paste,
    // a save, a picture brought back) ends here: the recovery copy follows.
    void sessionChanged();
    // Installs a picture brought back from a recovery copy and presents it.
    void restore(RecoveryCopy&& copy);
    // Takes step, a verb of the session given what prepares the picture and
    // the status line, under the busy cursor, and shows what it prepared.
    // False, with nothing shown again, when the verb took no step.
    bool takeStep(const std::function<bool(const EditSession::Prepare&)>& step,
                  SelectionAfter selection = SelectionAfter::KeptAtSameSize);
    // Runs operation on the image in place as one undoable step.
    void applyOperation(const std::function<void(Image&)>& operation);
    // Replaces the image by the one transform makes of it as one undoable
    // step, the old image kept for undo as it is. False when transform made
    // none (a refused rotation).
    bool replaceImage(const EditSession::Transform& transform,
                      SelectionAfter selection = SelectionAfter::KeptAtSameSize);
    // Takes a step back or forward in the history and shows it.
    void stepHistory(bool (EditSession::*step)(const EditSession::Prepare&));
    void showZoom();
    // The selection's place and size beside the status line, while there is
    // one.
    void showSelection();
    // The selection as the rectangle an operation takes.
    std::optional<CropSettings> selectedPart() const;
    // The pixel under the mouse and its colour, while the mouse is over the
    // picture.
    void showPointedPixel();
    // Why OK would refuse the open dialog's settings, while it would.
    void showRefusal(const QString& refusal);
    // The command of a previewing dialog: while the dialog is open the
    // picture shows the result of its settings (LivePreview); after OK the
    // result of the accepted settings becomes the image as one undoable
    // step, the preview's own when it has it. A refused operation leaves the
    // image as it was and keeps no step; it is presented again and marked
    // changed all the same, then its message shows.
    template <class Dialog>
    void runPreviewed(Dialog& dialog);

    void openDropped(const std::string& fileName);
    // The folder a file dialog starts in: the current file's, else the one
    // last used in this run, else the user's pictures folder, else home; of
    // a folder whose name Qt cannot pass on unchanged, the nearest one above
    // it that it can.
    QString dialogFolder() const;

    EditSession session_;
    ImageArea* area_ = nullptr;
    ImageView* view_ = nullptr;
    PictureContextMenu* contextMenu_ = nullptr;
    QList<QAction*> zoomActions_;   // the zoom keys, which a previewing dialog takes too
    QLabel* statusLabel_ = nullptr;
    QLabel* zoomLabel_ = nullptr;
    QLabel* selectionLabel_ = nullptr;
    QLabel* refusalLabel_ = nullptr;
    QLabel* pixelLabel_ = nullptr;
    std::string lastOpened_;   // proposed by the next open dialog
    QString lastFolder_;   // of the last file loaded or saved
    LivePreview* preview_ = nullptr;
    RecoveryKeeper* recovery_ = nullptr;

    NewImageDialog* newImageDialog_ = nullptr;
    ScaleDialog* scaleDialog_ = nullptr;
    RotateDialog* rotateDialog_ = nullptr;
    BrightnessDialog* brightnessDialog_ = nullptr;
    FilterDialog* filterDialog_ = nullptr;
};
