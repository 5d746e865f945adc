// Runs a program as a child process and collects what it wrote and how it ended.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

struct ChildResult {
  int exit_status = -1;  // -1 when it did not exit normally
  int signal = 0;        // the signal that ended it, if one did
  std::string out;
  std::string err;
};

// Runs `argv` with `input` on its standard input (a pipe) and its output and error collected.
ChildResult RunChild(const std::vector<std::string>& argv, const std::string& input = "");

// Runs `argv` with the given descriptors as its standard input, output and error, and waits
// for it to end; `out` and `err` of the result stay empty.
ChildResult RunChildOn(const std::vector<std::string>& argv, int input, int output, int error);

// How a child started by StartChildOn begins.
struct ChildStart {
  // SIGPIPE takes its default action in the child, even where this process ignores it.
  bool default_sigpipe = false;
};

// Starts `argv` as RunChildOn does, without waiting. A descriptor given as -1 is closed in the
// child. Descriptors of this process stay open in the child unless they are close-on-exec.
pid_t StartChildOn(const std::vector<std::string>& argv, int input, int output, int error,
                   ChildStart start = {});

// How `pid` ended, if it ended within `patience`; otherwise it is killed, and nullopt.
std::optional<ChildResult> AwaitChild(pid_t pid, std::chrono::milliseconds patience);

}  // namespace testing_support
