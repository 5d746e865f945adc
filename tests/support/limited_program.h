// The program as a user's shell starts it under a resource limit: a user's limits, and not
// root's, which the process limit passes over. As root, the program runs as nobody, from a
// folder that nobody may read.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

class LimitedProgram {
 public:
  explicit LimitedProgram(const std::string& program) : original_(program) {
    if (geteuid() != 0) return;
    char pattern[] = "/tmp/qt-limited-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return;
    folder_ = pattern;
    std::filesystem::permissions(
        folder_, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                     std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                     std::filesystem::perms::others_exec);
    program_ = folder_ / std::filesystem::path(program).filename();
    std::filesystem::copy_file(program, program_);
  }
  ~LimitedProgram() {
    if (!folder_.empty()) std::filesystem::remove_all(folder_);
  }
  LimitedProgram(const LimitedProgram&) = delete;
  LimitedProgram& operator=(const LimitedProgram&) = delete;

  // The command that runs the program under `limit` (a command that sets it and runs what
  // follows), with `environment` added.
  std::vector<std::string> Command(const std::vector<std::string>& limit,
                                   const std::vector<std::string>& environment) const {
    std::vector<std::string> command;
    if (!folder_.empty()) {
      command = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    }
    command.insert(command.end(), limit.begin(), limit.end());
    command.push_back("/usr/bin/env");
    command.insert(command.end(), environment.begin(), environment.end());
    command.push_back(folder_.empty() ? original_ : program_.string());
    return command;
  }

 private:
  std::string original_;
  std::filesystem::path folder_;
  std::filesystem::path program_;
};

}  // namespace testing_support
