// The main window: the menu, the picture in a scroll area, the status bar,
// and the image document with the commands that change it. Each command
// runs its dialog, stops unless the result is OK, calls the operation, then
// presents the image and marks it modified (also when nothing visibly
// changed).
#pragma once

#include "core/Document.h"

#include <QMainWindow>

class BrightnessDialog;
class FilterDialog;
class ImageView;
class NewImageDialog;
class QLabel;
class QMenu;
class RotateDialog;
class ScaleDialog;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // Opens with a blank 256 x 256 white image.
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    const ImageDocument& document() const { return doc_; }
    // Installs doc whole and presents it: picture, status line, caption.
    void setDocument(ImageDocument doc);
    // The picture as the window shows it.
    const QImage& picture() const;

    // Load and save with their messages; on failure the document, the
    // window and the flags are as before, and the result is false.
    bool loadFile(const QString& fileName);
    bool saveFile(const QString& fileName);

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

    // Asks whether unsaved changes are to be saved, when there are any.
    // True lets the caller discard the image: the image was unchanged, the
    // answer was No, or it was Yes and the save succeeded. False after
    // Cancel and after a Yes whose save did not happen.
    bool maybeSave();

protected:
    // Every close (Exit, Alt+F4, the close box, the system menu) asks
    // maybeSave().
    void closeEvent(QCloseEvent* event) override;

private:
    void createMenus();
    // An item of menu that runs slot guarded against exceptions.
    QAction* addCommand(QMenu* menu, const char* caption, const char* name, void (MainWindow::*slot)(),
                        const QKeySequence& shortcut = QKeySequence());

    // Presentation: whoever changes the document calls the ones whose
    // subject changed.
    void showImage();
    void updateStatusBar();
    void updateCaption();
    // After an operation: the picture, the size where it may have changed,
    // and the modified flag.
    void presentChange(bool sizeChanged);
    void showBlankImage(int32_t width, int32_t height, TColor colour);

    ImageDocument doc_;
    ImageView* view_ = nullptr;
    QLabel* statusLabel_ = nullptr;
    QString lastOpened_;   // proposed by the next open dialog

    NewImageDialog* newImageDialog_ = nullptr;
    ScaleDialog* scaleDialog_ = nullptr;
    RotateDialog* rotateDialog_ = nullptr;
    BrightnessDialog* brightnessDialog_ = nullptr;
    FilterDialog* filterDialog_ = nullptr;
};
