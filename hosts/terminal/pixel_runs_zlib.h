// A zlib stream written straight from runs of 4-byte pixels, for pictures whose rows are long
// runs of a few colours: a run is a pixel and a copy of it, a stretch like the row above a copy
// of that, each repeated row one copy of the row before, all in a single deflate block whose
// Huffman codes are made for it. Its cost grows with the runs, not the pixels, where a general
// compressor would look at every byte.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace hosts {

class PixelRunsZlib {
 public:
  // Appends the stream to `out`.
  explicit PixelRunsZlib(std::string& out);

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
  // At most 32 bits.
  void Put(std::uint64_t bits, int count);
  void Copy(int length, int distance);
  void Literal(std::uint32_t byte);

  // What the block holds, coded at the end with codes made from how often each symbol came:
  // a byte, or a copy (kCopy, its length from bit 16 and its distance less one below).
  static constexpr std::uint32_t kCopy = 1u << 31;
  static constexpr std::size_t kEndOfBlock = 256;
  std::vector<std::uint32_t> tokens_;
  std::array<std::uint64_t, 286> symbol_counts_{};
  std::array<std::uint64_t, 30> distance_counts_{};

  std::string& out_;
  std::size_t at_;  // bytes of out_ written; the rest is room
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

}  // namespace hosts
