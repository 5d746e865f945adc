// The program's icon: a few bold figures on a dark tile with round corners, legible from 16
// pixels up. The same drawing comes out as pixels (the window's icon, the theme's PNGs) and as
// SVG (the theme's scalable icon), so that every size shows one picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hosts::picture {

// The size of the running window's icon, one of the theme's sizes.
inline constexpr int kWindowIconSize = 64;

// The icon as `size` x `size` pixels 0xAARRGGBB, alpha not premultiplied, rows top to bottom;
// outside the tile it is transparent.
std::vector<std::uint32_t> DrawIcon(int size);

// The same icon as a standalone SVG document.
std::string IconSvg();

}  // namespace hosts::picture
