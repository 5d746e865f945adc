// A pseudo-terminal played by the test: the program runs on its far side, in a session of its
// own, and what it writes is collected while a script answers the terminal queries it sends.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/eventually.h"

namespace testing_support {

struct TerminalScript {
  std::string answer;  // written back once the device attributes are asked for ("ESC [ c")
  int rows = 30;
  int columns = 100;
  int pixel_width = 0;  // TIOCGWINSZ's pixel fields, 0 where the terminal leaves them out
  int pixel_height = 0;
  // Bytes a second the terminal reads at most; 0 for as fast as it can.
  int bytes_per_second = 0;
  // Written back each time the sizes in pixels are asked for again ("ESC [ 14 t") after the
  // first questions have been answered; empty for no answer.
  std::string later_size_answer;
};

class ScriptedTerminal {
 public:
  ScriptedTerminal(const std::vector<std::string>& program, const TerminalScript& script,
                   const std::vector<std::string>& environment = {})
      : script_(script) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
      throw std::runtime_error("no pseudo-terminal");
    }
    Resize(script.rows, script.columns, script.pixel_width, script.pixel_height);
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0) throw std::runtime_error("no pseudo-terminal's far side");
    // No display: the terminal is the one the program shows itself in.
    std::vector<std::string> argv = {"env",
                                     "-u",
                                     "DISPLAY",
                                     "-u",
                                     "WAYLAND_DISPLAY",
                                     "-u",
                                     "SDL_VIDEODRIVER",
                                     "-u",
                                     "QUIBEL_TANVOR_PICTURES"};
    argv.insert(argv.end(), environment.begin(), environment.end());
    argv.insert(argv.end(), program.begin(), program.end());
    ChildStart start;
    start.terminal = Terminal::kNone;
    start.environment = {"TERM=xterm-256color"};
    tcgetattr(slave_, &modes_before_);
    reader_ = std::thread([this] { Read(); });
    pid_ = StartChildOn(argv, slave_, slave_, slave_, start);
  }
  ~ScriptedTerminal() {
    if (pid_ > 0 && !ended_) AwaitChild(pid_, std::chrono::milliseconds(0));
    stop_ = true;
    reader_.join();
    close(slave_);
    close(master_);
  }
  ScriptedTerminal(const ScriptedTerminal&) = delete;
  ScriptedTerminal& operator=(const ScriptedTerminal&) = delete;

  void Resize(int rows, int columns, int pixel_width, int pixel_height) {
    const winsize size{static_cast<unsigned short>(rows), static_cast<unsigned short>(columns),
                       static_cast<unsigned short>(pixel_width),
                       static_cast<unsigned short>(pixel_height)};
    ioctl(master_, TIOCSWINSZ, &size);
  }

  // Types `keys` on the terminal.
  void Type(const std::string& keys) {
    if (write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
      throw std::runtime_error("typing failed");
    }
  }

  std::string Output() const {
    const std::lock_guard lock(mutex_);
    return output_;
  }
  bool AwaitOutput(const std::string& text, std::chrono::milliseconds patience = kPatience) const {
    return Eventually([&] { return Output().find(text) != std::string::npos; }, patience);
  }

  pid_t pid() const { return pid_; }
  bool Running() {
    std::optional<ChildResult> result =
        AwaitChild(pid_, std::chrono::milliseconds(0), Overdue::kLeaveRunning);
    if (result) ended_ = result;
    return !result;
  }
  // Types `keys` again and again until the program ends (a prompt may pass over the first), and
  // how it ended.
  std::optional<ChildResult> TypeUntilEnd(const std::string& keys) {
    Eventually(
        [&] {
          if (!Running()) return true;
          Type(keys);
          return false;
        },
        kPatience, std::chrono::milliseconds(100));
    return Await();
  }
  // The terminal's modes as the program found them, and now.
  const termios& ModesBefore() const { return modes_before_; }
  termios Modes() const {
    termios modes{};
    tcgetattr(slave_, &modes);
    return modes;
  }
  std::optional<ChildResult> Await(std::chrono::milliseconds patience = kPatience) {
    if (ended_) return ended_;
    std::optional<ChildResult> result = AwaitChild(pid_, patience);
    pid_ = -1;
    return result;
  }

  // How often the sizes in pixels were asked for after the first questions.
  int LaterSizeQuestions() const {
    const std::lock_guard lock(mutex_);
    return later_size_questions_;
  }

  // Bytes typed on the terminal that nobody has read: what a shell would get next.
  int UnreadInput() const {
    int count = 0;
    ioctl(slave_, FIONREAD, &count);
    return count;
  }

 private:
  void Read() {
    bool answered = false;
    const auto started = std::chrono::steady_clock::now();
    std::size_t total = 0;
    while (!stop_) {
      char bytes[4096];
      std::size_t room = sizeof bytes;
      if (script_.bytes_per_second > 0) {
        // Read no faster than the rate: at most what the time since the start allows.
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        const double allowed = seconds * script_.bytes_per_second - static_cast<double>(total);
        if (allowed < 1) {
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
          continue;
        }
        room = std::min(room, static_cast<std::size_t>(allowed));
      }
      pollfd ready{master_, POLLIN, 0};
      if (poll(&ready, 1, 20) <= 0) continue;
      const ssize_t got = read(master_, bytes, room);
      if (got <= 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        continue;
      }
      total += static_cast<std::size_t>(got);
      const std::lock_guard lock(mutex_);
      output_.append(bytes, static_cast<std::size_t>(got));
      if (!answered && output_.find("\x1b[c") != std::string::npos) {
        answered = true;
        asked_from_ = output_.find("\x1b[c");
        if (!script_.answer.empty()) Type(script_.answer);
      }
      for (std::size_t at = answered ? output_.find("\x1b[14t", asked_from_) : std::string::npos;
           at != std::string::npos; at = output_.find("\x1b[14t", asked_from_)) {
        asked_from_ = at + 1;
        ++later_size_questions_;
        if (!script_.later_size_answer.empty()) Type(script_.later_size_answer);
      }
    }
  }

  TerminalScript script_;
  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;
  std::optional<ChildResult> ended_;
  termios modes_before_{};
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::string output_;
  std::size_t asked_from_ = 0;  // where the output is looked at for questions asked again
  int later_size_questions_ = 0;
  std::thread reader_;
};

}  // namespace testing_support
