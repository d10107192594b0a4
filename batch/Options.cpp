// The operations of bmpedit-batch. Each entry checks its value when the
// arguments are read and returns the step that runs the operation.
#include "batch/Batch.h"

namespace batch {

const std::vector<Option>& Options()
{
    static const std::vector<Option> options = {
        // Fill, invert, mirror, scale.

        // Rotation.

        // Tone curve.

        // Blur and convolution filter.

    };
    return options;
}

}  // namespace batch
