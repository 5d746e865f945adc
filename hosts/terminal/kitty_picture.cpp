#include "hosts/terminal/kitty_picture.h"

#include <array>
#include <cstdint>
#include <vector>

#include "console/screen.h"
#include "hosts/terminal/pixel_runs_zlib.h"

namespace hosts {

namespace {

// A pixel as it is sent: a colour's index, or kTransparent, which leaves the image as it was.
constexpr std::uint8_t kTransparent = 16;

// Each code's pixel: a colour as the bytes red, green, blue and an opaque alpha, the first
// lowest; transparent as 0.
constexpr std::array<std::uint32_t, 17> kPixels = [] {
  std::array<std::uint32_t, 17> pixels{};
  for (std::size_t i = 0; i < console::kPalette.size(); ++i) {
    const console::Rgb6 colour = console::kPalette[i];
    pixels[i] = std::uint32_t{console::EightBitLevel(colour.red)} |
                std::uint32_t{console::EightBitLevel(colour.green)} << 8 |
                std::uint32_t{console::EightBitLevel(colour.blue)} << 16 | 0xFF000000u;
  }
  return pixels;
}();

// Runs are found among the codes: two codes are the same pixel only if they are the same code.
constexpr bool kPixelsDistinct = [] {
  for (std::size_t i = 0; i < kPixels.size(); ++i) {
    for (std::size_t j = i + 1; j < kPixels.size(); ++j) {
      if (kPixels[i] == kPixels[j]) return false;
    }
  }
  return true;
}();
static_assert(kPixelsDistinct);

constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

void AppendBase64(std::string& out, const unsigned char* bytes, std::size_t size) {
  const std::size_t at = out.size();
  out.resize(at + (size + 2) / 3 * 4);
  char* to = out.data() + at;
  std::size_t i = 0;
  for (; i + 2 < size; i += 3) {
    const std::uint32_t word =
        std::uint32_t{bytes[i]} << 16 | std::uint32_t{bytes[i + 1]} << 8 | bytes[i + 2];
    to[0] = kDigits[word >> 18 & 63];
    to[1] = kDigits[word >> 12 & 63];
    to[2] = kDigits[word >> 6 & 63];
    to[3] = kDigits[word & 63];
    to += 4;
  }
  if (i < size) {
    const bool two = i + 1 < size;
    const std::uint32_t word =
        std::uint32_t{bytes[i]} << 16 | (two ? std::uint32_t{bytes[i + 1]} << 8 : 0);
    to[0] = kDigits[word >> 18 & 63];
    to[1] = kDigits[word >> 12 & 63];
    to[2] = two ? kDigits[word >> 6 & 63] : '=';
    to[3] = '=';
  }
}

// The pixels of `box` row by row, each enlarged row sent once and repeated.
std::string Compressed(const ScaledFrame& frame, const PictureBox& box) {
  std::string packed;
  PixelRunsZlib zlib(packed, static_cast<std::size_t>(box.right - box.left) *
                                 static_cast<std::size_t>(box.bottom - box.top));
  const int scale = frame.scale;
  const int width = box.right - box.left;
  const int row_bytes = 4 * width * scale;
  const bool repeat = PixelRunsZlib::Reaches(row_bytes);
  // The row's codes as sent, and the one above it.
  std::vector<std::uint8_t> line(static_cast<std::size_t>(width));
  std::vector<std::uint8_t> above = line;
  bool has_above = false;
  for (int y = box.top; y < box.bottom; ++y) {
    const std::uint8_t* now = frame.Row(y) + box.left;
    std::uint8_t* codes = line.data();
    if (frame.before != nullptr) {
      const std::uint8_t* before = frame.RowBefore(y) + box.left;
      // An unchanged pixel may be sent transparent or in its colour: whichever goes on with
      // the run before it, so that a wiped screen is long runs of black, not black and holes.
      std::uint8_t run = kTransparent;
      for (int x = 0; x < width; ++x) {
        const std::uint8_t colour = now[x] & 15;
        if (before[x] != now[x]) {
          run = colour;
        } else if (run != colour) {
          run = kTransparent;
        }
        codes[x] = run;
      }
    } else {
      for (int x = 0; x < width; ++x) codes[x] = now[x] & 15;
    }
    const std::uint8_t* up = above.data();
    if (SameBytes(codes + 1, codes, width - 1) == width - 1) {
      // One run, repeated rows and all: cheaper as the run going on than as copies of a row.
      zlib.Pixels(kPixels[codes[0]], width * scale * scale);
      zlib.EndRow(row_bytes * scale, 0);
      std::swap(line, above);
      has_above = repeat;
      continue;
    }
    for (int sent = 0; sent < (repeat ? 1 : scale); ++sent) {
      for (int x = 0; x < width;) {
        const int rest = width - x;
        const int same = 1 + SameBytes(codes + x + 1, codes + x, rest - 1);
        const int common = has_above ? SameBytes(up + x, codes + x, rest) : 0;
        // A run is the cheaper copy, four bytes back rather than a row.
        if (common > same) {
          // Several runs at once, counted one by one.
          zlib.CopyBack(common * scale, row_bytes);
          for (const int end = x + common; x < end;) {
            const int length = 1 + SameBytes(codes + x + 1, codes + x, end - x - 1);
            zlib.Copied(kPixels[codes[x]], length * scale);
            x += length;
          }
        } else {
          zlib.Pixels(kPixels[codes[x]], same * scale);
          x += same;
        }
      }
      zlib.EndRow(row_bytes, repeat ? scale - 1 : 0);
    }
    std::swap(line, above);
    has_above = repeat;
  }
  zlib.Finish();
  return packed;
}

}  // namespace

std::string Base64(std::string_view bytes) {
  std::string out;
  AppendBase64(out, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  return out;
}

std::string EncodeKitty(const ScaledFrame& frame, int image_id) {
  const PictureBox box = ChangedBox(frame);
  if (box.Empty()) return {};
  const std::string packed = Compressed(frame, box);
  const int scale = frame.scale;
  const std::string size = ",s=" + std::to_string((box.right - box.left) * scale) +
                           ",v=" + std::to_string((box.bottom - box.top) * scale);
  const std::string id = std::to_string(image_id);
  // q=2: the terminal answers nothing. A new image stays where the cursor is (C=1); an edit of
  // its first frame (r=1) blends the pixels onto it, the transparent ones leaving it as it was.
  std::string out = frame.before == nullptr ? "\x1b_Ga=T,f=32,o=z,q=2,C=1,i=" + id + size
                                            : "\x1b_Ga=f,f=32,o=z,q=2,r=1,i=" + id +
                                                  ",x=" + std::to_string(box.left * scale) +
                                                  ",y=" + std::to_string(box.top * scale) + size;
  // Whole groups of three bytes to a chunk, so that each chunk is base64 of its own.
  constexpr std::size_t kChunkBytes = kKittyChunk / 4 * 3;
  const std::string later = KittyLaterChunkKeys(frame.before != nullptr, image_id);
  const auto* bytes = reinterpret_cast<const unsigned char*>(packed.data());
  out.reserve(out.size() + packed.size() / 3 * 4 +
              packed.size() / kChunkBytes * (later.size() + 8) + 32);
  for (std::size_t at = 0; at < packed.size(); at += kChunkBytes) {
    const bool last = at + kChunkBytes >= packed.size();
    if (at > 0) out += "\x1b_G" + later;
    out += at > 0 ? (last ? "m=0;" : "m=1;") : (last ? ",m=0;" : ",m=1;");
    AppendBase64(out, bytes + at, last ? packed.size() - at : kChunkBytes);
    out += "\x1b\\";
  }
  return out;
}

std::string KittyLaterChunkKeys(bool edit, int image_id) {
  // A new image's later chunks say nothing but whether more follow; an edit's name it again, or
  // the terminal takes them for a new image.
  return edit ? "a=f,q=2,r=1,i=" + std::to_string(image_id) + ',' : "";
}

std::string DeleteKittyImage(int image_id) {
  return "\x1b_Ga=d,d=I,q=2,i=" + std::to_string(image_id) + "\x1b\\";
}

}  // namespace hosts
