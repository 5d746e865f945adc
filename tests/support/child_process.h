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

}  // namespace testing_support
