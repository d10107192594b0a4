#include "ui/Platform.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QScreen>
#include <QStringList>
#include <QTranslator>

TForm::TForm(QWidget* parent) : QDialog(parent)
{
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint);
}

void TForm::SetModalResult(int result)
{
    modalResult_ = result;
    if (result != mrNone && isVisible())
        done(result);
}

int TForm::ShowModal()
{
    modalResult_ = mrNone;
    FormShow();
    const int result = Platform().ShowModal(*this);
    modalResult_ = result;
    return result;
}

int TForm::Scaled(int designLength) const
{
    return designLength * logicalDpiX() / designDpi_;
}

void TForm::SetDesignClientSize(int width, int height, int designDpi)
{
    designDpi_ = designDpi;
    setFixedSize(Scaled(width), Scaled(height));
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(this->width() / 2, this->height() / 2));
    }
}

void TForm::reject()
{
    SetModalResult(mrCancel);
}

namespace {

// "name|pattern|name|pattern" to Qt's "name;;name": each name shows its
// pattern in brackets, which Qt reads as the pattern.
QString QtFilter(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList names;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        names << parts[i];
    return names.join(QStringLiteral(";;"));
}

QString Suffix(const QString& defaultExt)
{
    QString suffix = defaultExt;
    if (suffix.startsWith(QLatin1String("*.")))
        suffix.remove(0, 2);
    return suffix;
}

QWidget* Owner()
{
    return QApplication::activeWindow();
}

class DesktopPlatform : public PlatformBackend {
public:
    int MessageBox(const QString& text, const QString& caption, int flags) override
    {
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        switch (flags & 0xF0) {
        case MB_ICONERROR: icon = QMessageBox::Critical; break;
        case MB_ICONQUESTION: icon = QMessageBox::Question; break;
        case MB_ICONWARNING: icon = QMessageBox::Warning; break;
        case 0x40: icon = QMessageBox::Information; break;
        }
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
        default: return yesNoCancel ? IDCANCEL : IDOK;
        }
    }

    int ShowModal(TForm& form) override
    {
        form.setResult(mrNone);
        const int result = form.exec();
        return result == mrNone ? mrCancel : result;
    }

    std::optional<QString> OpenFileName(const TOpenDialog& dialog, QWidget* owner) override
    {
        QFileDialog fileDialog(owner, QString(), QString(), QtFilter(dialog.Filter));
        fileDialog.setAcceptMode(QFileDialog::AcceptOpen);
        fileDialog.setFileMode(QFileDialog::ExistingFile);
        fileDialog.setDefaultSuffix(Suffix(dialog.DefaultExt));
        fileDialog.setOption(QFileDialog::DontUseNativeDialog);
        if (!dialog.FileName.isEmpty())
            fileDialog.selectFile(dialog.FileName);
        if (fileDialog.exec() != QDialog::Accepted || fileDialog.selectedFiles().isEmpty())
            return std::nullopt;
        return fileDialog.selectedFiles().first();
    }

    std::optional<QString> SaveFileName(const TSaveDialog& dialog, QWidget* owner) override
    {
        QFileDialog fileDialog(owner, QString(), QString(), QtFilter(dialog.Filter));
        fileDialog.setAcceptMode(QFileDialog::AcceptSave);
        fileDialog.setFileMode(QFileDialog::AnyFile);
        fileDialog.setDefaultSuffix(Suffix(dialog.DefaultExt));
        fileDialog.setOption(QFileDialog::DontUseNativeDialog);
        if (!dialog.FileName.isEmpty())
            fileDialog.selectFile(dialog.FileName);
        if (fileDialog.exec() != QDialog::Accepted || fileDialog.selectedFiles().isEmpty())
            return std::nullopt;
        return fileDialog.selectedFiles().first();
    }

    std::optional<TColor> ChooseColor(TColor initial, QWidget* owner) override
    {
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

PlatformBackend& Platform()
{
    return *currentPlatform;
}

void SetPlatform(PlatformBackend* backend)
{
    currentPlatform = backend ? backend : &desktopPlatform;
}

int MessageBox(const QString& text, const QString& caption, int flags)
{
    return Platform().MessageBox(text, caption, flags);
}

bool TOpenDialog::Execute(QWidget* owner)
{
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
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>(colour >> 8 & 0xFF),
                  static_cast<int>(colour >> 16 & 0xFF));
}

TColor FromQColor(const QColor& colour)
{
    return static_cast<TColor>(colour.red()) | static_cast<TColor>(colour.green()) << 8 |
           static_cast<TColor>(colour.blue()) << 16;
}
