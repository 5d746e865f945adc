// A zlib stream written straight from runs of 4-byte pixels, for pictures whose rows are long
// runs of a few colours: a run is a pixel and a copy of it, a stretch like the row above a copy
// of that, each repeated row one copy of the row before, all in a single deflate block whose
// Huffman codes are made for it. Its cost grows with the runs, not the pixels, where a general
// compressor would look at every byte.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace hosts {

// Deflate's tables of lengths and distances.
namespace deflate {

inline constexpr int kLongestCopy = 258;

inline constexpr std::array<int, 29> kLengthBase = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                                    15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                                    67, 83, 99, 115, 131, 163, 195, 227, 258};
inline constexpr std::array<int, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                     2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
inline constexpr std::array<int, 30> kDistanceBase = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
inline constexpr std::array<int, 30> kDistanceExtra = {0, 0, 0,  0,  1,  1,  2,  2,  3,  3,
                                                       4, 4, 5,  5,  6,  6,  7,  7,  8,  8,
                                                       9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Each length's symbol, less 257, from 3 to 258.
inline constexpr auto kLengthSymbols = [] {
  std::array<std::uint8_t, kLongestCopy + 1> symbols{};
  for (int symbol = 0; symbol < 29; ++symbol) {
    const int end = symbol + 1 < 29 ? kLengthBase[symbol + 1] : kLongestCopy + 1;
    for (int length = kLengthBase[symbol]; length < end; ++length) {
      symbols[static_cast<std::size_t>(length)] = static_cast<std::uint8_t>(symbol);
    }
  }
  return symbols;
}();

// A distance's symbol: the first 256 distances looked up one by one, the rest by 128s, which
// is how finely the symbols beyond them are set.
inline constexpr auto kDistanceSymbols = [] {
  std::array<std::uint8_t, 512> symbols{};
  for (int symbol = 0; symbol < 30; ++symbol) {
    const int end = symbol + 1 < 30 ? kDistanceBase[symbol + 1] : 32769;
    for (int distance = kDistanceBase[symbol]; distance < end; ++distance) {
      const int slot = distance <= 256 ? distance - 1 : 256 + ((distance - 1) >> 7);
      symbols[static_cast<std::size_t>(slot)] = static_cast<std::uint8_t>(symbol);
    }
  }
  return symbols;
}();

inline int DistanceSymbol(int distance) {
  return kDistanceSymbols[static_cast<std::size_t>(distance <= 256 ? distance - 1
                                                                   : 256 + ((distance - 1) >> 7))];
}

}  // namespace deflate

class PixelRunsZlib {
 public:
  // Appends the stream to `out`; room is made at once for about `pixels` runs.
  explicit PixelRunsZlib(std::string& out, std::size_t pixels = 0);

  // `count` pixels of the bytes `pixel` (in memory order, the first byte lowest).
  void Pixels(std::uint32_t pixel, int count);
  // `count` pixels the same as those `distance` bytes back; each run of them is then counted in
  // the checksum with Copied.
  void CopyBack(int count, int distance);
  void Copied(std::uint32_t pixel, int count);
  // Ends a row of `row_bytes` bytes that is then repeated `copies` times.
  void EndRow(int row_bytes, int copies);
  // Whether a copy reaches back `distance` bytes.
  static bool Reaches(int distance) { return distance <= kWindow; }

  // Ends the stream with its checksum.
  void Finish();

 private:
  static constexpr int kWindow = 32768;
  // At most 56 bits.
  void Put(std::uint64_t bits, int count);
  void Copy(int length, int distance);
  void Literal(std::uint32_t byte) {
    Token(byte);
    ++symbol_counts_[byte];
  }
  void Token(std::uint32_t token) {
    if (token_count_ == token_room_) [[unlikely]]
      GrowTokens();
    tokens_[token_count_++] = token;
  }
  void GrowTokens();

  // What the block holds, coded at the end with codes made from how often each symbol came:
  // a byte, or a copy (kCopy, its length from kLengthShift, its distance's symbol from
  // kDistanceSymbolShift and the distance less one below).
  static constexpr std::uint32_t kCopy = 1u << 31;
  static constexpr int kLengthShift = 20;
  static constexpr int kDistanceSymbolShift = 15;
  // A run going on: a copy four bytes back, of at most one token's length after its first pixel.
  static constexpr std::uint32_t kRunSymbol = deflate::kDistanceSymbols[3];
  static constexpr std::uint32_t kRunGoesOn = kRunSymbol << kDistanceSymbolShift | 3;
  static constexpr int kLongestRest = deflate::kLongestCopy / 4 + 1;
  static constexpr std::size_t kEndOfBlock = 256;
  // Left unset until written: a frame holds a few hundred thousand.
  std::size_t token_room_;
  std::unique_ptr<std::uint32_t[]> tokens_;
  std::size_t token_count_ = 0;
  std::array<std::uint64_t, 286> symbol_counts_{};
  std::array<std::uint64_t, 30> distance_counts_{};

  std::string& out_;
  // The block's bytes, made at its end with room for all of them.
  std::unique_ptr<char[]> bytes_;
  std::size_t at_ = 0;
  std::uint64_t pending_ = 0;
  int pending_count_ = 0;
  std::uint32_t adler_ = 1;
  // The checksum's two sums over the row so far, reduced at its end.
  std::uint64_t row_sum_ = 1;
  std::uint64_t row_sum_of_sums_ = 0;
  // Where a few pixels were last put, in bytes from the start, so that another is a short copy.
  std::int64_t position_ = 0;
  std::uint32_t last_ = 0;  // the last pixel put
  struct Seen {
    std::uint32_t pixel = 0;
    std::int64_t at = -1;
  };
  std::array<Seen, 64> seen_{};
  void Saw(std::uint32_t pixel, std::int64_t at) { seen_[Slot(pixel)] = {pixel, at}; }
  static std::size_t Slot(std::uint32_t pixel) { return (pixel * 0x9E3779B1u) >> 26; }
};

// Called for every run: inline.

inline void PixelRunsZlib::Copy(int length, int distance) {
  const auto far = static_cast<std::uint32_t>(deflate::DistanceSymbol(distance));
  position_ += length;
  const std::uint32_t at = far << kDistanceSymbolShift | static_cast<std::uint32_t>(distance - 1);
  if (length <= deflate::kLongestCopy) [[likely]] {
    Token(kCopy | static_cast<std::uint32_t>(length) << kLengthShift | at);
    ++symbol_counts_[257 + deflate::kLengthSymbols[static_cast<std::size_t>(length)]];
    ++distance_counts_[far];
    return;
  }
  while (length > 0) {
    // Never leave fewer than the three bytes a copy needs.
    int part = length > deflate::kLongestCopy ? deflate::kLongestCopy : length;
    if (length - part > 0 && length - part < 3) part -= 3;
    Token(kCopy | static_cast<std::uint32_t>(part) << kLengthShift | at);
    ++symbol_counts_[257 + deflate::kLengthSymbols[static_cast<std::size_t>(part)]];
    ++distance_counts_[far];
    length -= part;
  }
}

inline void PixelRunsZlib::Pixels(std::uint32_t pixel, int count) {
  if (count <= 0) return;
  if (position_ > 0 && pixel == last_) {
    // The run before goes on: all of it a copy of the pixel before.
    Copy(4 * count, 4);
    Copied(pixel, count);
    return;
  }
  const Seen& seen = seen_[Slot(pixel)];
  if (seen.at >= 0 && seen.pixel == pixel && position_ - seen.at <= kWindow) {
    Copy(4, static_cast<int>(position_ - seen.at));
  } else {
    for (int shift = 0; shift < 32; shift += 8) Literal(pixel >> shift & 0xFF);
    position_ += 4;
  }
  // The rest a copy of the pixel before, four bytes back: a multiple of four, never 1 or 2.
  if (count <= kLongestRest) [[likely]] {
    // Written whether there is a rest or not, and kept only where there is one: which it is
    // changes from run to run as often as not, beyond guessing.
    const int rest = 4 * (count - 1);
    const int more = rest > 0 ? 1 : 0;
    if (token_count_ == token_room_) [[unlikely]]
      GrowTokens();
    tokens_[token_count_] = kCopy | static_cast<std::uint32_t>(rest) << kLengthShift | kRunGoesOn;
    token_count_ += static_cast<std::size_t>(more);
    symbol_counts_[257 + deflate::kLengthSymbols[static_cast<std::size_t>(rest)]] += more;
    distance_counts_[kRunSymbol] += more;
    position_ += rest;
  } else {
    Copy(4 * (count - 1), 4);
  }
  Saw(pixel, position_ - 4);
  Copied(pixel, count);
}

inline void PixelRunsZlib::CopyBack(int count, int distance) { Copy(4 * count, distance); }

inline void PixelRunsZlib::Copied(std::uint32_t pixel, int count) {
  last_ = pixel;
  // The checksum of `count` pixels at once: each adds the bytes' sum to the first sum, and to
  // the second four times the first sum before it and the bytes weighted 4, 3, 2, 1. A row's
  // sums stay far below 2^64 unreduced.
  const std::uint64_t n = static_cast<std::uint64_t>(count);
  const std::uint64_t a = pixel & 0xFF, b = pixel >> 8 & 0xFF, c = pixel >> 16 & 0xFF,
                      d = pixel >> 24;
  const std::uint64_t sum = a + b + c + d;
  row_sum_of_sums_ += 4 * n * row_sum_ + 2 * sum * n * (n - 1) + n * (4 * a + 3 * b + 2 * c + d);
  row_sum_ += n * sum;
}

}  // namespace hosts
