// The operations of bmpedit-batch. Each entry checks its value when the
// arguments are read and returns the step that runs the operation.
#include "batch/Batch.h"
#include "batch/FilterOptions.h"
#include "batch/ImageOptions.h"
#include "batch/RotateOptions.h"
#include "batch/ToneOptions.h"

namespace batch {

// The list is built once, on the first call, and lasts until the program ends. Run looks names up
// in it exactly, and PrintUsage lists the options in this order.
const std::vector<Option>& Options()
{
    // Each entry gives the name, the value name, the help text and the step maker. A null value
    // name means Run takes no argument for that option. Help texts that run over several lines
    // indent each following line by 28 spaces, the column where PrintUsage starts help. The
    // --scale and --crop texts are built from MaxImageSide, so they follow that constant.
    static const std::vector<Option> options = {
        // Fill, invert, mirror, scale, crop.
        {"--invert", nullptr, "invert the colours", MakeInvert},
        {"--fill", "RRGGBB", "paint every pixel in one colour (hexadecimal red-green-blue)", MakeFill},
        {"--flip-h", nullptr, "mirror left to right", MakeFlipHorizontal},
        {"--flip-v", nullptr, "mirror top to bottom", MakeFlipVertical},
        {"--scale", "W,H", "scale to W x H pixels (each 1 to " + std::to_string(MaxImageSide) + "), nearest neighbour",
         MakeScale},
        {"--crop", "X,Y,W,H",
         "cut the picture down to the W x H pixels whose top\n"
         "                            left one is X pixels from the left edge and Y\n"
         "                            from the top (W and H from 1 to " + std::to_string(MaxImageSide) + "); a\n"
         "                            rectangle not inside the picture is an error",
         MakeCrop},

        // Rotation.
        {"--rotate", "ANGLE[,resize]",
         "turn clockwise by ANGLE degrees (-360 to 360, e.g. -22.5); resize: grow to fit",
         MakeRotateStep},
        {"--background", "RRGGBB",
         "colour uncovered by following rotations (white, or that of new:)",
         MakeBackgroundStep},

        // Tone curve.
        {"--tone", "CHANNEL,BRIGHTNESS,CONTRAST",
         "brightness and contrast of one channel (r, g,\n"
         "                            b) or of all, each from -100 to 100",
         MakeToneStep},

        // Blur and convolution filter.
        {"--blur", nullptr, "blur: each pixel the average of its 2 x 2 block", MakeBlurStep},
        {"--filter", "N:C1,C2,...",
         "apply an N x N kernel (N 3, 5 or 7): its N*N\n"
         "                            coefficients row by row as the filter dialog's\n"
         "                            grid shows them, '.' as the decimal point, or\n"
         "                            as fractions A/B of whole numbers. The grid\n"
         "                            rounds: the 3 x 3 and 7 x 7 blur presets are\n"
         "                            1/9 and 1/49 in every cell (not 0.11 and 0.02),\n"
         "                            the 7 x 7 sharpening preset's -0.38 and -0.12\n"
         "                            are -0.375 and -0.125; the other presets show\n"
         "                            their values exactly",
         MakeFilterStep},

    };
    return options;
}

}  // namespace batch
