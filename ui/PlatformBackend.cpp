#include "ui/PlatformBackend.h"

#include "ui/DesktopPlatform.h"

namespace {

DesktopPlatform desktopPlatform;
PlatformBackend* currentPlatform = &desktopPlatform;

}  // namespace

PlatformBackend& platform()
{
    return *currentPlatform;
}

void setPlatform(PlatformBackend* backend)
{
    currentPlatform = backend ? backend : &desktopPlatform;
}

MessageAnswer messageBox(const QString& text, const QString& caption, MessageKind kind)
{
    return platform().messageBox(text, caption, kind);
}

MessageAnswer messageBox(const char* text, const char* caption, MessageKind kind)
{
    return messageBox(QString::fromUtf8(text), QString::fromUtf8(caption), kind);
}
