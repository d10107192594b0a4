#include "ui/FileDialogFactory.h"

#include "ui/Texts.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLayout>
#include <QListView>
#include <QLocale>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QStringList>
#include <QTreeView>

#include <algorithm>
#include <vector>

namespace {

// The entries of "name|pattern|name|pattern": the names as they are shown,
// and for each the patterns it lists.
struct FilterEntry {
    QString name;
    QStringList patterns;
};

std::vector<FilterEntry> filterEntries(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    std::vector<FilterEntry> entries;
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

QString suffixOf(const QString& defaultExt)
{
    QString suffix = defaultExt;
    if (suffix.startsWith(QLatin1String("*.")))
        suffix.remove(0, 2);
    else if (suffix.startsWith(QLatin1Char('.')))
        suffix.remove(0, 1);
    return suffix;
}

// An open dialog takes a typed name as it stands when such a file exists,
// and adds the default extension only otherwise, so that a file without a
// dot in its name can be typed too.
class TypedNameFileDialog : public QFileDialog {
public:
    TypedNameFileDialog(QWidget* owner, const QString& suffix) : QFileDialog(owner), suffix_(suffix) {}

protected:
    void accept() override
    {
        setDefaultSuffix(QString());
        const QStringList asTyped = selectedFiles();
        if (asTyped.isEmpty() || !QFileInfo(asTyped.first()).isFile())
            setDefaultSuffix(suffix_);
        QFileDialog::accept();
    }

private:
    QString suffix_;
};

// The widths Qt's own file dialog gives its columns fit short English dates
// and sizes; a longer date or a translated caption is cut off. Each column
// (and the side panel of places) gets the width its caption and a sample of
// its longest text need, and the dialog grows to hold them; whenever a
// folder's entries arrive, the columns and the dialog grow again to what
// the entries need. The desktop's own dialog, where one is used, has none of
// these widgets, and this does nothing.
void fitColumns(QFileDialog& dialog)
{
    auto* tree = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    auto* sidebar = dialog.findChild<QListView*>(QStringLiteral("sidebar"));
    auto* splitter = dialog.findChild<QSplitter*>(QStringLiteral("splitter"));
    auto* model = dialog.findChild<QFileSystemModel*>();
    if (!tree || !sidebar || !splitter || !model)
        return;
    QHeaderView* header = tree->header();
    const QFontMetrics metrics(tree->font());
    const int padding = 3 * metrics.averageCharWidth();
    const QLocale locale = QLocale::system();
    const QStringList samples = {
        QString(24, QLatin1Char('n')),
        locale.formattedDataSize(qint64(999) * 1024 * 1024 + 999 * 1024),
        QCoreApplication::translate("QFileSystemModel", "%1 File").arg(QStringLiteral("bmp")),
        locale.toString(QDateTime(QDate(2000, 12, 28), QTime(23, 59, 59)), QLocale::ShortFormat),
    };
    const int sidebarWidth = sidebar->sizeHintForColumn(0) + 2 * sidebar->frameWidth() + padding;
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    auto fit = [&dialog, tree, header, splitter, sidebarWidth, metrics, padding, samples] {
        const QAbstractItemView* view = tree;
        int columnsWidth = 0;
        for (int column = 0; column < header->count(); ++column) {
            int width = std::max({header->sectionSize(column), header->sectionSizeHint(column),
                                  column > 0 ? view->sizeHintForColumn(column) : 0});
            if (column < samples.size())
                width = std::max(width, metrics.horizontalAdvance(samples[column]) + padding);
            header->resizeSection(column, width);
            columnsWidth += width;
        }
        const int treeWidth = columnsWidth + 2 * tree->frameWidth() + tree->verticalScrollBar()->sizeHint().width();
        const QMargins margins = dialog.layout() ? dialog.layout()->contentsMargins() : QMargins();
        const int wanted = sidebarWidth + splitter->handleWidth() + treeWidth + margins.left() + margins.right();
        QSize size = dialog.size().expandedTo(dialog.sizeHint()).expandedTo(QSize(wanted, 0));
        if (const QScreen* screen = dialog.screen())
            size = size.boundedTo(screen->availableGeometry().size());
        if (size != dialog.size())
            dialog.resize(size);
        splitter->setSizes({sidebarWidth, std::max(treeWidth, splitter->width() - sidebarWidth)});
    };
    fit();
    QObject::connect(model, &QFileSystemModel::directoryLoaded, tree, fit);
}

}  // namespace

std::unique_ptr<QFileDialog> makeFileDialog(QWidget* owner, const FileDialogSettings& settings, FileDialogMode mode)
{
    const bool save = mode == FileDialogMode::Save;
    const std::vector<FilterEntry> entries = filterEntries(settings.filter);
    QStringList names;
    for (const FilterEntry& entry : entries)
        names << entry.name;
    std::unique_ptr<QFileDialog> fileDialog;
    if (save)
        fileDialog = std::make_unique<QFileDialog>(owner);
    else
        fileDialog = std::make_unique<TypedNameFileDialog>(owner, suffixOf(settings.defaultExt));
    fileDialog->setWindowTitle(QString::fromUtf8(save ? uitext::SaveDialogTitle : uitext::OpenDialogTitle));
    fileDialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    fileDialog->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    fileDialog->setNameFilters(names);
    fileDialog->setDefaultSuffix(suffixOf(settings.defaultExt));
    if (!settings.folder.isEmpty())
        fileDialog->setDirectory(settings.folder);
    if (!settings.fileName.isEmpty())
        fileDialog->selectFile(settings.fileName);

    // The dialog reads the patterns out of the brackets of a name; list
    // what the filter itself gives instead, so that the names can stay as
    // they are shown.
    QFileDialog* dialog = fileDialog.get();
    auto usePatterns = [dialog, entries](const QString& name) {
        auto* model = dialog->findChild<QFileSystemModel*>();
        if (!model)
            return;
        for (const FilterEntry& entry : entries)
            if (entry.name == name)
                model->setNameFilters(entry.patterns);
    };
    if (!entries.empty())
        usePatterns(entries.front().name);
    QObject::connect(dialog, &QFileDialog::filterSelected, dialog, usePatterns);
    fitColumns(*dialog);
    return fileDialog;
}
