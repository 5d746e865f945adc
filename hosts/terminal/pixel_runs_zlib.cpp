#include "hosts/terminal/pixel_runs_zlib.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <functional>
#include <queue>
#include <vector>

namespace hosts {

using namespace deflate;

namespace {

constexpr std::uint32_t kAdlerBase = 65521;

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

PixelRunsZlib::PixelRunsZlib(std::string& out, std::size_t pixels)
    : token_room_(std::max<std::size_t>(pixels, 4096)),
      tokens_(std::make_unique_for_overwrite<std::uint32_t[]>(token_room_)),
      out_(out) {
  // The header of the fastest level; the one block, its codes made for it, comes at the end.
  out_ += "\x78\x01";
}

inline void PixelRunsZlib::Put(std::uint64_t bits, int count) {
  // Eight bytes written at once, as many of them kept as are whole; fewer than eight bits stay.
  pending_ |= bits << pending_count_;
  pending_count_ += count;
  char* to = bytes_.get() + at_;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(to, &pending_, 8);
  } else {
    for (int i = 0; i < 8; ++i) to[i] = static_cast<char>(pending_ >> (8 * i));
  }
  const int whole = pending_count_ & ~7;
  at_ += static_cast<std::size_t>(whole >> 3);
  pending_ >>= whole;  // below 64: at most 56 bits come at a time
  pending_count_ -= whole;
}

void PixelRunsZlib::GrowTokens() {
  auto more = std::make_unique_for_overwrite<std::uint32_t[]>(token_room_ * 2);
  std::memcpy(more.get(), tokens_.get(), token_room_ * sizeof(std::uint32_t));
  tokens_ = std::move(more);
  token_room_ *= 2;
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
  // Room for the codes' lengths, and the longest each token can be, six bytes; unset until
  // written.
  bytes_ = std::make_unique_for_overwrite<char[]>(token_count_ * 6 + 1024);
  at_ = 0;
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
  // Each length's code with its extra bits, and each distance symbol's, looked up once a copy.
  std::array<Code, kLongestCopy + 1> length_codes{};
  for (int length = 3; length <= kLongestCopy; ++length) {
    const int symbol = kLengthSymbols[static_cast<std::size_t>(length)];
    const Code& code = symbol_codes[static_cast<std::size_t>(257 + symbol)];
    length_codes[static_cast<std::size_t>(length)] = {
        code.bits | static_cast<std::uint32_t>(length - kLengthBase[symbol]) << code.count,
        code.count + kLengthExtra[symbol]};
  }
  std::array<Code, 30> far_codes{};
  std::array<std::uint32_t, 30> far_bases{};
  for (std::size_t symbol = 0; symbol < distance_codes.size(); ++symbol) {
    far_codes[symbol] = {distance_codes[symbol].bits,
                         distance_codes[symbol].count + kDistanceExtra[symbol]};
    far_bases[symbol] = static_cast<std::uint32_t>(kDistanceBase[symbol] - 1);
  }
  // The tokens coded with the bits kept in registers.
  std::uint64_t pending = pending_;
  int pending_count = pending_count_;
  char* to = bytes_.get() + at_;
  const auto put = [&](std::uint64_t bits, int count) {
    pending |= bits << pending_count;
    pending_count += count;
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(to, &pending, 8);
    } else {
      for (int i = 0; i < 8; ++i) to[i] = static_cast<char>(pending >> (8 * i));
    }
    const int whole = pending_count & ~7;
    to += whole >> 3;
    pending >>= whole;  // below 64: at most 56 bits come at a time
    pending_count -= whole;
  };
  for (std::size_t i = 0; i < token_count_; ++i) {
    const std::uint32_t token = tokens_[i];
    if ((token & kCopy) == 0) {
      const Code& code = symbol_codes[token];
      put(code.bits, code.count);
      continue;
    }
    const Code& length_code = length_codes[token >> kLengthShift & 0x1FF];
    const std::uint32_t far = token >> kDistanceSymbolShift & 31;
    const Code& far_code = far_codes[far];
    // Both in one: at most 20 bits for the length, 28 for the distance.
    const std::uint64_t distance_bits =
        far_code.bits | std::uint64_t{(token & 0x7FFF) - far_bases[far]}
                            << distance_codes[far].count;
    put(length_code.bits | distance_bits << length_code.count, length_code.count + far_code.count);
  }
  at_ = static_cast<std::size_t>(to - bytes_.get());
  pending_ = pending;
  pending_count_ = pending_count;
  const Code& end = symbol_codes[kEndOfBlock];
  Put(end.bits, end.count);
  out_.append(bytes_.get(), at_);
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
