// The operations of bmpedit-batch. Each entry checks its value when the
// arguments are read and returns the step that runs the operation.
#include "batch/Batch.h"
#include "batch/FilterOptions.h"

namespace batch {

const std::vector<Option>& Options()
{
    static const std::vector<Option> options = {
        // Fill, invert, mirror, scale.

        // Rotation.

        // Tone curve.

        // Blur and convolution filter.
        {"--blur", nullptr, "blur with the 2 x 2 average (Размытие)", MakeBlurStep},
        {"--filter", "N:C1,C2,...",
         "apply an N x N kernel (N 3, 5 or 7): its N*N\n"
         "                            coefficients row by row as the filter dialog's\n"
         "                            grid shows them, '.' as the decimal point",
         MakeFilterStep},

    };
    return options;
}

}  // namespace batch
