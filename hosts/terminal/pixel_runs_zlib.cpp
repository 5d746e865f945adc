#include "hosts/terminal/pixel_runs_zlib.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <functional>
#include <queue>
#include <vector>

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

// Each length's symbol, less 257, from 3 to 258.
constexpr auto kLengthSymbols = [] {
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

int DistanceSymbol(int distance) {
  return kDistanceSymbols[static_cast<std::size_t>(distance <= 256 ? distance - 1
                                                                   : 256 + ((distance - 1) >> 7))];
}

// The lengths of a Huffman code for symbols of `counts`, none longer than `limit`: where the
// tree is too deep, the counts are halved (none to zero) and it is made again.
std::vector<int> CodeLengths(std::vector<std::uint64_t> counts, int limit) {
  const int symbols = static_cast<int>(counts.size());
  std::vector<int> lengths(counts.size(), 0);
  // Two symbols at least, used or not, so that the code is whole, as inflating wants it.
  auto used = std::count_if(counts.begin(), counts.end(), [](std::uint64_t c) { return c > 0; });
  for (std::uint64_t& count : counts) {
    if (used >= 2) break;
    if (count == 0) {
      count = 1;
      ++used;
    }
  }
  for (;;) {
    using Node = std::pair<std::uint64_t, int>;
    std::priority_queue<Node, std::vector<Node>, std::greater<>> queue;
    std::vector<int> parent(2 * counts.size(), -1);
    for (int symbol = 0; symbol < symbols; ++symbol) {
      if (counts[symbol] > 0) queue.push({counts[symbol], symbol});
    }
    int next = symbols;
    while (queue.size() > 1) {
      const Node first = queue.top();
      queue.pop();
      const Node second = queue.top();
      queue.pop();
      parent[first.second] = parent[second.second] = next;
      queue.push({first.first + second.first, next++});
    }
    int deepest = 0;
    for (int symbol = 0; symbol < symbols; ++symbol) {
      int depth = 0;
      for (int node = symbol; parent[node] >= 0; node = parent[node]) ++depth;
      lengths[symbol] = depth;
      deepest = std::max(deepest, depth);
    }
    if (deepest <= limit) return lengths;
    for (std::uint64_t& count : counts) count = count > 0 ? count / 2 + 1 : 0;
  }
}

// The codes of a canonical Huffman code of `lengths`, as deflate defines it, reversed to be put.
std::vector<Code> Codes(const std::vector<int>& lengths) {
  std::array<std::uint32_t, 16> of_length{};
  for (const int length : lengths) ++of_length[static_cast<std::size_t>(length)];
  of_length[0] = 0;
  std::array<std::uint32_t, 16> next{};
  for (std::size_t length = 1; length < next.size(); ++length) {
    next[length] = (next[length - 1] + of_length[length - 1]) << 1;
  }
  std::vector<Code> codes(lengths.size());
  for (std::size_t symbol = 0; symbol < lengths.size(); ++symbol) {
    const int length = lengths[symbol];
    if (length > 0) {
      codes[symbol] = {Reversed(next[static_cast<std::size_t>(length)]++, length), length};
    }
  }
  return codes;
}

}  // namespace

PixelRunsZlib::PixelRunsZlib(std::string& out) : out_(out), at_(out.size()) {
  out_.resize(at_ + 4096);
  tokens_.reserve(1 << 16);
  // The header of the fastest level; the one block, its codes made for it, comes at the end.
  out_[at_++] = '\x78';
  out_[at_++] = '\x01';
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
  const int far = DistanceSymbol(distance);
  position_ += length;
  while (length > 0) {
    // Never leave fewer than the three bytes a copy needs.
    int part = length > kLongestCopy ? kLongestCopy : length;
    if (length - part > 0 && length - part < 3) part -= 3;
    tokens_.push_back(kCopy | static_cast<std::uint32_t>(part) << 16 |
                      static_cast<std::uint32_t>(distance - 1));
    ++symbol_counts_[257 + kLengthSymbols[static_cast<std::size_t>(part)]];
    ++distance_counts_[static_cast<std::size_t>(far)];
    length -= part;
  }
}

void PixelRunsZlib::Literal(std::uint32_t byte) {
  tokens_.push_back(byte);
  ++symbol_counts_[byte];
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
    for (int shift = 0; shift < 32; shift += 8) Literal(pixel >> shift & 0xFF);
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
  ++symbol_counts_[kEndOfBlock];
  const std::vector<int> symbol_lengths =
      CodeLengths(std::vector<std::uint64_t>(symbol_counts_.begin(), symbol_counts_.end()), 15);
  const std::vector<int> distance_lengths =
      CodeLengths(std::vector<std::uint64_t>(distance_counts_.begin(), distance_counts_.end()), 15);
  int symbols = static_cast<int>(symbol_lengths.size());
  while (symbol_lengths[static_cast<std::size_t>(symbols - 1)] == 0) --symbols;
  int distances = static_cast<int>(distance_lengths.size());
  while (distance_lengths[static_cast<std::size_t>(distances - 1)] == 0) --distances;

  // Both codes' lengths in a row, zeros and repeats counted: 16 repeats the last length 3 to 6
  // times, 17 and 18 give 3 to 10 and 11 to 138 zeros.
  std::vector<int> lengths(symbol_lengths.begin(), symbol_lengths.begin() + symbols);
  lengths.insert(lengths.end(), distance_lengths.begin(), distance_lengths.begin() + distances);
  struct Told {
    int symbol, extra, extra_bits;
  };
  std::vector<Told> told;
  std::vector<std::uint64_t> told_counts(19, 0);
  const auto tell = [&](int symbol, int extra, int extra_bits) {
    told.push_back({symbol, extra, extra_bits});
    ++told_counts[static_cast<std::size_t>(symbol)];
  };
  for (std::size_t i = 0; i < lengths.size();) {
    int same = 1;
    while (i + same < lengths.size() && lengths[i + same] == lengths[i]) ++same;
    const int length = lengths[i];
    if (length == 0 && same >= 11) {
      same = std::min(same, 138);
      tell(18, same - 11, 7);
    } else if (length == 0 && same >= 3) {
      tell(17, same - 3, 3);
    } else if (length != 0 && same >= 4) {
      same = std::min(same, 7);
      tell(length, 0, 0);
      tell(16, same - 4, 2);
    } else {
      same = 1;
      tell(length, 0, 0);
    }
    i += static_cast<std::size_t>(same);
  }
  const std::vector<int> told_lengths = CodeLengths(told_counts, 7);
  const std::vector<Code> told_codes = Codes(told_lengths);
  static constexpr std::array<int, 19> kOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                 11, 4,  12, 3, 13, 2, 14, 1, 15};
  int sent_lengths = 19;
  while (sent_lengths > 4 &&
         told_lengths[static_cast<std::size_t>(kOrder[sent_lengths - 1])] == 0) {
    --sent_lengths;
  }

  // The last block, of codes of its own.
  Put(0b101, 3);
  Put(static_cast<std::uint32_t>(symbols - 257), 5);
  Put(static_cast<std::uint32_t>(distances - 1), 5);
  Put(static_cast<std::uint32_t>(sent_lengths - 4), 4);
  for (int i = 0; i < sent_lengths; ++i) {
    Put(static_cast<std::uint32_t>(told_lengths[static_cast<std::size_t>(kOrder[i])]), 3);
  }
  for (const Told& t : told) {
    const Code& code = told_codes[static_cast<std::size_t>(t.symbol)];
    Put(code.bits | std::uint64_t(static_cast<std::uint32_t>(t.extra)) << code.count,
        code.count + t.extra_bits);
  }
  const std::vector<Code> symbol_codes = Codes(symbol_lengths);
  const std::vector<Code> distance_codes = Codes(distance_lengths);
  for (const std::uint32_t token : tokens_) {
    if ((token & kCopy) == 0) {
      const Code& code = symbol_codes[token];
      Put(code.bits, code.count);
      continue;
    }
    const int length = static_cast<int>(token >> 16 & 0x1FF);
    const int distance = static_cast<int>(token & 0xFFFF) + 1;
    const int length_symbol = kLengthSymbols[static_cast<std::size_t>(length)];
    const Code& length_code = symbol_codes[static_cast<std::size_t>(257 + length_symbol)];
    Put(length_code.bits |
            std::uint64_t(static_cast<std::uint32_t>(length - kLengthBase[length_symbol]))
                << length_code.count,
        length_code.count + kLengthExtra[length_symbol]);
    const int distance_symbol = DistanceSymbol(distance);
    const Code& distance_code = distance_codes[static_cast<std::size_t>(distance_symbol)];
    Put(distance_code.bits |
            std::uint64_t(static_cast<std::uint32_t>(distance - kDistanceBase[distance_symbol]))
                << distance_code.count,
        distance_code.count + kDistanceExtra[distance_symbol]);
  }
  const Code& end = symbol_codes[kEndOfBlock];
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
