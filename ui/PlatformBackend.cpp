/*
 * Keeps the one installed backend in a file-level pointer and passes every message box through it.
 * The colour helpers convert between 0x00BBGGRR and QColor by shifting single bytes.
 */
#include "ui/PlatformBackend.h"

#include <QtGlobal>

namespace {

PlatformBackend* currentPlatform = nullptr;

}  // namespace

PlatformBackend& platform()
{
    if (!currentPlatform)
        qFatal("no platform backend is installed");
    return *currentPlatform;
}

void setPlatform(PlatformBackend* backend)
{
    currentPlatform = backend;
}

MessageAnswer messageBox(const QString& text, const QString& caption, MessageKind kind)
{
    return platform().messageBox(text, caption, kind);
}

MessageAnswer messageBox(const char* text, const char* caption, MessageKind kind)
{
    return messageBox(QString::fromUtf8(text), QString::fromUtf8(caption), kind);
}

// Red sits in the low byte: 0x00332211 gives red 0x11, green 0x22 and blue 0x33, and fromQColor
// shifts them back to the same places.
QColor toQColor(RgbColor colour)
{
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>(colour >> 8 & 0xFF),
                  static_cast<int>(colour >> 16 & 0xFF));
}

RgbColor fromQColor(const QColor& colour)
{
    return static_cast<RgbColor>(colour.red()) | static_cast<RgbColor>(colour.green()) << 8 |
           static_cast<RgbColor>(colour.blue()) << 16;
}
