// Standard input and output on POSIX file descriptors, as the hosts on the machine carry them
// for the console.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "console/host.h"

namespace hosts {

// A regular file or a pipe is redirected; a terminal, another device or a socket is the console.
bool IsRedirected(int fd);

// Writes all of `length` bytes, retrying when interrupted, quietly giving up when the reader has
// gone away. Safe inside a signal handler.
void WriteAll(int fd, const char* data, std::size_t length);
inline void WriteAll(int fd, std::string_view text) { WriteAll(fd, text.data(), text.size()); }

// Reads standard input a buffer at a time without ever waiting for more to arrive.
class InputReader {
 public:
  explicit InputReader(int fd = 0) : fd_(fd) {}

  // The next byte (0 to 255), console::kNoInputYet while a pipe is empty, or
  // console::kInputEnded at end of input.
  int NextByte();

 private:
  int fd_;
  std::array<unsigned char, 4096> buffer_{};
  std::size_t next_ = 0;
  std::size_t filled_ = 0;
  bool ended_ = false;
};

// Standard input and output, and whether each is redirected.
class StandardStreams {
 public:
  StandardStreams(int input_fd, int output_fd, console::StreamRedirection redirection)
      : input_fd_(input_fd), output_fd_(output_fd), redirection_(redirection), input_(input_fd) {}

  // The process's own, each redirected when it is a regular file or a pipe, except an output file
  // that a desktop logs to. A reader that goes away (a closed pipe or socket) must not end the
  // run, so SIGPIPE is ignored from here on.
  static StandardStreams OfProcess();

  int input_fd() const { return input_fd_; }
  int output_fd() const { return output_fd_; }
  console::StreamRedirection redirection() const { return redirection_; }
  void Write(std::string_view text) { WriteAll(output_fd_, text); }
  int NextInputByte() { return input_.NextByte(); }

 private:
  int input_fd_;
  int output_fd_;
  console::StreamRedirection redirection_;
  InputReader input_;
};

}  // namespace hosts
