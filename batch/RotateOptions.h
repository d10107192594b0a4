// The rotation options of bmpedit-batch.
#pragma once

#include "batch/Batch.h"

namespace batch {

// --rotate ANGLE[,resize]: ANGLE in degrees with a full stop as decimal
// separator, checked as the rotate dialog checks it (a real from -360 to
// +360); ",resize" lets the canvas grow to hold the turned picture.
std::optional<Step> MakeRotateStep(const std::string& value, std::string& error);

// --background RRGGBB: the colour that following rotations give the pixels
// the turned picture does not cover.
std::optional<Step> MakeBackgroundStep(const std::string& value, std::string& error);

}  // namespace batch
