// Runs a program as a child process and collects what it wrote and how it ended.
#pragma once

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

}  // namespace testing_support
