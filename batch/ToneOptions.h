// --tone CHANNEL,BRIGHTNESS,CONTRAST: one run of the tone curve.
#pragma once

#include "batch/Batch.h"

namespace batch {

// CHANNEL is r, g, b or all; BRIGHTNESS and CONTRAST are whole numbers from
// -100 to 100. The named channel, or all three, get the settings the
// brightness and contrast dialog gives those control positions; the other
// channels keep the identity.
std::optional<Step> MakeToneStep(const std::string& value, std::string& error);

}  // namespace batch
