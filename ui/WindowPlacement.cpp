#include "ui/WindowPlacement.h"

#include <QDataStream>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QWidget>

namespace {

const QString MainWindowGeometry = QStringLiteral("mainWindow/geometry");

// Enough of a window's top edge for its title bar to be taken and dragged.
constexpr int GraspWidth = 64;
constexpr int GraspHeight = 16;

// Whether a window of size at top-left corner pos shows enough of its top
// edge on some screen to be taken with the mouse.
bool graspable(QPoint pos, QSize size)
{
    const QRect top(pos, QSize(size.width(), GraspHeight));
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect shown = screen->availableGeometry() & top;
        if (shown.width() >= std::min(GraspWidth, size.width()) && shown.height() >= GraspHeight)
            return true;
    }
    return false;
}

// Whether geometry is a whole record as window.saveGeometry() writes it in
// this version of Qt, its places large enough to take with the mouse:
// restoreGeometry() checks the record's header only and takes whatever a
// cut or damaged record leaves.
bool wholeGeometry(const QByteArray& geometry, const QWidget& window)
{
    const QByteArray written = window.saveGeometry();
    constexpr int HeaderSize = 8;   // the magic number and the version
    if (geometry.size() != written.size() || !geometry.startsWith(written.left(HeaderSize)))
        return false;
    QDataStream stream(geometry);
    stream.setVersion(QDataStream::Qt_4_0);
    quint32 magic = 0;
    quint16 major = 0, minor = 0;
    QRect frame, normal;
    stream >> magic >> major >> minor >> frame >> normal;
    const auto sized = [](QRect place) { return place.width() >= GraspWidth && place.height() >= GraspWidth; };
    return stream.status() == QDataStream::Ok && sized(frame) && sized(normal);
}

}  // namespace

void WindowPlacement::restoreMainWindow(QWidget& window)
{
    const QVariant geometry = settings_.value(MainWindowGeometry);
    if (geometry.typeId() == QMetaType::QByteArray && wholeGeometry(geometry.toByteArray(), window))
        window.restoreGeometry(geometry.toByteArray());
}

void WindowPlacement::rememberMainWindow(const QWidget& window)
{
    settings_.setValue(MainWindowGeometry, window.saveGeometry());
    settings_.sync();
}

QString WindowPlacement::dialogKey(const QWidget& dialog)
{
    return QStringLiteral("dialogs/") + QString::fromLatin1(dialog.metaObject()->className());
}

void WindowPlacement::restoreDialog(QWidget& dialog)
{
    settings_.beginGroup(dialogKey(dialog));
    bool xRead = false, yRead = false;
    const QPoint pos(settings_.value(QStringLiteral("x")).toInt(&xRead),
                     settings_.value(QStringLiteral("y")).toInt(&yRead));
    settings_.endGroup();
    if (xRead && yRead && graspable(pos, dialog.frameGeometry().size()))
        dialog.move(pos);
}

void WindowPlacement::rememberDialog(const QWidget& dialog)
{
    settings_.beginGroup(dialogKey(dialog));
    settings_.setValue(QStringLiteral("x"), dialog.pos().x());
    settings_.setValue(QStringLiteral("y"), dialog.pos().y());
    settings_.endGroup();
    settings_.sync();
}
