#include "tests/install/install_support.h"

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace install_testing {

namespace {
constexpr const char* kTimeLimitSeconds = "240";
}

testing_support::ChildResult RunCommand(const std::vector<std::string>& command,
                                        const std::vector<std::string>* environment,
                                        const std::string& input) {
  std::vector<std::string> argv = {"/usr/bin/env"};
  if (environment != nullptr) {
    argv.push_back("-i");
    argv.insert(argv.end(), environment->begin(), environment->end());
  }
  argv.insert(argv.end(), {"/usr/bin/timeout", kTimeLimitSeconds});
  argv.insert(argv.end(), command.begin(), command.end());
  return testing_support::RunChild(argv, input);
}

TemporaryFolder::TemporaryFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "quibel-tanvor-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp " + pattern);
  path_ = pattern;
}

TemporaryFolder::~TemporaryFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

}  // namespace install_testing
