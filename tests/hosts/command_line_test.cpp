// quibel-tanvor --help and --version (-h, -V): answered at once, without a display, wherever they
// stand; --speed read, a bad one or an unknown option refused before any display is opened;
// words that are no options ignored.
#include "hosts/command_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <sstream>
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

TEST(CommandLine, AnswersHelpAndVersionRefusesUnknownOptionsAndIgnoresOtherWords) {
  const std::vector<CommandLineCase> cases = {
      {{}, CommandLineRequest::kRun},
      {{"--help"}, CommandLineRequest::kHelp},
      {{"-h"}, CommandLineRequest::kHelp},
      {{"--version"}, CommandLineRequest::kVersion},
      {{"-V"}, CommandLineRequest::kVersion},
      {{"--version", "--help"}, CommandLineRequest::kVersion},
      {{"--help", "-V"}, CommandLineRequest::kHelp},
      {{"/x", "anything", "help", "--help"}, CommandLineRequest::kHelp},
      {{"/x", "anything", "help", "h"}, CommandLineRequest::kRun},
      {{"--", "--help"}, CommandLineRequest::kRun},
      {{"--", "--bogus", "-q"}, CommandLineRequest::kRun},
      // Unknown options: mistakes, unless --help or --version stands anywhere before "--".
      {{"--helpful"}, CommandLineRequest::kMistake},
      {{"--Version"}, CommandLineRequest::kMistake},
      {{"-q"}, CommandLineRequest::kMistake},
      {{"-"}, CommandLineRequest::kMistake},
      {{"-hV"}, CommandLineRequest::kMistake},
      {{"-v"}, CommandLineRequest::kMistake},
      {{"--help=yes"}, CommandLineRequest::kMistake},
      {{"anything", "--spede", "5"}, CommandLineRequest::kMistake},
      {{"--bogus", "--help"}, CommandLineRequest::kHelp},
      {{"-q", "-V"}, CommandLineRequest::kVersion},
      {{"--bogus", "--", "--help"}, CommandLineRequest::kMistake},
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

// Reads `arguments` as the program's command line; `shown` gets them as one line for messages.
hosts::CommandLine Read(const std::vector<const char*>& arguments, std::string& shown) {
  std::vector<const char*> argv = {"quibel-tanvor"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  shown.clear();
  for (const char* argument : arguments) shown += std::string(argument) + " ";
  return hosts::ReadCommandLine(static_cast<int>(argv.size()), argv.data());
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
      {{"--speed", "0000000001"}, CommandLineRequest::kRun, 1},
      {{"--speed=000000000000000000000100000000"}, CommandLineRequest::kRun, 100'000'000},
      {{"--speed", "5", "--speed=max"}, CommandLineRequest::kRun, console::kFullSpeed},
      {{"--speed=max", "--speed", "7"}, CommandLineRequest::kRun, 7},
      {{"--", "--speed", "nonsense"}, CommandLineRequest::kRun, console::kFullSpeed},
      {{"--help", "--speed", "nonsense"}, CommandLineRequest::kHelp, console::kFullSpeed},
      {{"--speed", "nonsense", "--help"}, CommandLineRequest::kHelp, console::kFullSpeed},
      {{"--speed", "0", "-V"}, CommandLineRequest::kVersion, console::kFullSpeed},
      // Mistakes: every value is checked, not only the last.
      {{"--speed", "0", "--speed", "5"}, CommandLineRequest::kMistake, console::kFullSpeed},
      {{"--speed", "--help"}, CommandLineRequest::kMistake, console::kFullSpeed},
      {{"--speed=5", "--speed=fast"}, CommandLineRequest::kMistake, console::kFullSpeed},
      {{"--speeds", "1"}, CommandLineRequest::kMistake, console::kFullSpeed},
      {{"--speed", "00000000000"}, CommandLineRequest::kMistake, console::kFullSpeed},
      {{"--speed", "0000000000100000001"}, CommandLineRequest::kMistake, console::kFullSpeed},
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
    std::string shown;
    const hosts::CommandLine line = Read(c.arguments, shown);
    EXPECT_EQ(line.request, c.request) << "arguments: " << shown;
    EXPECT_EQ(line.speed, c.speed) << "arguments: " << shown;
    EXPECT_EQ(line.mistake.empty(), c.request != CommandLineRequest::kMistake) << shown;
    EXPECT_EQ(line.mistake.find('\n'), std::string::npos) << shown;
  }
}

struct WindowCase {
  std::vector<const char*> arguments;
  CommandLineRequest request;
  bool windowed;
  hosts::picture::PictureScale scale;
};

TEST(CommandLine, WindowAndScaleChooseHowTheWindowStarts) {
  using hosts::picture::PictureScale;
  const std::vector<WindowCase> cases = {
      {{}, CommandLineRequest::kRun, false, PictureScale::kFit},
      {{"--window"}, CommandLineRequest::kRun, true, PictureScale::kFit},
      {{"--scale", "integer"}, CommandLineRequest::kRun, false, PictureScale::kInteger},
      {{"--scale=integer", "--window"}, CommandLineRequest::kRun, true, PictureScale::kInteger},
      {{"--scale=integer", "--scale", "fit"}, CommandLineRequest::kRun, false, PictureScale::kFit},
      {{"--speed", "7", "--scale", "integer"},
       CommandLineRequest::kRun,
       false,
       PictureScale::kInteger},
      {{"--", "--window", "--scale", "nonsense"},
       CommandLineRequest::kRun,
       false,
       PictureScale::kFit},
      {{"--windowed"}, CommandLineRequest::kMistake, false, PictureScale::kFit},
      {{"--scaled", "2"}, CommandLineRequest::kMistake, false, PictureScale::kFit},
      {{"--scale"}, CommandLineRequest::kMistake, false, PictureScale::kFit},
      {{"--scale", "2"}, CommandLineRequest::kMistake, false, PictureScale::kFit},
      {{"--scale=Integer"}, CommandLineRequest::kMistake, false, PictureScale::kFit},
      {{"--scale="}, CommandLineRequest::kMistake, false, PictureScale::kFit},
  };
  for (const WindowCase& c : cases) {
    std::string shown;
    const hosts::CommandLine line = Read(c.arguments, shown);
    EXPECT_EQ(line.request, c.request) << "arguments: " << shown;
    if (c.request != CommandLineRequest::kRun) continue;
    EXPECT_EQ(line.windowed, c.windowed) << "arguments: " << shown;
    EXPECT_EQ(line.scale, c.scale) << "arguments: " << shown;
  }
}

struct PicturesCase {
  std::vector<const char*> arguments;
  CommandLineRequest request;
  std::optional<hosts::PictureChoice> pictures;  // nothing: left to QUIBEL_TANVOR_PICTURES
};

TEST(CommandLine, PicturesChooseWhatATerminalDrawsTheLastOneCounting) {
  using hosts::PictureChoice;
  const std::vector<PicturesCase> cases = {
      {{}, CommandLineRequest::kRun, std::nullopt},
      {{"--pictures", "off"}, CommandLineRequest::kRun, PictureChoice::kOff},
      {{"--pictures=sixel"}, CommandLineRequest::kRun, PictureChoice::kSixel},
      {{"--pictures", "kitty"}, CommandLineRequest::kRun, PictureChoice::kKitty},
      {{"--pictures", "auto"}, CommandLineRequest::kRun, PictureChoice::kAuto},
      {{"--pictures", "off", "--speed", "9", "--pictures=kitty"},
       CommandLineRequest::kRun,
       PictureChoice::kKitty},
      {{"--", "--pictures", "nonsense"}, CommandLineRequest::kRun, std::nullopt},
      {{"--pictures"}, CommandLineRequest::kMistake, std::nullopt},
      {{"--pictures="}, CommandLineRequest::kMistake, std::nullopt},
      {{"--pictures", "Sixel"}, CommandLineRequest::kMistake, std::nullopt},
      {{"--pictures", "none"}, CommandLineRequest::kMistake, std::nullopt},
      // Each must be good, also where a later one is.
      {{"--pictures", "on", "--pictures", "off"}, CommandLineRequest::kMistake, std::nullopt},
      {{"--picture", "off"}, CommandLineRequest::kMistake, std::nullopt},
  };
  for (const PicturesCase& c : cases) {
    std::string shown;
    const hosts::CommandLine line = Read(c.arguments, shown);
    EXPECT_EQ(line.request, c.request) << "arguments: " << shown;
    if (c.request == CommandLineRequest::kRun) {
      EXPECT_EQ(line.pictures, c.pictures) << "arguments: " << shown;
    }
  }
}

// Displays that do not exist: a program that tried to open one would fail or fall back to the
// demo, whose title would then show in the output instead of the answer.
const std::vector<std::vector<std::string>> kNoDisplayEnvironments = {
    {},
    {testing_support::kAbsentDisplay, "WAYLAND_DISPLAY=nowhere-0", "XDG_RUNTIME_DIR=/nonexistent"},
};

TEST(CommandLine, HelpPrintsUsageAndKeysWithoutADisplay) {
  for (const auto& environment : kNoDisplayEnvironments) {
    const auto result = RunCommand({QUIBEL_PROGRAM, "--help"}, &environment);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out.rfind("Usage: quibel-tanvor [OPTION]...\n", 0), 0u) << result.out;
    for (const std::string& key : testing_support::kKeyNames) {
      EXPECT_NE(result.out.find(key), std::string::npos) << key;
    }
    EXPECT_NE(result.out.find("--version"), std::string::npos);
  }
}

TEST(CommandLine, VersionPrintsTheProjectVersionWithoutADisplay) {
  for (const auto& environment : kNoDisplayEnvironments) {
    const auto result =
        RunCommand({QUIBEL_PROGRAM, "ignored", "--version", "--help"}, &environment);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, "quibel-tanvor " QUIBEL_PROJECT_VERSION "\n");
  }
}

TEST(CommandLine, ABadSpeedIsOneLineOnStandardErrorAndStatusTwoWithoutADisplay) {
  for (const auto& environment : kNoDisplayEnvironments) {
    for (const char* value : {"fast", "0", "200000000"}) {
      const auto result = RunCommand({QUIBEL_PROGRAM, "--speed", value}, &environment);
      EXPECT_EQ(result.exit_status, 2) << value;
      EXPECT_EQ(result.out, "") << value;
      EXPECT_EQ(result.err,
                "quibel-tanvor: --speed wants a whole number of figures a second from 1 to "
                "100000000, or max, not '" +
                    std::string(value) + "'. Try 'quibel-tanvor --help'.\n");
    }
  }
}

TEST(CommandLine, AMistakeIsOneLineThatPointsToTheHelpAndShowsTheWordEscaped) {
  struct Mistake {
    std::vector<std::string> arguments;
    std::string said;  // standard error, after "quibel-tanvor: "
  };
  const std::string hint = ". Try 'quibel-tanvor --help'.\n";
  const std::string speed_range =
      "--speed wants a whole number of figures a second from 1 to 100000000, or max, not ";
  const std::vector<Mistake> mistakes = {
      {{"--bogus"}, "unknown option '--bogus'" + hint},
      {{"x", "-q"}, "unknown option '-q'" + hint},
      {{"--spede=5"}, "unknown option '--spede=5'" + hint},
      {{"--version=2"}, "option '--version' takes no value" + hint},
      {{"--speed"}, "option '--speed' needs a value" + hint},
      {{"--speed", "fast"}, speed_range + "'fast'" + hint},
      {{"--speed", "5\n6"}, speed_range + "'5\\n6'" + hint},
      {{"--speed", "\x1b[2J\x1b]0;t\a"}, speed_range + "'\\e[2J\\e]0;t\\x07'" + hint},
      {{"--speed", "\\\t\r\x7f'"}, speed_range + "'\\\\\\t\\r\\x7F''" + hint},
      {{"--speed", "\xc3\xa9\xc2\x9b\xff"}, speed_range + "'\xc3\xa9\\xC2\\x9B\\xFF'" + hint},
      {{"-\x1b"}, "unknown option '-\\e'" + hint},
      {{"--pictures",
        "six\x1b"
        "el"},
       "--pictures wants auto, off, sixel or kitty, not 'six\\eel'" + hint},
  };
  for (const Mistake& mistake : mistakes) {
    std::vector<std::string> command = {QUIBEL_PROGRAM};
    command.insert(command.end(), mistake.arguments.begin(), mistake.arguments.end());
    for (const auto& environment : kNoDisplayEnvironments) {
      const auto result = RunCommand(command, &environment);
      EXPECT_EQ(result.exit_status, 2) << mistake.said;
      EXPECT_EQ(result.out, "") << mistake.said;
      EXPECT_EQ(result.err, "quibel-tanvor: " + mistake.said);
    }
  }
}

TEST(CommandLine, HelpHasAnOptionsHeadingAndFitsInSeventyNineColumns) {
  const auto result = RunCommand({QUIBEL_PROGRAM, "-h"});
  ASSERT_EQ(result.exit_status, 0);
  EXPECT_NE(result.out.find("\nOptions:\n"), std::string::npos) << result.out;
  for (const char* option : {"-h, --help", "-V, --version", "--speed N"}) {
    EXPECT_NE(result.out.find(option), std::string::npos) << option;
  }
  std::istringstream lines(result.out);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_LE(line.size(), 79u) << line;
    EXPECT_EQ(line.find('\t'), std::string::npos) << line;
  }
}

// A reader that leaves early, as `quibel-tanvor --help | head -1` may, is no error, in either
// program.
TEST(CommandLine, AnswerToAReaderThatHasGoneIsStatusZero) {
  signal(SIGPIPE, SIG_IGN);
  const std::vector<std::vector<std::string>> requests = {
      {QUIBEL_PROGRAM, "--help"},
      {QUIBEL_PROGRAM, "--version"},
      {QUIBEL_RENDER_TOOL, "--help"},
      {QUIBEL_RENDER_TOOL, "-V"},
  };
  for (const std::vector<std::string>& command : requests) {
    const std::string request = command[0] + " " + command[1];
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    close(ends[0]);
    testing_support::ChildStart default_sigpipe;
    default_sigpipe.default_sigpipe = true;
    char error_name[] = "/tmp/qt-answer-err-XXXXXX";
    const int error = mkostemp(error_name, O_CLOEXEC);
    ASSERT_GE(error, 0);
    const pid_t pid = testing_support::StartChildOn(command, -1, ends[1], error, default_sigpipe);
    close(ends[1]);
    const auto run = testing_support::AwaitChild(pid, std::chrono::seconds(60));
    ASSERT_TRUE(run) << request;
    EXPECT_EQ(run->signal, 0) << request;
    EXPECT_EQ(run->exit_status, 0) << request;
    EXPECT_EQ(lseek(error, 0, SEEK_END), 0) << request;
    close(error);
    unlink(error_name);
  }
}

// Without graphics there is nothing to pace: the run is the same with a speed as without one.
TEST(CommandLine, TheStreamsRunTheSameAtAnySpeed) {
  const std::vector<std::string> environment = kNoDisplayEnvironments[1];
  const auto plain = RunCommand({QUIBEL_PROGRAM}, &environment);
  ASSERT_EQ(plain.exit_status, 0);
  EXPECT_NE(plain.out.find("Illegal function call"), std::string::npos) << plain.out;
  for (const char* speed : {"1", "1751"}) {
    const auto paced = RunCommand({QUIBEL_PROGRAM, "--speed", speed}, &environment);
    EXPECT_EQ(paced.exit_status, 0) << speed;
    EXPECT_EQ(paced.out, plain.out) << speed;
    EXPECT_EQ(paced.err, plain.err) << speed;
  }
}

TEST(CommandLine, AnswerThatCannotBeWrittenFails) {
  // GNU programs report a failed write of their answer rather than exit 0 having said nothing.
  const auto result =
      RunCommand({"/bin/sh", "-c", std::string(QUIBEL_PROGRAM) + " --version >/dev/full"});
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.err, "quibel-tanvor: write error\n");
}

}  // namespace
