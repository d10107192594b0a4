// Copy and paste of the whole picture.
#include "ui/MainWindow.h"

#include "core/Messages.h"
#include "ui/BusyCursor.h"
#include "ui/Clipboard.h"
#include "ui/PlatformBackend.h"

void MainWindow::copy()
{
    BusyCursor busy;
    CopyToClipboard(document());
}

void MainWindow::paste()
{
    QImage picture;
    {
        // Another program may hand over a large picture, encoded.
        BusyCursor busy;
        picture = ClipboardPicture();
    }
    if (picture.isNull())
        return;
    // Known to be refused before anything is asked: Open's size message.
    if (!FitsImageLimit(picture)) {
        messageBox(msg::TooLarge, msg::Error, MessageKind::Error);
        return;
    }
    if (!maybeSave())
        return;
    BusyCursor busy;
    setDocument(PastedDocument(picture));
}
