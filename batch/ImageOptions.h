// The batch options for invert, fill, the two mirrors, scaling and cropping.
#pragma once

#include "batch/Batch.h"

namespace batch {

std::optional<Step> MakeInvert(const std::string& value, std::string& error);
std::optional<Step> MakeFill(const std::string& value, std::string& error);        // RRGGBB
std::optional<Step> MakeFlipHorizontal(const std::string& value, std::string& error);
std::optional<Step> MakeFlipVertical(const std::string& value, std::string& error);
std::optional<Step> MakeScale(const std::string& value, std::string& error);       // W,H
std::optional<Step> MakeCrop(const std::string& value, std::string& error);        // X,Y,W,H

}  // namespace batch
