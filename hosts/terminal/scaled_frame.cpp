#include "hosts/terminal/scaled_frame.h"

#include <algorithm>
#include <cstring>

namespace hosts {

PictureBox ChangedBox(const ScaledFrame& frame) {
  const int width = frame.now.width;
  if (frame.before == nullptr) return {0, 0, width, frame.now.height};
  PictureBox box{width, 0, 0, 0};
  bool any = false;
  for (int y = 0; y < frame.now.height; ++y) {
    const std::uint8_t* now = frame.Row(y);
    const std::uint8_t* before = frame.RowBefore(y);
    if (std::memcmp(now, before, static_cast<std::size_t>(width)) == 0) continue;
    if (!any) box.top = y;
    any = true;
    box.bottom = y + 1;
    int left = 0;
    while (now[left] == before[left]) ++left;
    int right = width;
    while (now[right - 1] == before[right - 1]) --right;
    box.left = std::min(box.left, left);
    box.right = std::max(box.right, right);
  }
  return any ? box : PictureBox{};
}

}  // namespace hosts
