// Each dialog's operation as a function of its source: the image that the
// operation leaves when it runs on a copy of source, which stays untouched.
// They run the very operations that the editor's commands and the batch tool
// run, on the same bytes and headers, so their results are byte for byte
// those of the command and of the batch tool for the same settings. The live
// preview computes with them away from the window's thread, reading a source
// that nobody changes meanwhile.
#pragma once

#include "core/Document.h"
#include "ops/filter/Filter.h"
#include "ops/Tone.h"

#include <optional>
#include <span>

// ApplyBrightContrast on a copy.
Image ToneResult(const Image& source, std::span<const ChannelParams, 3> params);
// ApplyFilter on a copy. Throws std::invalid_argument for a kernel size
// other than 3, 5 or 7.
Image FilterResult(const Image& source, const FilterKernel& kernel);
// RotateImage on a copy, uncovered pixels in background; nothing when the
// rotation is refused (with resize, a result beyond MaxImageSide), found
// before anything is copied.
std::optional<Image> RotateResult(const Image& source, bool resize, float angle, RgbColor background);
