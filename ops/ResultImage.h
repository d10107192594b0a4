// Each previewing dialog's operation as a function of its source: the image
// that the operation makes of source with the settings, source untouched, or
// the message that says why the operation refuses them. They run the very
// operations that the editor's commands and the batch tool run, on the same
// bytes and headers, so their results are byte for byte those of the command
// and of the batch tool for the same settings. The live preview computes with
// them away from the window's thread, reading a source that nobody changes
// meanwhile; the commands install what they make.
#pragma once

#include "core/Checked.h"
#include "core/Document.h"
#include "ops/Rotate.h"
#include "ops/filter/Filter.h"
#include "ops/Tone.h"

// ApplyBrightContrast on a copy.
Checked<Image> ResultOf(const Image& source, const ToneSettings& settings);
// FilteredImage. Throws std::invalid_argument for a kernel size other than
// 3, 5 or 7.
Checked<Image> ResultOf(const Image& source, const FilterSettings& settings);
// RotatedImage; msg::RotateTooLarge when the rotation is refused (with
// Resize, a result beyond MaxImageSide), found before anything is
// allocated.
Checked<Image> ResultOf(const Image& source, const RotateSettings& settings);
