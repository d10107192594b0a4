// The blur and convolution filter options of bmpedit-batch.
#pragma once

#include "batch/Batch.h"

namespace batch {

// --blur: the editor's 2 x 2 blur.
std::optional<Step> MakeBlurStep(const std::string& value, std::string& error);

// --filter N:c1,c2,...: the convolution with an N x N kernel (N 3, 5 or 7),
// its N * N coefficients row by row as the filter dialog's grid shows them,
// with "." as the decimal separator, each rounded to single precision.
std::optional<Step> MakeFilterStep(const std::string& value, std::string& error);

}  // namespace batch
