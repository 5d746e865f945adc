// Standard input and output when they are redirected to a file or a pipe.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace console {

// A regular file or a pipe is redirected; a terminal, another device or a socket is the console.
bool IsRedirected(int fd);

// Writes all of `text`, quietly giving up when the reader has gone away.
void WriteAll(int fd, std::string_view text);

// Reads standard input a buffer at a time without ever waiting for more to arrive.
class InputReader {
 public:
  static constexpr int kNothingYet = -1;
  static constexpr int kEnded = -2;

  explicit InputReader(int fd = 0) : fd_(fd) {}

  // The next byte (0 to 255), kNothingYet while a pipe is empty, or kEnded at end of input.
  int NextByte();

 private:
  int fd_;
  std::array<unsigned char, 4096> buffer_{};
  std::size_t next_ = 0;
  std::size_t filled_ = 0;
  bool ended_ = false;
};

}  // namespace console
