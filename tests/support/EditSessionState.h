// The whole observable state of an editing session, for tests that compare
// a session before and after something that must change nothing: the image
// in every byte, its name, the marks, the background, and every image the
// history can reach, read by walking it to both ends and back again.
#pragma once

#include "core/Bmp.h"
#include "core/EditSession.h"
#include "support/TestImages.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sessiontest {

struct SessionState {
    std::vector<uint8_t> Image;             // see ImageBytes
    std::string FileName;
    bool Untitled = false;
    bool Modified = false;
    RgbColor Background = 0;
    std::vector<std::vector<uint8_t>> Undo;   // newest first
    std::vector<std::vector<uint8_t>> Redo;   // next first

    bool operator==(const SessionState&) const = default;
};

// The 54 header bytes as written (every field of both headers), the layout
// the buffer is read with (its size and row padding), then the buffer,
// padding included.
inline std::vector<uint8_t> ImageBytes(const ::Image& image)
{
    std::vector<uint8_t> bytes(BmpHeadersSize);
    SerializeBmpHeaders(image.FileHeader, image.InfoHeader, bytes.data());
    for (int32_t field : {image.ImageSize, image.RowPad})
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<uint8_t>(field >> shift));
    if (image.Bits)
        bytes.insert(bytes.end(), image.Bits.get(), image.Bits.get() + image.ImageSize);
    return bytes;
}

// Reads the session; it is left as it was found.
inline SessionState Read(EditSession& session)
{
    const auto none = [](const ImageDocument&) {};
    SessionState state;
    state.Image = ImageBytes(session.Document());
    state.FileName = session.Document().FileName;
    state.Untitled = session.Document().Untitled;
    state.Modified = session.IsModified();
    state.Background = session.Background();
    int undone = 0;
    while (session.Undo(none)) {
        state.Undo.push_back(ImageBytes(session.Document()));
        ++undone;
    }
    for (int i = 0; i < undone; ++i)
        session.Redo(none);
    int redone = 0;
    while (session.Redo(none)) {
        state.Redo.push_back(ImageBytes(session.Document()));
        ++redone;
    }
    for (int i = 0; i < redone; ++i)
        session.Undo(none);
    return state;
}

}  // namespace sessiontest
