// The small platform layer of the editor: message boxes with their flags and
// answers, modal forms with their modal results, and the common file and
// colour dialogs. The windows and commands reach the desktop only through
// here, so that a test can put a scripted backend in place of the real one
// and answer every question, dialog and file name itself.
#pragma once

#include "core/Document.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QApplication;
class QFrame;
class QLabel;
class QPushButton;
class QFileDialog;

// Message box flags: buttons in the low four bits, the icon in the next four.
constexpr int MB_OK = 0x00;
constexpr int MB_YESNOCANCEL = 0x03;
constexpr int MB_ICONERROR = 0x10;
constexpr int MB_ICONQUESTION = 0x20;
constexpr int MB_ICONWARNING = 0x30;

// Message box answers.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// Modal results of a form.
constexpr int mrNone = 0;
constexpr int mrOk = 1;
constexpr int mrCancel = 2;

// A modal dialog form. Its showing ends as soon as its modal result becomes
// non-zero: mrOk from the form's own OK handler, mrCancel from the cancel
// button, Esc or the window's close box.
class TForm : public QDialog {
    Q_OBJECT
public:
    explicit TForm(QWidget* parent = nullptr);

    int ModalResult() const { return modalResult_; }
    void SetModalResult(int result);

    // Runs FormShow, then shows the form modally through the platform and
    // returns the modal result.
    int ShowModal();

    // The form's show event, run before every showing.
    virtual void FormShow() {}

    // Sets the client area from a design made at designDpi pixels per inch,
    // scaled to the screen, fixes the size and centres the form on the screen.
    void SetDesignClientSize(int width, int height, int designDpi);
    // Scales a design length to the screen.
    int Scaled(int designLength) const;

    // Layout in design coordinates, scaled to the screen.
    void Place(QWidget* control, int left, int top, int width, int height);
    void PlaceLabel(QLabel* label, int left, int top);   // at the label's own size
    QPushButton* AddButton(const QString& caption, int left, int top, int width, int height);
    QFrame* AddBevel(int left, int top, int width, int height);   // a sunken frame behind the controls

    void reject() override;   // Esc and the close box: mrCancel

    // The design resolution at which each of texts, in the form's font,
    // fits into room design units: designDpi itself, or less (a larger
    // scale) where the desktop's font is wider than the one the design was
    // laid out in. For SetDesignClientSize, so that a label never runs under
    // the control beside it.
    int FittingDesignDpi(int designDpi, int room, const QStringList& texts) const;

private:
    int modalResult_ = mrNone;
    int designDpi_ = 96;
};

// The common file dialogs. Filter is "name|pattern|name|pattern".
struct TOpenDialog {
    QString FileName;
    QString Filter;
    QString DefaultExt;
    bool Execute(QWidget* owner);
};

struct TSaveDialog {
    QString FileName;          // proposed name; the chosen one after Execute
    QString Filter;
    QString DefaultExt;
    bool Execute(QWidget* owner);  // asks before overwriting an existing file
};

// The common colour dialog: opens with Color selected; Color is the chosen
// colour after a confirmed Execute.
struct TColorDialog {
    TColor Color = 0;
    bool Execute(QWidget* owner);
};

// The desktop's file dialog for an open (save false) or save (save true)
// dialog's settings: the filter names shown as they stand, each listing the
// files its patterns match ("*.*" every file, also one without a dot), the
// default extension added to a name typed without one (an open dialog takes
// a typed name as it stands when that file exists), fileName (when not empty)
// selected. A save dialog asks before overwriting an existing file; an open
// dialog takes only an existing one.
std::unique_ptr<QFileDialog> MakeFileDialog(QWidget* owner, const QString& filter, const QString& defaultExt,
                                            const QString& fileName, bool save);

// What the desktop supplies. The real backend shows Qt's widgets; tests put
// a scripted one in place with SetPlatform.
class PlatformBackend {
public:
    virtual ~PlatformBackend() = default;
    // Returns IDOK, IDYES, IDNO or IDCANCEL.
    virtual int MessageBox(const QString& text, const QString& caption, int flags) = 0;
    // Shows the form modally and returns its modal result.
    virtual int ShowModal(TForm& form) = 0;
    // Return the chosen path, or nothing when cancelled.
    virtual std::optional<QString> OpenFileName(const TOpenDialog& dialog, QWidget* owner) = 0;
    virtual std::optional<QString> SaveFileName(const TSaveDialog& dialog, QWidget* owner) = 0;
    // Returns the chosen colour, or nothing when cancelled.
    virtual std::optional<TColor> ChooseColor(TColor initial, QWidget* owner) = 0;
};

PlatformBackend& Platform();
// Puts backend in place of the real one; nullptr puts the real one back.
void SetPlatform(PlatformBackend* backend);

// A modal message box owned by the application.
int MessageBox(const QString& text, const QString& caption, int flags);
inline int MessageBox(const char* text, const char* caption, int flags)
{
    return MessageBox(QString::fromUtf8(text), QString::fromUtf8(caption), flags);
}

// Loads Qt's own Russian texts (buttons of message boxes, file and colour
// dialogs) into the application.
void InstallRussianTranslations(QApplication& app);

// Colour conversions between 0x00BBGGRR and Qt.
QColor ToQColor(TColor colour);
TColor FromQColor(const QColor& colour);
