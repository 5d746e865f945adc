/*
 * Writes a looping GIF to an open stream, storing for each picture after the first only the
 * rectangle that changed. Add holds one picture back, so that repeats of it lengthen its delay
 * rather than becoming frames; a different picture, or Finish, sends it through WritePending to
 * WriteFrame. The header goes out with the first such write. The first failure is kept, stops
 * further frames and is what Finish returns, so Finish must be called to get the last picture and
 * the outcome.
 */
#include "tools/render/gif_file.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace render {

namespace {

constexpr int kWidth = console::kGraphicsWidth;
constexpr int kHeight = console::kGraphicsHeight;
constexpr int kColours = static_cast<int>(console::kPalette.size());
constexpr int kColourBits = 4;
// GIF colour maps hold a power of two of entries, and WriteFrame's mask by kColours - 1 relies on
// the same.
static_assert(kColours == 1 << kColourBits);
// A frame's delay is 16 bits of hundredths of a second.
constexpr int kLongestDelay = 65535;

// A count shorter than asked is how giflib learns that the write failed.
int WriteToFile(GifFileType* gif, const GifByteType* bytes, int count) {
  auto* file = static_cast<std::FILE*>(gif->UserData);
  return static_cast<int>(std::fwrite(bytes, 1, static_cast<std::size_t>(count), file));
}

}  // namespace

GifAnimation::GifAnimation(std::FILE* file)
    : file_(file),
      shown_(static_cast<std::size_t>(kWidth) * kHeight),
      pending_(shown_.size()),
      row_(kWidth) {}

// Finish clears gif_ after closing it, so this closes only an animation that was never finished,
// and its error goes unreported.
GifAnimation::~GifAnimation() {
  if (gif_ != nullptr) EGifCloseFile(gif_, nullptr);
}

// Later errors tend to follow from the first, so only the first is kept.
void GifAnimation::Failed(int gif_error) {
  if (!failure_.empty()) return;
  // A write that failed leaves the system's reason; giflib names only its own troubles.
  failure_ = (gif_error == E_GIF_ERR_WRITE_FAILED && errno != 0) ? std::strerror(errno)
                                                                 : GifErrorString(gif_error);
}

void GifAnimation::Begin() {
  // Set before anything can fail, so that a failed start is not tried again.
  begun_ = true;
  // Cleared so that Failed does not report a reason left over from an earlier call.
  errno = 0;
  int error = 0;
  gif_ = EGifOpen(file_, WriteToFile, &error);
  if (gif_ == nullptr) return Failed(error);
  std::array<GifColorType, 1 << kColourBits> colours{};
  for (std::size_t index = 0; index < console::kPalette.size(); ++index) {
    const console::Rgb6 colour = console::kPalette[index];
    colours[index] = {console::EightBitLevel(colour.red), console::EightBitLevel(colour.green),
                      console::EightBitLevel(colour.blue)};
  }
  ColorMapObject* map = GifMakeMapObject(static_cast<int>(colours.size()), colours.data());
  if (map == nullptr) return Failed(E_GIF_ERR_NOT_ENOUGH_MEM);
  // Graphic control and application extensions belong to GIF89a; the version must be chosen before
  // the screen descriptor, which writes the header.
  EGifSetGifVersion(gif_, true);
  const bool described = EGifPutScreenDesc(gif_, kWidth, kHeight, kColourBits, 0, map) != GIF_ERROR;
  // giflib keeps its own copy of the map, so this one is freed whether or not the call succeeded.
  GifFreeMapObject(map);
  if (!described) return Failed(gif_->Error);
  // Played over and over, as the demo itself goes on.
  static constexpr char kLooping[] = "NETSCAPE2.0";
  static constexpr GifByteType kForever[] = {1, 0, 0};
  // The name goes without its terminating zero, as an application block holds exactly 11 bytes.
  if (EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
      EGifPutExtensionBlock(gif_, sizeof kLooping - 1, kLooping) == GIF_ERROR ||
      EGifPutExtensionBlock(gif_, sizeof kForever, kForever) == GIF_ERROR ||
      EGifPutExtensionTrailer(gif_) == GIF_ERROR) {
    return Failed(gif_->Error);
  }
}

void GifAnimation::Add(const std::uint8_t* pixels, int centiseconds) {
  if (finished_ || !failure_.empty()) return;
  // Three equal pictures of 4 hundredths become one frame of 12. When the sum would pass the
  // longest delay, the same picture starts a new frame instead.
  if (have_pending_ && std::equal(pending_.begin(), pending_.end(), pixels) &&
      pending_centiseconds_ + centiseconds <= kLongestDelay) {
    pending_centiseconds_ += centiseconds;
    return;
  }
  if (have_pending_) WritePending();
  std::copy_n(pixels, pending_.size(), pending_.begin());
  pending_centiseconds_ = centiseconds;
  have_pending_ = true;
}

void GifAnimation::WritePending() {
  if (!begun_) Begin();
  if (!failure_.empty()) return;
  // The first frame is whole; each later one is the rectangle around what changed, or a single
  // transparent pixel when nothing did (a frame that only lengthens the time shown).
  Box box;
  if (!have_shown_) {
    box = {0, 0, kWidth - 1, kHeight - 1};
  } else {
    for (int y = 0; y < kHeight; ++y) {
      const std::size_t row = static_cast<std::size_t>(y) * kWidth;
      const auto* now = pending_.data() + row;
      const auto* before = shown_.data() + row;
      if (std::equal(now, now + kWidth, before)) continue;
      // The row is known to differ somewhere, so both scans stop before leaving it.
      int left = 0;
      while (now[left] == before[left]) ++left;
      int right = kWidth - 1;
      while (now[right] == before[right]) --right;
      // A right edge below the left marks a box that no changed row has reached yet.
      if (box.right < box.left) {
        box = {left, y, right, y};
      } else {
        box.left = std::min(box.left, left);
        box.right = std::max(box.right, right);
        // Rows are taken downwards, so the latest changed one is the bottom and the first stays
        // the top.
        box.bottom = y;
      }
    }
    if (box.right < box.left) box = {0, 0, 0, 0};
  }
  WriteFrame(box, pending_centiseconds_);
  // Only after WriteFrame, which compares the two pictures.
  shown_ = pending_;
  have_shown_ = true;
  have_pending_ = false;
}

void GifAnimation::WriteFrame(const Box& box, int centiseconds) {
  GraphicsControlBlock control{};
  // Each frame stays in place under the next, which is what lets transparent pixels show the
  // earlier picture.
  control.DisposalMode = DISPOSE_DO_NOT;
  control.UserInputFlag = false;
  control.DelayTime = centiseconds;
  // The pixels that stay as they were are transparent: shown as a colour index that none of the
  // new ones uses (the figures leave several unused), or, should all be used, written as they are.
  std::array<bool, kColours> used{};
  for (int y = box.top; y <= box.bottom; ++y) {
    const std::size_t at =
        static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(box.left);
    for (int x = 0; x <= box.right - box.left; ++x) {
      if (pending_[at + x] != shown_[at + x]) used[pending_[at + x] & (kColours - 1)] = true;
    }
  }
  int transparent = NO_TRANSPARENT_COLOR;
  // The first frame has nothing beneath it to show through. For later ones the highest free index
  // wins: if the changed pixels use 15 and 3, it is 14.
  if (have_shown_) {
    for (int index = kColours - 1; index >= 0 && transparent == NO_TRANSPARENT_COLOR; --index) {
      if (!used[index]) transparent = index;
    }
  }
  control.TransparentColor = transparent;
  GifByteType extension[4];
  const auto length = static_cast<int>(EGifGCBToExtension(&control, extension));
  const int width = box.right - box.left + 1;
  const int height = box.bottom - box.top + 1;
  if (EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, length, extension) == GIF_ERROR ||
      EGifPutImageDesc(gif_, box.left, box.top, width, height, false, nullptr) == GIF_ERROR) {
    return Failed(gif_->Error);
  }
  for (int y = box.top; y <= box.bottom; ++y) {
    const std::size_t at =
        static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(box.left);
    for (int x = 0; x < width; ++x) {
      const std::uint8_t now = pending_[at + x];
      row_[x] = (transparent != NO_TRANSPARENT_COLOR && now == shown_[at + x])
                    ? static_cast<std::uint8_t>(transparent)
                    : now;
    }
    if (EGifPutLine(gif_, row_.data(), width) == GIF_ERROR) return Failed(gif_->Error);
  }
}

std::string GifAnimation::Finish() {
  if (!finished_) {
    finished_ = true;
    // The held picture goes first, since it may itself begin the file; with no picture at all,
    // Begin still writes a header for the trailer to follow.
    if (have_pending_) WritePending();
    if (!begun_) Begin();
    if (gif_ != nullptr) {
      errno = 0;
      int error = 0;
      // Closing writes the trailer; the file itself stays open, as giflib never opened it.
      if (EGifCloseFile(gif_, &error) == GIF_ERROR) Failed(error);
      gif_ = nullptr;
    }
  }
  return failure_;
}

}  // namespace render
