// The operations of bmpedit-batch. Each entry checks its value when the
// arguments are read and returns the step that runs the operation.
#include "batch/Batch.h"
#include "batch/RotateOptions.h"

namespace batch {

const std::vector<Option>& Options()
{
    static const std::vector<Option> options = {
        // Fill, invert, mirror, scale.

        // Rotation.
        {"--rotate", "ANGLE[,resize]",
         "turn clockwise by ANGLE degrees (-360 to 360, e.g. -22.5); resize: grow to fit",
         MakeRotateStep},
        {"--background", "RRGGBB",
         "colour uncovered by following rotations (white, or that of new:)",
         MakeBackgroundStep},

        // Tone curve.

        // Blur and convolution filter.

    };
    return options;
}

}  // namespace batch
