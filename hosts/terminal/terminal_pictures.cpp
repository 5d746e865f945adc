#include "hosts/terminal/terminal_pictures.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "hosts/picture/indexed_resize.h"
#include "hosts/terminal/kitty_picture.h"
#include "hosts/terminal/sixel.h"

namespace hosts {

namespace {

constexpr std::string_view kHideCursor = "\x1b[?25l";
constexpr std::string_view kClear = "\x1b[0m\x1b[H\x1b[2J";
constexpr std::string_view kStringTerminator = "\x1b\\";

std::string MoveTo(int row, int column) {
  return "\x1b[" + std::to_string(row + 1) + ';' + std::to_string(column + 1) + 'H';
}

}  // namespace

PictureLayout LayOutPicture(TerminalSize size, const PixelSizes& pixels) {
  PictureLayout layout;
  int cell_width = pixels.cell_width;
  int cell_height = pixels.cell_height;
  if (pixels.area_width > 0 && pixels.area_height > 0) {
    cell_width = pixels.area_width / size.columns;
    cell_height = pixels.area_height / size.rows;
  }
  // The last row stays free: a sixel picture that reached it would scroll the terminal.
  const int rows = size.rows - 1;
  if (cell_width <= 0 || cell_height <= 0 || rows <= 0) return layout;
  const int width = size.columns * cell_width;
  const int height = rows * cell_height;
  layout.factor = picture::WholeFactorToFit(console::kGraphicsWidth, console::kGraphicsHeight,
                                            width, height, kMaxPictureReduction);
  if (layout.factor == 0) return layout;
  layout.width = picture::ResizedLength(console::kGraphicsWidth, layout.factor);
  layout.height = picture::ResizedLength(console::kGraphicsHeight, layout.factor);
  layout.column = (width - layout.width) / 2 / cell_width;
  layout.row = (height - layout.height) / 2 / cell_height;
  layout.cell_height = cell_height;
  return layout;
}

TerminalPictures::TerminalPictures(int output_fd, PictureProtocol protocol) : protocol_(protocol) {
  // A descriptor of its own, so that not blocking is this program's affair alone and not that
  // of the shell sharing the terminal.
  if (const char* name = ttyname(output_fd)) {
    fd_ = open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  }
}

TerminalPictures::~TerminalPictures() {
  if (fd_ >= 0) close(fd_);
}

void TerminalPictures::Resize(const PictureLayout& layout) {
  layout_ = layout;
  whole_ = true;
}

void TerminalPictures::Frame(const console::Screen& screen) {
  Flush();
  if (Writing() || layout_.factor == 0) return;
  source_ = picture::ComposeIndexed(screen);
  // An enlargement is made by the encoders as they go; a reduction here.
  picture::IndexedPicture* now = &source_;
  if (layout_.factor < 0) {
    picture::ResizeIndexed(source_, layout_.factor, picture_);
    now = &picture_;
  }
  const ScaledFrame frame{*now, whole_ ? nullptr : &shown_, std::max(layout_.factor, 1)};
  const PictureBox changed = ChangedBox(frame);
  if (changed.Empty()) return;
  out_.clear();
  sent_ = 0;
  if (whole_) {
    out_ += kHideCursor;
    out_ += kClear;
  }
  whole_ = false;
  if (protocol_ == PictureProtocol::kSixel) {
    // The changed rows, from the start of their cell row.
    int first = changed.top * frame.scale;
    first -= first % layout_.cell_height;
    out_ += MoveTo(layout_.row + first / layout_.cell_height, layout_.column);
    out_ += EncodeSixel(frame, first, changed.bottom * frame.scale);
  } else {
    // An edit goes to the image wherever it is; a new one is placed at the cursor.
    if (frame.before == nullptr) out_ += MoveTo(layout_.row, layout_.column);
    out_ += EncodeKitty(frame, kKittyImageId);
    kitty_edit_ = frame.before != nullptr;
  }
  picture_bytes_ = true;
  std::swap(shown_, *now);
  Flush();
}

void TerminalPictures::Flush() {
  while (Writing()) {
    const ssize_t wrote = write(fd_, out_.data() + sent_, out_.size() - sent_);
    if (wrote > 0) {
      sent_ += static_cast<std::size_t>(wrote);
    } else if (wrote < 0 && errno == EINTR) {
      continue;
    } else {
      // Full (EAGAIN), or gone: what is left waits, or is cut short at the end.
      return;
    }
  }
}

void TerminalPictures::Send(std::string_view bytes) {
  out_ = bytes;
  sent_ = 0;
  picture_bytes_ = false;
  Flush();
}

std::string TerminalPictures::Leave() const {
  std::string out;
  if (Writing() && picture_bytes_) {
    // A string cut short is ended; the kitty protocol also awaits the transmission's end.
    out += kStringTerminator;
    if (protocol_ == PictureProtocol::kKitty) {
      out += "\x1b_G" + KittyLaterChunkKeys(kitty_edit_, kKittyImageId) + "m=0;\x1b\\";
    }
  }
  if (protocol_ == PictureProtocol::kKitty) out += DeleteKittyImage(kKittyImageId);
  out += kClear;
  out += "\x1b[?25h";
  return out;
}

}  // namespace hosts
