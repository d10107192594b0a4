/*
 * Gives the editor's forms, message boxes, and file and colour dialogs their Qt implementation
 * behind one replaceable backend. TForm keeps a modal result that closes the shown dialog once
 * set, and it scales a layout from design units by the screen's logical DPI. MessageBox and every
 * Execute go through Platform(), which returns the backend given to SetPlatform or, by default,
 * the desktop one built on Qt dialogs. Each desktop call hands the focus back to the window that
 * was active before it. Helpers turn filter strings into Qt name filters and colour values into
 * QColor and back.
 */
#include "ui/Platform.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QStringList>
#include <QTranslator>

#include <algorithm>
#include <memory>
#include <vector>

TForm::TForm(QWidget* parent) : QDialog(parent)
{
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint);
}

void TForm::SetModalResult(int result)
{
    modalResult_ = result;
    // While the form is hidden the result is only recorded; while it is shown, done() ends exec()
    // with it. mrNone never closes.
    if (result != mrNone && isVisible())
        done(result);
}

int TForm::ShowModal()
{
    // Reset first, so modalResult_ does not report the previous showing's result while this one
    // runs.
    modalResult_ = mrNone;
    FormShow();
    const int result = Platform().ShowModal(*this);
    modalResult_ = result;
    return result;
}

int TForm::Scaled(int designLength) const
{
    // A design length counts in units of designDpi_ per inch. At a design DPI of 144 on a 96 DPI
    // screen, 591 becomes 591 * 96 / 144 = 394, since integer division rounds down.
    return designLength * logicalDpiX() / designDpi_;
}

void TForm::SetDesignClientSize(int width, int height, int designDpi)
{
    // Stored before the size is scaled, and before any Place, which scales by it too.
    designDpi_ = designDpi;
    setFixedSize(Scaled(width), Scaled(height));
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // The form is centred on the primary screen's available area, not on its parent.
        move(area.center() - QPoint(this->width() / 2, this->height() / 2));
    }
}

int TForm::FittingDesignDpi(int designDpi, int room, const QStringList& texts) const
{
    int widest = 0;
    for (const QString& text : texts)
        widest = std::max(widest, fontMetrics().horizontalAdvance(text));
    // No text, or only empty texts, leaves the design DPI unchanged and avoids a division by zero.
    if (widest == 0)
        return designDpi;
    // This is the DPI at which room design units scale to at least the widest text. It is never
    // above designDpi, so a narrow caption cannot shrink the layout, and it is at least 1.
    return std::max(1, std::min(designDpi, room * logicalDpiX() / widest));
}

void TForm::Place(QWidget* control, int left, int top, int width, int height)
{
    control->setGeometry(Scaled(left), Scaled(top), Scaled(width), Scaled(height));
}

void TForm::PlaceLabel(QLabel* label, int left, int top)
{
    // A label keeps its text's own size; only its position comes from the design.
    label->adjustSize();
    label->move(Scaled(left), Scaled(top));
}

QPushButton* TForm::AddButton(const QString& caption, int left, int top, int width, int height)
{
    auto* button = new QPushButton(caption, this);
    Place(button, left, top, width, height);
    return button;
}

QFrame* TForm::AddBevel(int left, int top, int width, int height)
{
    auto* bevel = new QFrame(this);
    bevel->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Place(bevel, left, top, width, height);
    // Lowered so that the frame is drawn behind the controls placed over it.
    bevel->lower();
    return bevel;
}

void TForm::reject()
{
    // Esc and the close box record mrCancel and close through SetModalResult, not through
    // QDialog's own rejection.
    SetModalResult(mrCancel);
}

namespace {

// The entries of "name|pattern|name|pattern": the names as they are shown,
// and for each the patterns it lists. A pattern list is separated by ";".
struct FilterEntry {
    QString Name;
    QStringList Patterns;
};

std::vector<FilterEntry> FilterEntries(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    std::vector<FilterEntry> entries;
    // Parts are read in pairs, and a trailing name without patterns is dropped. For example,
    // "Images|*.bmp;*.png|All|*.*" gives two entries, the second listing "*".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString& pattern : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            // "*.*" means every file, also one without a dot in its name;
            // as a wildcard it would leave those out.
            const QString trimmed = pattern.trimmed();
            patterns << (trimmed == QLatin1String("*.*") ? QStringLiteral("*") : trimmed);
        }
        entries.push_back({parts[i], patterns});
    }
    return entries;
}

QString Suffix(const QString& defaultExt)
{
    QString suffix = defaultExt;
    // "*.bmp", ".bmp" and "bmp" all give "bmp".
    if (suffix.startsWith(QLatin1String("*.")))
        suffix.remove(0, 2);
    else if (suffix.startsWith(QLatin1Char('.')))
        suffix.remove(0, 1);
    return suffix;
}

// An open dialog takes a typed name as it stands when such a file exists,
// and adds the default extension only otherwise, so that a file without a
// dot in its name can be typed too.
class OpenFileDialog : public QFileDialog {
public:
    OpenFileDialog(QWidget* owner, const QString& suffix) : QFileDialog(owner), suffix_(suffix) {}

protected:
    void accept() override
    {
        // The suffix is cleared so that selectedFiles() returns the name as typed. If that is not
        // an existing file, the suffix is set back for the accept that follows.
        setDefaultSuffix(QString());
        const QStringList asTyped = selectedFiles();
        if (asTyped.isEmpty() || !QFileInfo(asTyped.first()).isFile())
            setDefaultSuffix(suffix_);
        QFileDialog::accept();
    }

private:
    QString suffix_;
};

QWidget* Owner()
{
    // The active window; it may be null when no window of the application is active.
    return QApplication::activeWindow();
}

// Gives the keyboard focus back to the window that had it before a modal
// window, once that closes. A window manager does this on its own; without
// one (a bare X server, a kiosk) the main window would otherwise be left
// without focus and its shortcuts would stop working.
class RestoreFocus {
public:
    RestoreFocus() : window_(QApplication::activeWindow()) {}
    ~RestoreFocus()
    {
        // Skipped if that window was deleted in the meantime, since the QPointer then reads null.
        if (window_ && window_->isVisible())
            window_->activateWindow();
    }
    RestoreFocus(const RestoreFocus&) = delete;
    RestoreFocus& operator=(const RestoreFocus&) = delete;

private:
    QPointer<QWidget> window_;
};

class DesktopPlatform : public PlatformBackend {
public:
    int MessageBox(const QString& text, const QString& caption, int flags) override
    {
        RestoreFocus restore;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        // The icon comes from the bits under 0xF0 and the buttons from those under 0x0F; any other
        // icon value gives no icon.
        switch (flags & 0xF0) {
        case MB_ICONERROR: icon = QMessageBox::Critical; break;
        case MB_ICONQUESTION: icon = QMessageBox::Question; break;
        case MB_ICONWARNING: icon = QMessageBox::Warning; break;
        case 0x40: icon = QMessageBox::Information; break;
        }
        // Only this button set is recognised; any other value gives a single OK.
        const bool yesNoCancel = (flags & 0x0F) == MB_YESNOCANCEL;
        QMessageBox box(icon, caption, text,
                        yesNoCancel ? QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel : QMessageBox::Ok,
                        Owner());
        box.setDefaultButton(yesNoCancel ? QMessageBox::Yes : QMessageBox::Ok);
        box.setEscapeButton(yesNoCancel ? QMessageBox::Cancel : QMessageBox::Ok);
        switch (box.exec()) {
        case QMessageBox::Yes: return IDYES;
        case QMessageBox::No: return IDNO;
        case QMessageBox::Cancel: return IDCANCEL;
        // Ok and any other return land here: IDOK for the one-button box, IDCANCEL for the
        // three-button one.
        default: return yesNoCancel ? IDCANCEL : IDOK;
        }
    }

    int ShowModal(TForm& form) override
    {
        RestoreFocus restore;
        // Cleared so that an end without a set result returns mrNone, which is then reported as
        // mrCancel.
        form.setResult(mrNone);
        const int result = form.exec();
        return result == mrNone ? mrCancel : result;
    }

    std::optional<QString> OpenFileName(const TOpenDialog& dialog, QWidget* owner) override
    {
        RestoreFocus restore;
        const std::unique_ptr<QFileDialog> fileDialog =
            MakeFileDialog(owner, dialog.Filter, dialog.DefaultExt, dialog.FileName, false);
        // A cancel and an accepted dialog with no selection both give nullopt.
        if (fileDialog->exec() != QDialog::Accepted || fileDialog->selectedFiles().isEmpty())
            return std::nullopt;
        return fileDialog->selectedFiles().first();
    }

    std::optional<QString> SaveFileName(const TSaveDialog& dialog, QWidget* owner) override
    {
        RestoreFocus restore;
        const std::unique_ptr<QFileDialog> fileDialog =
            MakeFileDialog(owner, dialog.Filter, dialog.DefaultExt, dialog.FileName, true);
        if (fileDialog->exec() != QDialog::Accepted || fileDialog->selectedFiles().isEmpty())
            return std::nullopt;
        return fileDialog->selectedFiles().first();
    }

    std::optional<TColor> ChooseColor(TColor initial, QWidget* owner) override
    {
        RestoreFocus restore;
        QColorDialog dialog(ToQColor(initial), owner);
        dialog.setOption(QColorDialog::DontUseNativeDialog);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return FromQColor(dialog.selectedColor());
    }
};

DesktopPlatform desktopPlatform;
PlatformBackend* currentPlatform = &desktopPlatform;

}  // namespace

std::unique_ptr<QFileDialog> MakeFileDialog(QWidget* owner, const QString& filter, const QString& defaultExt,
                                            const QString& fileName, bool save)
{
    const std::vector<FilterEntry> entries = FilterEntries(filter);
    QStringList names;
    for (const FilterEntry& entry : entries)
        names << entry.Name;
    std::unique_ptr<QFileDialog> fileDialog;
    if (save)
        fileDialog = std::make_unique<QFileDialog>(owner);
    else
        fileDialog = std::make_unique<OpenFileDialog>(owner, Suffix(defaultExt));
    fileDialog->setOption(QFileDialog::DontUseNativeDialog);
    fileDialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // An open dialog accepts only an existing file; a save dialog accepts any name.
    fileDialog->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    fileDialog->setNameFilters(names);
    fileDialog->setDefaultSuffix(Suffix(defaultExt));
    if (!fileName.isEmpty())
        fileDialog->selectFile(fileName);

    // The dialog reads the patterns out of the brackets of a name; list
    // what the filter itself gives instead, so that the names can stay as
    // they are shown.
    QFileDialog* dialog = fileDialog.get();
    auto usePatterns = [dialog, entries](const QString& name) {
        // The file model is found inside Qt's own dialog, which was chosen above. If it is
        // missing, the patterns are not applied.
        auto* model = dialog->findChild<QFileSystemModel*>();
        if (!model)
            return;
        for (const FilterEntry& entry : entries)
            if (entry.Name == name)
                model->setNameFilters(entry.Patterns);
    };
    // The first entry's patterns apply before the user picks a filter, matching the name the
    // dialog shows first.
    if (!entries.empty())
        usePatterns(entries.front().Name);
    QObject::connect(dialog, &QFileDialog::filterSelected, dialog, usePatterns);
    return fileDialog;
}

PlatformBackend& Platform()
{
    return *currentPlatform;
}

void SetPlatform(PlatformBackend* backend)
{
    // Null restores the desktop backend, so Platform() always has a backend to return.
    currentPlatform = backend ? backend : &desktopPlatform;
}

int MessageBox(const QString& text, const QString& caption, int flags)
{
    return Platform().MessageBox(text, caption, flags);
}

bool TOpenDialog::Execute(QWidget* owner)
{
    // FileName changes only on a choice; after a cancel it keeps its previous value.
    std::optional<QString> chosen = Platform().OpenFileName(*this, owner);
    if (!chosen)
        return false;
    FileName = *chosen;
    return true;
}

bool TSaveDialog::Execute(QWidget* owner)
{
    std::optional<QString> chosen = Platform().SaveFileName(*this, owner);
    if (!chosen)
        return false;
    FileName = *chosen;
    return true;
}

bool TColorDialog::Execute(QWidget* owner)
{
    std::optional<TColor> chosen = Platform().ChooseColor(Color, owner);
    if (!chosen)
        return false;
    Color = *chosen;
    return true;
}

void InstallRussianTranslations(QApplication& app)
{
    const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // Each catalogue that loads is installed and parented to app, so it lives as long as the
    // application; one that fails to load is deleted.
    for (const char* name : {"qtbase_ru", "qt_ru"}) {
        auto* translator = new QTranslator(&app);
        if (translator->load(QString::fromLatin1(name), dir))
            app.installTranslator(translator);
        else
            delete translator;
    }
}

QColor ToQColor(TColor colour)
{
    // TColor keeps red in the low byte, green in the next and blue in the third, so 0x0000FF gives
    // QColor(255, 0, 0). Bits above the third byte are ignored.
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>(colour >> 8 & 0xFF),
                  static_cast<int>(colour >> 16 & 0xFF));
}

TColor FromQColor(const QColor& colour)
{
    // This is the inverse packing: QColor(0, 128, 255) gives 0xFF8000, and alpha is dropped.
    return static_cast<TColor>(colour.red()) | static_cast<TColor>(colour.green()) << 8 |
           static_cast<TColor>(colour.blue()) << 16;
}
