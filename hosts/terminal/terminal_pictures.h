// The graphics screen shown in a terminal that draws pictures (sixel or the kitty graphics
// protocol): as large as the text area allows by whole factors, above the last row so that the
// terminal never scrolls, and written without blocking, so that a frame goes out only once the
// one before it has been written and a slow link shows fewer frames, never a backlog.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/screen.h"
#include "hosts/picture/frame.h"
#include "hosts/terminal/picture_probe.h"
#include "hosts/terminal/vt_screen.h"

namespace hosts {

// A reduction by more than this leaves too little of the picture to be worth showing.
inline constexpr int kMaxPictureReduction = 4;

// The terminal is sent a frame at most this often.
inline constexpr std::int64_t kFrameIntervalNs = 16'000'000;

// Where the picture goes in the terminal: its factor (picture/indexed_resize.h), its size in
// pixels and its top left cell, from 0.
struct PictureLayout {
  int factor = 0;  // 0: no picture fits
  int width = 0;
  int height = 0;
  int row = 0;
  int column = 0;
  int cell_height = 0;
  bool operator==(const PictureLayout&) const = default;
};

// The layout for a terminal of `size` cells whose text area is `area_width` x `area_height`
// pixels (cells of `cell_width` x `cell_height` where the area is not known).
PictureLayout LayOutPicture(TerminalSize size, const PixelSizes& pixels);

class TerminalPictures {
 public:
  // Draws with `protocol` on the terminal `output_fd` is, through a descriptor of its own that
  // never blocks; none where that cannot be opened.
  TerminalPictures(int output_fd, PictureProtocol protocol);
  ~TerminalPictures();
  TerminalPictures(const TerminalPictures&) = delete;
  TerminalPictures& operator=(const TerminalPictures&) = delete;

  bool Usable() const { return fd_ >= 0 && protocol_ != PictureProtocol::kNone; }
  PictureProtocol protocol() const { return protocol_; }
  // The descriptor written to, and whether bytes wait to be written to it.
  int fd() const { return fd_; }
  bool Writing() const { return sent_ < out_.size(); }
  // The size of the last frame in bytes.
  std::size_t FrameBytes() const { return out_.size(); }

  // Takes the terminal's size; the next frame clears it and draws the whole picture anew.
  void Resize(const PictureLayout& layout);
  const PictureLayout& layout() const { return layout_; }

  // Sends what changed on `screen` since the last frame, once the last frame has been written:
  // sixel bands at their place with only the changed pixels painted, or an edit of the kitty
  // image's changed box; then writes what it can without waiting.
  void Frame(const console::Screen& screen);
  // Writes what it can of the frame without waiting.
  void Flush();
  // Writes `bytes` (other than a picture's) between two frames, as Frame writes a frame.
  void Send(std::string_view bytes);

  // The bytes that end a frame cut short, take the picture away and show the cursor.
  std::string Leave() const;

 private:
  int fd_ = -1;
  PictureProtocol protocol_;
  PictureLayout layout_;
  bool whole_ = true;  // the next frame clears the terminal and sends the whole picture
  picture::IndexedPicture source_;   // the screen
  picture::IndexedPicture picture_;  // reduced, where the picture is
  picture::IndexedPicture shown_;    // what the terminal was sent last, before enlarging
  std::string out_;
  std::size_t sent_ = 0;
  bool kitty_edit_ = false;     // the frame being written edits the kitty image
  bool picture_bytes_ = false;  // what is being written is a picture's
};

}  // namespace hosts
