#include "tests/support/child_process.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <stdexcept>

extern char** environ;

namespace testing_support {

namespace {

// Starts `argv` with its standard streams on `input`, `output` and `error`, closing `others`
// in the child.
pid_t Spawn(const std::vector<std::string>& argv, int input, int output, int error,
            std::initializer_list<int> others = {}) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input, 0);
  posix_spawn_file_actions_adddup2(&actions, output, 1);
  posix_spawn_file_actions_adddup2(&actions, error, 2);
  for (const int fd : others) posix_spawn_file_actions_addclose(&actions, fd);
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("cannot start " + argv[0]);
  return pid;
}

void WaitFor(pid_t pid, ChildResult& result) {
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
}

}  // namespace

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
