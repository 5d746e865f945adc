// The graphics screen as a PNG image, each pixel its palette colour.
#pragma once

#include <string>

#include "console/screen.h"

namespace render {

// Writes `screen`'s pixels to `path`; empty, or why not. A regular file (or none yet) takes the
// new image only once it is whole, so that a failure leaves it as it was and makes no file; a
// device, a pipe or another such target is written in place. Nothing found there is removed.
std::string WriteScreenPng(const std::string& path, const console::Screen& screen);

}  // namespace render
