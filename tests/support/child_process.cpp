#include "tests/support/child_process.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace testing_support {

namespace {

// Starts `argv` with its standard streams on `input`, `output` and `error` (-1: closed),
// closing `others` in the child.
pid_t Spawn(const std::vector<std::string>& argv, int input, int output, int error,
            std::initializer_list<int> others = {}, ChildStart start = {}) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const int streams[] = {input, output, error};
  for (int fd = 0; fd < 3; ++fd) {
    if (streams[fd] < 0) {
      posix_spawn_file_actions_addclose(&actions, fd);
    } else {
      posix_spawn_file_actions_adddup2(&actions, streams[fd], fd);
    }
  }
  for (const int fd : others) posix_spawn_file_actions_addclose(&actions, fd);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  if (start.default_sigpipe) {
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  }
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, args[0], &actions, &attributes, args.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("cannot start " + argv[0]);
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

}  // namespace

pid_t StartChildOn(const std::vector<std::string>& argv, int input, int output, int error,
                   ChildStart start) {
  return Spawn(argv, input, output, error, {}, start);
}

std::optional<ChildResult> AwaitChild(pid_t pid, std::chrono::milliseconds patience) {
  const auto give_up = std::chrono::steady_clock::now() + patience;
  int status = 0;
  for (;;) {
    if (waitpid(pid, &status, WNOHANG) == pid) {
      ChildResult result;
      Note(status, result);
      return result;
    }
    if (std::chrono::steady_clock::now() >= give_up) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return std::nullopt;
}

ChildResult RunChildOn(const std::vector<std::string>& argv, int input, int output, int error) {
  ChildResult result;
  WaitFor(Spawn(argv, input, output, error), result);
  return result;
}

ChildResult RunChild(const std::vector<std::string>& argv, const std::string& input) {
  int in[2], out[2], err[2];
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("pipe");
  pid_t pid = -1;
  try {
    pid = Spawn(argv, in[0], out[1], err[1], {in[0], in[1], out[0], out[1], err[0], err[1]});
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
  std::array<char, 65536> buffer{};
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

}  // namespace testing_support
