// quibel-tanvor --help and --version: answered at once, without a display; all else ignored.
#include "hosts/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/install/install_support.h"

namespace {

using hosts::CommandLineRequest;
using install_testing::RunCommand;

struct CommandLineCase {
  std::vector<const char*> arguments;  // after the program name
  CommandLineRequest request;
};

TEST(CommandLine, AnswersHelpAndVersionAndIgnoresEverythingElse) {
  const std::vector<CommandLineCase> cases = {
      {{}, CommandLineRequest::kRun},
      {{"--help"}, CommandLineRequest::kHelp},
      {{"--version"}, CommandLineRequest::kVersion},
      {{"--version", "--help"}, CommandLineRequest::kVersion},
      {{"--help", "--version"}, CommandLineRequest::kHelp},
      {{"/x", "-q", "anything", "--help"}, CommandLineRequest::kHelp},
      {{"--", "--help"}, CommandLineRequest::kRun},
      {{"--helpful", "-h", "-V", "--Version", "help"}, CommandLineRequest::kRun},
  };
  for (const CommandLineCase& c : cases) {
    std::vector<const char*> argv = {"quibel-tanvor"};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    std::string shown;
    for (const char* argument : c.arguments) shown += std::string(argument) + " ";
    EXPECT_EQ(hosts::ReadCommandLine(static_cast<int>(argv.size()), argv.data()).request, c.request)
        << "arguments: " << shown;
  }
  // A process may be started with no arguments at all, not even its name.
  EXPECT_EQ(hosts::ReadCommandLine(0, nullptr).request, CommandLineRequest::kRun);
}

// Displays that do not exist: a program that tried to open one would fail or fall back to the
// demo, whose title would then show in the output instead of the answer.
const std::vector<std::vector<std::string>> kNoDisplayEnvironments = {
    {},
    {"DISPLAY=:97", "WAYLAND_DISPLAY=nowhere-0", "XDG_RUNTIME_DIR=/nonexistent"},
};

TEST(CommandLine, HelpPrintsUsageAndKeysWithoutADisplay) {
  for (const auto& environment : kNoDisplayEnvironments) {
    const auto result = RunCommand({QT_PROGRAM, "--help"}, &environment);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out.rfind("Usage: quibel-tanvor [OPTION]\n", 0), 0u) << result.out;
    for (const std::string& key : install_testing::kKeyNames) {
      EXPECT_NE(result.out.find(key), std::string::npos) << key;
    }
    EXPECT_NE(result.out.find("--version"), std::string::npos);
  }
}

TEST(CommandLine, VersionPrintsTheProjectVersionWithoutADisplay) {
  for (const auto& environment : kNoDisplayEnvironments) {
    const auto result = RunCommand({QT_PROGRAM, "ignored", "--version", "--help"}, &environment);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, "quibel-tanvor " QT_PROJECT_VERSION "\n");
  }
}

TEST(CommandLine, AnswerThatCannotBeWrittenFails) {
  // GNU programs report a failed write of their answer rather than exit 0 having said nothing.
  const auto result =
      RunCommand({"/bin/sh", "-c", std::string(QT_PROGRAM) + " --version >/dev/full"});
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.err, "quibel-tanvor: write error\n");
}

}  // namespace
