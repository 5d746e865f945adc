// Runs a program as a child process and collects what it wrote and how it ended. Every child is
// killed if the test process dies first, and a signal that would dump its core leaves no file.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

// A display no server can answer to: the name cannot be parsed, so nothing is ever asked of a
// server that happens to run at some display number on this machine.
inline constexpr char kAbsentDisplay[] = "DISPLAY=:qt-nowhere";

struct ChildResult {
  int exit_status = -1;  // -1 when it did not exit normally
  int signal = 0;        // the signal that ended it, if one did
  std::string out;
  std::string err;
};

// The controlling terminal a child starts with.
enum class Terminal {
  kInherited,  // this process's, if it has one
  kNone,       // none, in a session of its own, as for a program a desktop starts
  kOwn,        // a new pseudo-terminal in a session of its own, as for a program typed in one
};

// How a child begins.
struct ChildStart {
  // SIGPIPE takes its default action in the child, even where this process ignores it.
  bool default_sigpipe = false;
  // "NAME=value" entries put before this process's environment, so that they win over it.
  std::vector<std::string> environment;
  Terminal terminal = Terminal::kInherited;
};

// Runs `argv` with `input` on its standard input (a pipe) and its output and error collected.
ChildResult RunChild(const std::vector<std::string>& argv, const std::string& input = "",
                     const ChildStart& start = {});

// Runs `command` (looked up on PATH) as RunChild does, with a generous time limit, so that a hang
// fails the test instead of stalling it. `environment` replaces the whole environment when given.
ChildResult RunCommand(const std::vector<std::string>& command,
                       const std::vector<std::string>* environment = nullptr,
                       const std::string& input = "");

// Runs `argv` with the given descriptors as its standard input, output and error, and waits
// for it to end; `out` and `err` of the result stay empty.
ChildResult RunChildOn(const std::vector<std::string>& argv, int input, int output, int error,
                       const ChildStart& start = {});

// Starts `argv` as RunChildOn does, without waiting. A descriptor given as -1 is closed in the
// child. Descriptors of this process stay open in the child unless they are close-on-exec. A
// program named without a slash is looked for on the PATH; one that cannot be started throws
// std::runtime_error.
pid_t StartChildOn(const std::vector<std::string>& argv, int input, int output, int error,
                   const ChildStart& start = {});

// What AwaitChild does with a child that has not ended in time.
enum class Overdue { kKill, kLeaveRunning };

// How `pid` ended, if it ended within `patience`; otherwise nullopt, and it is killed unless
// asked to be left running.
std::optional<ChildResult> AwaitChild(pid_t pid, std::chrono::milliseconds patience,
                                      Overdue overdue = Overdue::kKill);

// Whether the line `line` arrives on `fd` within `patience`; other lines are passed over.
bool AwaitLine(int fd, const std::string& line, std::chrono::milliseconds patience);

}  // namespace testing_support
