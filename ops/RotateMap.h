// The per-pixel mapping of a rotation, apart from the document, so that the
// plain loop and the fast versions can be run side by side on the same
// buffers.
#pragma once

#include "ops/RotateMapping.h"

// Writes every pixel of the target; its padding bytes are not written. The
// inside span of each target row is found at once and copied without tests,
// in tiles at steep angles for cache locality, and rows of a half turn or
// none are copied whole; from the Avx2 level on, eight pixels a step
// (gathers) and a quarter turn as 8 x 8 block transposes.
void MapRotation(const RotateMapping& mapping);

namespace reference {

// The plain per-pixel loop, which defines the result.
void MapRotation(const RotateMapping& mapping);

}  // namespace reference
