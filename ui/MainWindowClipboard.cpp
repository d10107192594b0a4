// Copy of the picture or its selected part, and paste of a whole picture.
#include "ui/MainWindow.h"

#include "core/Messages.h"
#include "ops/Crop.h"
#include "ui/BusyCursor.h"
#include "ui/Clipboard.h"
#include "ui/PlatformBackend.h"

void MainWindow::copy()
{
    BusyCursor busy;
    if (const std::optional<CropSettings> part = selectedPart())
        CopyToClipboard(CroppedImage(document(), *part));
    else
        CopyToClipboard(document());
}

void MainWindow::paste()
{
    ClipboardPicture pasted;
    {
        // Another program may hand over a large picture, encoded.
        BusyCursor busy;
        pasted = ReadClipboardPicture();
    }
    // Refused before anything is asked: data that is no picture gets Open's
    // format message, one too large Open's size message.
    switch (pasted.error) {
    case PictureError::None: break;
    case PictureError::NoPicture: return;
    case PictureError::BadFormat: messageBox(msg::BadFormat, msg::Error, MessageKind::Error); return;
    case PictureError::TooLarge: messageBox(msg::TooLarge, msg::Error, MessageKind::Error); return;
    }
    if (!maybeSave())
        return;
    BusyCursor busy;
    setDocument(PastedDocument(pasted.picture));
}
