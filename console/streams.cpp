#include "console/streams.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace console {

bool IsRedirected(int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0) return false;
  return S_ISREG(info.st_mode) || S_ISFIFO(info.st_mode);
}

void WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = write(fd, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return;  // a closed pipe or a full disk: the run goes on, as it would on the screen
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

int InputReader::NextByte() {
  if (next_ == filled_) {
    if (ended_) return kEnded;
    pollfd ready{fd_, POLLIN, 0};
    if (poll(&ready, 1, 0) == 0) return kNothingYet;
    ssize_t got;
    do {
      got = read(fd_, buffer_.data(), buffer_.size());
    } while (got < 0 && errno == EINTR);
    if (got < 0 && errno == EAGAIN) return kNothingYet;
    if (got <= 0) {
      ended_ = true;
      return kEnded;
    }
    next_ = 0;
    filled_ = static_cast<std::size_t>(got);
  }
  return buffer_[next_++];
}

}  // namespace console
