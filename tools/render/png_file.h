// The graphics screen as a PNG image, each pixel its palette colour.
#pragma once

#include <string>

#include "console/screen.h"

namespace render {

// Writes `screen`'s pixels to `path`. On failure leaves no file behind and returns why.
std::string WriteScreenPng(const std::string& path, const console::Screen& screen);

}  // namespace render
