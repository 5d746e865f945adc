// quibel-tanvor --help and --version: answered at once, without a display; --speed read, a bad one
// refused before any display is opened; all else ignored.
#include "hosts/command_line.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/key_names.h"

namespace {

using hosts::CommandLineRequest;
using testing_support::RunCommand;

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

struct SpeedCase {
  std::vector<const char*> arguments;
  CommandLineRequest request;
  std::uint32_t speed;
};

TEST(CommandLine, SpeedIsAWholeNumberOfFiguresASecondOrMax) {
  const std::vector<SpeedCase> cases = {
      {{"--speed", "1751"}, CommandLineRequest::kRun, 1751},
      {{"--speed=1"}, CommandLineRequest::kRun, 1},
      {{"x", "--speed", "100000000", "y"}, CommandLineRequest::kRun, 100'000'000},
      {{"--speed", "max"}, CommandLineRequest::kRun, console::kFullSpeed},
      {{"--speed", "0042"}, CommandLineRequest::kRun, 42},
      {{"--speed", "5", "--speed=max"}, CommandLineRequest::kRun, console::kFullSpeed},
      {{"--speed=max", "--speed", "7"}, CommandLineRequest::kRun, 7},
      {{"--", "--speed", "nonsense"}, CommandLineRequest::kRun, console::kFullSpeed},
      {{"--help", "--speed", "nonsense"}, CommandLineRequest::kHelp, console::kFullSpeed},
      {{"--speeds", "1"}, CommandLineRequest::kRun, console::kFullSpeed},
      // Mistakes, the first of them before --help.
      {{"--speed", "nonsense", "--help"}, CommandLineRequest::kMistake, console::kFullSpeed},
      {{"--speed"}, CommandLineRequest::kMistake, console::kFullSpeed},
      {{"--speed="}, CommandLineRequest::kMistake, console::kFullSpeed},
      {{"--speed", "0"}, CommandLineRequest::kMistake, console::kFullSpeed},
      {{"--speed", "100000001"}, CommandLineRequest::kMistake, console::kFullSpeed},
      {{"--speed", "99999999999999999999"}, CommandLineRequest::kMistake, console::kFullSpeed},
      {{"--speed", "-5"}, CommandLineRequest::kMistake, console::kFullSpeed},
      {{"--speed", "+5"}, CommandLineRequest::kMistake, console::kFullSpeed},
      {{"--speed", " 5"}, CommandLineRequest::kMistake, console::kFullSpeed},
      {{"--speed", "17.5"}, CommandLineRequest::kMistake, console::kFullSpeed},
      {{"--speed", "1e3"}, CommandLineRequest::kMistake, console::kFullSpeed},
      {{"--speed", "MAX"}, CommandLineRequest::kMistake, console::kFullSpeed},
  };
  for (const SpeedCase& c : cases) {
    std::vector<const char*> argv = {"quibel-tanvor"};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    std::string shown;
    for (const char* argument : c.arguments) shown += std::string(argument) + " ";
    const hosts::CommandLine line =
        hosts::ReadCommandLine(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(line.request, c.request) << "arguments: " << shown;
    EXPECT_EQ(line.speed, c.speed) << "arguments: " << shown;
    EXPECT_EQ(line.mistake.empty(), c.request != CommandLineRequest::kMistake) << shown;
    EXPECT_EQ(line.mistake.find('\n'), std::string::npos) << shown;
  }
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
    for (const std::string& key : testing_support::kKeyNames) {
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

TEST(CommandLine, ABadSpeedIsOneLineOnStandardErrorAndStatusTwoWithoutADisplay) {
  for (const auto& environment : kNoDisplayEnvironments) {
    for (const char* value : {"fast", "0", "200000000"}) {
      const auto result = RunCommand({QT_PROGRAM, "--speed", value}, &environment);
      EXPECT_EQ(result.exit_status, 2) << value;
      EXPECT_EQ(result.out, "") << value;
      EXPECT_EQ(result.err,
                "quibel-tanvor: --speed wants a whole number of figures a second from 1 to "
                "100000000, or max, not '" +
                    std::string(value) + "'\n");
    }
  }
}

// Without graphics there is nothing to pace: the run is the same with a speed as without one.
TEST(CommandLine, TheStreamsRunTheSameAtAnySpeed) {
  const std::vector<std::string> environment = kNoDisplayEnvironments[1];
  const auto plain = RunCommand({QT_PROGRAM}, &environment);
  ASSERT_EQ(plain.exit_status, 0);
  EXPECT_NE(plain.out.find("Illegal function call"), std::string::npos) << plain.out;
  for (const char* speed : {"1", "1751"}) {
    const auto paced = RunCommand({QT_PROGRAM, "--speed", speed}, &environment);
    EXPECT_EQ(paced.exit_status, 0) << speed;
    EXPECT_EQ(paced.out, plain.out) << speed;
    EXPECT_EQ(paced.err, plain.err) << speed;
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
