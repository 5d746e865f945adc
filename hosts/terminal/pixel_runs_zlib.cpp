#include "hosts/terminal/pixel_runs_zlib.h"

#include <zlib.h>

#include <array>

namespace hosts {

namespace {

constexpr std::uint32_t kAdlerBase = 65521;
constexpr int kLongestCopy = 258;

// A code as it is put into the stream: its bits in the order they are written, the first lowest.
struct Code {
  std::uint32_t bits = 0;
  int count = 0;
};

// Deflate sends Huffman codes from their highest bit down.
constexpr std::uint32_t Reversed(std::uint32_t code, int count) {
  std::uint32_t out = 0;
  for (int i = 0; i < count; ++i) out |= (code >> i & 1) << (count - 1 - i);
  return out;
}

// The fixed code of literal or length symbol `symbol`.
constexpr Code FixedSymbol(int symbol) {
  const auto s = static_cast<std::uint32_t>(symbol);
  if (symbol < 144) return {Reversed(0x30 + s, 8), 8};
  if (symbol < 256) return {Reversed(0x190 + s - 144, 9), 9};
  if (symbol < 280) return {Reversed(s - 256, 7), 7};
  return {Reversed(0xC0 + s - 280, 8), 8};
}

constexpr std::array<int, 29> kLengthBase = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                             15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                             67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<int, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                              2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<int, 30> kDistanceBase = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<int, 30> kDistanceExtra = {0, 0, 0,  0,  1,  1,  2,  2,  3,  3,
                                                4, 4, 5,  5,  6,  6,  7,  7,  8,  8,
                                                9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Each length from 3 to 258 as its symbol's code followed by its extra bits.
constexpr auto kLengthCodes = [] {
  std::array<Code, kLongestCopy + 1> codes{};
  for (int symbol = 0; symbol < 29; ++symbol) {
    const int end = symbol + 1 < 29 ? kLengthBase[symbol + 1] : kLongestCopy + 1;
    for (int length = kLengthBase[symbol]; length < end; ++length) {
      const Code code = FixedSymbol(257 + symbol);
      codes[length] = {code.bits | static_cast<std::uint32_t>(length - kLengthBase[symbol])
                                       << code.count,
                       code.count + kLengthExtra[symbol]};
    }
  }
  return codes;
}();

constexpr auto kLiteralCodes = [] {
  std::array<Code, 256> codes{};
  for (int literal = 0; literal < 256; ++literal) codes[literal] = FixedSymbol(literal);
  return codes;
}();

// A distance's symbol: the first 256 distances looked up one by one, the rest by 128s, which
// is how finely the symbols beyond them are set.
constexpr auto kDistanceSymbols = [] {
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

constexpr auto kDistanceCodes = [] {
  std::array<std::uint32_t, 30> codes{};
  for (std::uint32_t symbol = 0; symbol < codes.size(); ++symbol)
    codes[symbol] = Reversed(symbol, 5);
  return codes;
}();

// A distance as its five-bit code followed by its extra bits.
Code DistanceCode(int distance) {
  const int symbol = kDistanceSymbols[static_cast<std::size_t>(
      distance <= 256 ? distance - 1 : 256 + ((distance - 1) >> 7))];
  return {kDistanceCodes[static_cast<std::size_t>(symbol)] |
              static_cast<std::uint32_t>(distance - kDistanceBase[symbol]) << 5,
          5 + kDistanceExtra[symbol]};
}

}  // namespace

PixelRunsZlib::PixelRunsZlib(std::string& out) : out_(out), at_(out.size()) {
  out_.resize(at_ + 4096);
  // The header of the fastest level; then one final block of fixed codes.
  out_[at_++] = '\x78';
  out_[at_++] = '\x01';
  Put(0b011, 3);
}

void PixelRunsZlib::Put(std::uint64_t bits, int count) {
  pending_ |= bits << pending_count_;
  pending_count_ += count;
  if (pending_count_ >= 32) {
    if (out_.size() - at_ < 8) out_.resize(out_.size() * 2);
    char* to = out_.data() + at_;
    to[0] = static_cast<char>(pending_);
    to[1] = static_cast<char>(pending_ >> 8);
    to[2] = static_cast<char>(pending_ >> 16);
    to[3] = static_cast<char>(pending_ >> 24);
    at_ += 4;
    pending_ >>= 32;
    pending_count_ -= 32;
  }
}

void PixelRunsZlib::Copy(int length, int distance) {
  const Code far = DistanceCode(distance);
  position_ += length;
  while (length > 0) {
    // Never leave fewer than the three bytes a copy needs.
    int part = length > kLongestCopy ? kLongestCopy : length;
    if (length - part > 0 && length - part < 3) part -= 3;
    const Code& code = kLengthCodes[static_cast<std::size_t>(part)];
    Put(code.bits | std::uint64_t{far.bits} << code.count, code.count + far.count);
    length -= part;
  }
}

void PixelRunsZlib::Pixels(std::uint32_t pixel, int count) {
  if (count <= 0) return;
  const Seen& seen = seen_[Slot(pixel)];
  if (position_ > 0 && pixel == last_) {
    // The run before goes on: all of it a copy of the pixel before.
    Copy(4 * count, 4);
    Copied(pixel, count);
    return;
  }
  if (seen.at >= 0 && seen.pixel == pixel && position_ - seen.at <= kWindow) {
    Copy(4, static_cast<int>(position_ - seen.at));
  } else {
    // Two bytes to a put, 18 bits at most.
    for (int shift = 0; shift < 32; shift += 16) {
      const Code& low = kLiteralCodes[pixel >> shift & 0xFF];
      const Code& high = kLiteralCodes[pixel >> (shift + 8) & 0xFF];
      Put(low.bits | std::uint64_t{high.bits} << low.count, low.count + high.count);
    }
    position_ += 4;
  }
  // The rest a copy of the pixel before, four bytes back: a multiple of four, never 1 or 2.
  if (count > 1) Copy(4 * (count - 1), 4);
  Saw(pixel, position_ - 4);
  Copied(pixel, count);
}

void PixelRunsZlib::CopyBack(int count, int distance) { Copy(4 * count, distance); }

void PixelRunsZlib::Copied(std::uint32_t pixel, int count) {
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

void PixelRunsZlib::EndRow(int row_bytes, int copies) {
  const auto row_adler =
      static_cast<uLong>(row_sum_of_sums_ % kAdlerBase << 16 | row_sum_ % kAdlerBase);
  for (int copy = 0; copy <= copies; ++copy) {
    adler_ = static_cast<std::uint32_t>(adler32_combine(adler_, row_adler, row_bytes));
  }
  if (copies > 0) Copy(row_bytes * copies, row_bytes);
  row_sum_ = 1;
  row_sum_of_sums_ = 0;
}

void PixelRunsZlib::Finish() {
  const Code end = FixedSymbol(256);
  Put(end.bits, end.count);
  out_.resize(at_);
  while (pending_count_ > 0) {
    out_ += static_cast<char>(pending_);
    pending_ >>= 8;
    pending_count_ -= 8;
  }
  pending_ = 0;
  pending_count_ = 0;
  for (int shift = 24; shift >= 0; shift -= 8) out_ += static_cast<char>(adler_ >> shift);
}

}  // namespace hosts
