#include "hosts/common/standard_streams.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace hosts {

bool IsRedirected(int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0) return false;
  return S_ISREG(info.st_mode) || S_ISFIFO(info.st_mode);
}

void WriteAll(int fd, const char* data, std::size_t length) {
  while (length > 0) {
    const ssize_t written = write(fd, data, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;  // a closed pipe or a full disk: the run goes on, as on the screen
    data += written;
    length -= static_cast<std::size_t>(written);
  }
}

int InputReader::NextByte() {
  if (next_ == filled_) {
    if (ended_) return console::kInputEnded;
    pollfd ready{fd_, POLLIN, 0};
    if (poll(&ready, 1, 0) == 0) return console::kNoInputYet;
    ssize_t got;
    do {
      got = read(fd_, buffer_.data(), buffer_.size());
    } while (got < 0 && errno == EINTR);
    if (got < 0 && errno == EAGAIN) return console::kNoInputYet;
    if (got <= 0) {
      ended_ = true;
      return console::kInputEnded;
    }
    next_ = 0;
    filled_ = static_cast<std::size_t>(got);
  }
  return buffer_[next_++];
}

namespace {

// A desktop session sends the standard output of what it starts to a log file (such as
// ~/.xsession-errors): a process with no controlling terminal whose output is a regular file was
// not redirected by its user, and its text belongs on the console. A redirection typed in a
// terminal leaves the process that terminal.
bool LoggedByTheDesktop(int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return false;
  const int terminal = open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (terminal >= 0) {
    close(terminal);
    return false;
  }
  return errno == ENXIO;  // no controlling terminal, as opposed to no /dev/tty to ask
}

}  // namespace

StandardStreams StandardStreams::OfProcess() {
  signal(SIGPIPE, SIG_IGN);
  return StandardStreams(STDIN_FILENO, STDOUT_FILENO,
                         {IsRedirected(STDIN_FILENO),
                          IsRedirected(STDOUT_FILENO) && !LoggedByTheDesktop(STDOUT_FILENO)});
}

}  // namespace hosts
