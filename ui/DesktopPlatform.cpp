/*
 * Implements the desktop backend's message boxes, modal dialogs, file and colour choosers and busy
 * cursor, plus a helper that installs Qt's Russian translations. Every entry point that shows a
 * window first creates a RestoreFocus, which hands focus back to the previously active window when
 * the call returns. showModal restores a dialog's saved position once per run through placement(),
 * which opens the settings on first use. It then runs the dialog with exec() or, when the dialog
 * has an open area, with showBeside(), and saves the position afterwards.
 */
#include "ui/DesktopPlatform.h"

#include "ui/FileDialogFactory.h"
#include "ui/ModalDialog.h"
#include "ui/ModalityExceptArea.h"
#include "ui/WindowPlacement.h"

#include <QApplication>
#include <QColorDialog>
#include <QEventLoop>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPointer>
#include <QSettings>
#include <QTranslator>

#include <memory>

namespace {

// Gives the keyboard focus back to the window that had it before a modal
// window, once that closes. A window manager does this on its own; without
// one (a bare X server, a kiosk) the main window would otherwise be left
// without focus and its shortcuts would stop working.
class RestoreFocus {
public:
    // Captures whichever window is active at construction; the QPointer becomes null if that
    // window is destroyed before this object is.
    RestoreFocus() : window_(QApplication::activeWindow()) {}
    ~RestoreFocus()
    {
        // A window that was closed or hidden meanwhile is left alone rather than reactivated.
        if (window_ && window_->isVisible())
            window_->activateWindow();
    }
    RestoreFocus(const RestoreFocus&) = delete;
    RestoreFocus& operator=(const RestoreFocus&) = delete;

private:
    QPointer<QWidget> window_;
};

QMessageBox::Icon messageIcon(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Error: return QMessageBox::Critical;
    case MessageKind::Warning: return QMessageBox::Warning;
    case MessageKind::Question:
    case MessageKind::YesNoQuestion: return QMessageBox::Question;
    }
    // Reached only for a value outside the listed kinds.
    return QMessageBox::NoIcon;
}

std::optional<QString> runFileDialog(const FileDialogSettings& settings, QWidget* owner, FileDialogMode mode)
{
    RestoreFocus restore;
    const std::unique_ptr<QFileDialog> dialog = makeFileDialog(owner, settings, mode);
    // A rejected dialog and an accepted one with no selection both give nothing; otherwise the
    // first selected path is returned.
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return std::nullopt;
    return dialog->selectedFiles().first();
}

// Marks a dialog placed where the user last put it, in this run.
const char* const PlacedProperty = "placedAsLastPut";

// Shows dialog as modal to everything but area, until it ends.
int showBeside(QDialog& dialog, QWidget& area)
{
    // Held until the function returns, so the modality lasts exactly as long as the local loop.
    const ModalityExceptArea modality(dialog, area);
    QEventLoop loop;
    QObject::connect(&dialog, &QDialog::finished, &loop, &QEventLoop::quit);
    // Qt's own modality is switched off here because ModalityExceptArea decides what stays usable.
    dialog.setWindowModality(Qt::NonModal);
    dialog.show();
    dialog.activateWindow();
    // If the dialog already finished or failed to show during show(), finished has been emitted
    // and the loop would never quit.
    if (dialog.isVisible())
        loop.exec(QEventLoop::DialogExec);
    return dialog.result();
}

}  // namespace

DesktopPlatform::DesktopPlatform() = default;
DesktopPlatform::~DesktopPlatform() = default;

WindowPlacement& DesktopPlatform::placement()
{
    // WindowPlacement keeps a reference to settings_, so settings_ is created first; the members'
    // declaration order destroys placement_ first.
    if (!placement_) {
        settings_ = std::make_unique<QSettings>(QStringLiteral("bmpedit"), QStringLiteral("bmpedit"));
        placement_ = std::make_unique<WindowPlacement>(*settings_);
    }
    return *placement_;
}

MessageAnswer DesktopPlatform::messageBox(const QString& text, const QString& caption, MessageKind kind)
{
    RestoreFocus restore;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    // Error and Warning show only Ok, which is also the default and the escape button.
    QMessageBox::StandardButton byDefault = QMessageBox::Ok, escape = QMessageBox::Ok;
    if (kind == MessageKind::Question) {
        buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        byDefault = QMessageBox::Yes;
        escape = QMessageBox::Cancel;
    } else if (kind == MessageKind::YesNoQuestion) {
        buttons = QMessageBox::Yes | QMessageBox::No;
        byDefault = QMessageBox::Yes;
        escape = QMessageBox::No;
    }
    QMessageBox box(messageIcon(kind), caption, text, buttons, QApplication::activeWindow());
    box.setDefaultButton(byDefault);
    box.setEscapeButton(escape);
    int pressed = box.exec();
    // Closed any other way, the box counts as its escape button.
    if (!buttons.testFlag(QMessageBox::StandardButton(pressed)))
        pressed = escape;
    switch (pressed) {
    case QMessageBox::Yes: return MessageAnswer::Yes;
    case QMessageBox::No: return MessageAnswer::No;
    case QMessageBox::Cancel: return MessageAnswer::Cancel;
    default: return MessageAnswer::Ok;
    }
}

ModalResult DesktopPlatform::showModal(ModalDialog& dialog)
{
    RestoreFocus restore;
    // The dynamic property means a saved position is applied only on the first showing in this
    // run, so later moves within the run persist.
    if (!dialog.property(PlacedProperty).toBool()) {
        placement().restoreDialog(dialog);
        dialog.setProperty(PlacedProperty, true);
    }
    // A dialog closed without setting a result keeps None, which is reported as Cancel below.
    dialog.setResult(static_cast<int>(ModalResult::None));
    QWidget* area = dialog.openArea();
    const auto result = static_cast<ModalResult>(area ? showBeside(dialog, *area) : dialog.exec());
    // The position is saved after every showing, whatever the result.
    placement().rememberDialog(dialog);
    return result == ModalResult::None ? ModalResult::Cancel : result;
}

std::optional<QString> DesktopPlatform::openFileName(const FileDialogSettings& settings, QWidget* owner)
{
    return runFileDialog(settings, owner, FileDialogMode::Open);
}

std::optional<QString> DesktopPlatform::saveFileName(const FileDialogSettings& settings, QWidget* owner)
{
    return runFileDialog(settings, owner, FileDialogMode::Save);
}

std::optional<RgbColor> DesktopPlatform::chooseColor(RgbColor initial, QWidget* owner)
{
    RestoreFocus restore;
    // The desktop's own colour dialog where it offers one, Qt's otherwise.
    QColorDialog dialog(toQColor(initial), owner);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return fromQColor(dialog.selectedColor());
}

// Qt stacks override cursors, so each showBusy(true) needs a matching showBusy(false).
void DesktopPlatform::showBusy(bool busy)
{
    if (busy)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QGuiApplication::restoreOverrideCursor();
}

void installRussianTranslations(QApplication& app)
{
    const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const char* name : {"qtbase_ru", "qt_ru"}) {
        // Parented to app, so each installed translator lives as long as the application; one that
        // fails to load is deleted at once.
        auto* translator = new QTranslator(&app);
        if (translator->load(QString::fromLatin1(name), dir))
            app.installTranslator(translator);
        else
            delete translator;
    }
}
