#include "tests/support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "tests/support/eventually.h"

extern char** environ;

namespace testing_support {

namespace {

// Tells the parent why the child could not start, then ends it.
[[noreturn]] void FailInChild(int report) {
  const int error = errno;
  if (write(report, &error, sizeof error) < 0) _exit(126);
  _exit(127);
}

// Starts `argv` with its standard streams on `input`, `output` and `error` (-1: closed),
// closing `others` in the child. Everything the child needs is made before the fork: after it,
// the child makes only calls that are safe in a copy of a process with threads.
pid_t Spawn(const std::vector<std::string>& argv, int input, int output, int error,
            std::initializer_list<int> others, const ChildStart& start) {
  std::vector<std::string> environment(start.environment);
  for (char** entry = environ; *entry != nullptr; ++entry) environment.emplace_back(*entry);
  std::vector<char*> args, envs;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  for (const std::string& entry : environment) envs.push_back(const_cast<char*>(entry.c_str()));
  args.push_back(nullptr);
  envs.push_back(nullptr);

  int master = -1;
  std::array<char, 128> terminal_name{};
  if (start.terminal == Terminal::kOwn) {
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 ||
        ptsname_r(master, terminal_name.data(), terminal_name.size()) != 0) {
      if (master >= 0) close(master);
      throw std::runtime_error("no pseudo-terminal for " + argv[0]);
    }
  }
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    if (master >= 0) close(master);
    throw std::runtime_error("pipe");
  }
  const pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    if (start.default_sigpipe) {
      struct sigaction default_action {};
      default_action.sa_handler = SIG_DFL;
      sigaction(SIGPIPE, &default_action, nullptr);
    }
    if (start.terminal != Terminal::kInherited && setsid() < 0) FailInChild(report[1]);
    // A new session's first terminal opened becomes its controlling one. The child keeps the
    // master side open too, so that the terminal is not hung up when this process lets it go.
    if (start.terminal == Terminal::kOwn &&
        (open(terminal_name.data(), O_RDWR) < 0 || dup(master) < 0)) {
      FailInChild(report[1]);
    }
    const int streams[] = {input, output, error};
    for (int fd = 0; fd < 3; ++fd) {
      if (streams[fd] < 0) {
        close(fd);
      } else if (streams[fd] != fd && dup2(streams[fd], fd) < 0) {
        FailInChild(report[1]);
      }
    }
    for (const int fd : others) close(fd);
    execvpe(args[0], args.data(), envs.data());
    FailInChild(report[1]);
  }
  close(report[1]);
  if (master >= 0) close(master);
  int child_error = 0;
  const bool failed = pid < 0 || read(report[0], &child_error, sizeof child_error) > 0;
  close(report[0]);
  if (failed) {
    if (pid > 0) waitpid(pid, nullptr, 0);
    throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(child_error));
  }
  return pid;
}

void Note(int status, ChildResult& result) {
  if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
}

void WaitFor(pid_t pid, ChildResult& result) {
  int status = 0;
  waitpid(pid, &status, 0);
  Note(status, result);
}

// A command's time limit: long enough for a package build on a slow machine.
constexpr const char* kTimeLimitSeconds = "240";

}  // namespace

pid_t StartChildOn(const std::vector<std::string>& argv, int input, int output, int error,
                   const ChildStart& start) {
  return Spawn(argv, input, output, error, {}, start);
}

std::optional<ChildResult> AwaitChild(pid_t pid, std::chrono::milliseconds patience,
                                      Overdue overdue) {
  int status = 0;
  std::optional<ChildResult> result;
  Eventually(
      [&] {
        if (waitpid(pid, &status, WNOHANG) != pid) return false;
        Note(status, result.emplace());
        return true;
      },
      patience, std::chrono::milliseconds(10));
  if (result) return result;
  if (overdue == Overdue::kLeaveRunning) return std::nullopt;
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return std::nullopt;
}

ChildResult RunChildOn(const std::vector<std::string>& argv, int input, int output, int error,
                       const ChildStart& start) {
  ChildResult result;
  WaitFor(Spawn(argv, input, output, error, {}, start), result);
  return result;
}

ChildResult RunChild(const std::vector<std::string>& argv, const std::string& input,
                     const ChildStart& start) {
  int in[2], out[2], err[2];
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("pipe");
  pid_t pid = -1;
  try {
    pid = Spawn(argv, in[0], out[1], err[1], {in[0], in[1], out[0], out[1], err[0], err[1]}, start);
  } catch (...) {
    for (const int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
    throw;
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);

  // Feed the input and drain both outputs together, so that no pipe fills up and stalls.
  ChildResult result;
  std::size_t fed = 0;
  signal(SIGPIPE, SIG_IGN);
  if (input.empty()) close(in[1]);
  bool input_open = !input.empty(), out_open = true, err_open = true;
  std::vector<char> buffer(65536);
  while (out_open || err_open) {
    std::vector<pollfd> watched;
    if (input_open) watched.push_back({in[1], POLLOUT, 0});
    if (out_open) watched.push_back({out[0], POLLIN, 0});
    if (err_open) watched.push_back({err[0], POLLIN, 0});
    if (poll(watched.data(), watched.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (const pollfd& ready : watched) {
      if (ready.revents == 0) continue;
      if (ready.fd == in[1]) {
        const ssize_t n = write(in[1], input.data() + fed, input.size() - fed);
        if (n > 0) fed += static_cast<std::size_t>(n);
        if (n < 0 || fed == input.size()) {
          close(in[1]);
          input_open = false;
        }
        continue;
      }
      const ssize_t n = read(ready.fd, buffer.data(), buffer.size());
      if (n <= 0) {
        close(ready.fd);
        (ready.fd == out[0] ? out_open : err_open) = false;
      } else {
        (ready.fd == out[0] ? result.out : result.err).append(buffer.data(), n);
      }
    }
  }
  if (input_open) close(in[1]);
  WaitFor(pid, result);
  return result;
}

ChildResult RunCommand(const std::vector<std::string>& command,
                       const std::vector<std::string>* environment, const std::string& input) {
  std::vector<std::string> argv = {"/usr/bin/env"};
  if (environment != nullptr) {
    argv.push_back("-i");
    argv.insert(argv.end(), environment->begin(), environment->end());
  }
  argv.insert(argv.end(), {"/usr/bin/timeout", kTimeLimitSeconds});
  argv.insert(argv.end(), command.begin(), command.end());
  return RunChild(argv, input);
}

bool AwaitLine(int fd, const std::string& line, std::chrono::milliseconds patience) {
  const auto until = std::chrono::steady_clock::now() + patience;
  std::string text;
  while (std::chrono::steady_clock::now() < until) {
    pollfd ready{fd, POLLIN, 0};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    if (poll(&ready, 1, static_cast<int>(std::max<long long>(left.count(), 1))) != 1) continue;
    char c = 0;
    if (read(fd, &c, 1) != 1) return false;
    if (c != '\n') {
      text += c;
    } else if (text == line) {
      return true;
    } else {
      text.clear();
    }
  }
  return false;
}

}  // namespace testing_support
