// The screensaver's command line: the window it draws into, the speed, help and version, and
// every mistake refused as one line before any display is opened.
#include "hosts/saver/saver_command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace hosts::saver {
namespace {

TEST(ParseWindowId, TakesDecimalAndHexadecimalNumbersOfWindows) {
  EXPECT_EQ(ParseWindowId("4194311"), 4194311u);
  EXPECT_EQ(ParseWindowId("0x400007"), 0x400007u);
  EXPECT_EQ(ParseWindowId("0X1a"), 0x1Au);
  for (const char* bad :
       {"", "0", "0x", "12ab", "0x12g", "-5", "+5", " 5", "0x123456789", "99999999999", "5 "}) {
    EXPECT_FALSE(ParseWindowId(bad)) << "'" << bad << "'";
  }
}

struct Case {
  std::vector<const char*> arguments;
  const char* daemon_window;
  SaverRequest request;
  WindowId window;
  std::uint32_t speed;
  std::string mistake;
};

TEST(ReadSaverCommandLine, NamesTheWindowAndTheSpeedOrTheMistake) {
  const std::vector<Case> cases = {
      // The daemon's window, or the root window (0) without one.
      {{"--root"}, "0x200001", SaverRequest::kRun, 0x200001, kDefaultSpeed, ""},
      {{"-root"}, nullptr, SaverRequest::kRun, 0, kDefaultSpeed, ""},
      {{}, "0x200001", SaverRequest::kRun, 0x200001, kDefaultSpeed, ""},
      {{"--window-id", "77"}, "0x200001", SaverRequest::kRun, 77, kDefaultSpeed, ""},
      {{"-window-id", "0x4c"}, nullptr, SaverRequest::kRun, 0x4c, kDefaultSpeed, ""},
      {{"--window-id=0x4c", "--speed", "max"}, nullptr, SaverRequest::kRun, 0x4c, 0, ""},
      {{"--root", "--speed=3502"}, nullptr, SaverRequest::kRun, 0, 3502, ""},
      {{"--root", "--help"}, nullptr, SaverRequest::kHelp, 0, kDefaultSpeed, ""},
      {{"--version", "--frobnicate"}, nullptr, SaverRequest::kVersion, 0, kDefaultSpeed, ""},
      // Mistakes.
      {{},
       nullptr,
       SaverRequest::kMistake,
       0,
       kDefaultSpeed,
       "give --root or --window-id ID (quibel-tanvor itself opens a window)"},
      {{"--root", "--window-id", "5"},
       nullptr,
       SaverRequest::kMistake,
       0,
       kDefaultSpeed,
       "--root and --window-id name two windows: give one"},
      {{"--window-id"},
       nullptr,
       SaverRequest::kMistake,
       0,
       kDefaultSpeed,
       "option '--window-id' needs a window's number"},
      {{"--window-id", "root"},
       nullptr,
       SaverRequest::kMistake,
       0,
       kDefaultSpeed,
       "--window-id wants a window's number, decimal or 0x hexadecimal, not 'root'"},
      {{"--root"},
       "nothing",
       SaverRequest::kMistake,
       0,
       kDefaultSpeed,
       "XSCREENSAVER_WINDOW names no window: 'nothing'"},
      {{"--root", "--speed", "0"},
       nullptr,
       SaverRequest::kMistake,
       0,
       kDefaultSpeed,
       "--speed wants a whole number of figures a second from 1 to 100000000, or max, not '0'"},
      {{"--root", "--speed"},
       nullptr,
       SaverRequest::kMistake,
       0,
       kDefaultSpeed,
       "option '--speed' needs a value"},
      {{"--root", "--fps"},
       nullptr,
       SaverRequest::kMistake,
       0,
       kDefaultSpeed,
       "unknown option '--fps'"},
      {{"--root", "now"},
       nullptr,
       SaverRequest::kMistake,
       0,
       kDefaultSpeed,
       "unexpected argument 'now'"},
  };
  for (const Case& c : cases) {
    std::vector<const char*> argv = {"quibel-tanvor"};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    std::string shown;
    for (const char* argument : c.arguments) shown += std::string(argument) + " ";
    const SaverCommandLine line =
        ReadSaverCommandLine(static_cast<int>(argv.size()), argv.data(), c.daemon_window);
    EXPECT_EQ(line.request, c.request) << shown;
    EXPECT_EQ(line.mistake, c.mistake) << shown;
    if (c.request != SaverRequest::kRun) continue;
    EXPECT_EQ(line.drawn_window, c.window) << shown;
    EXPECT_EQ(line.speed, c.speed) << shown;
  }
}

}  // namespace
}  // namespace hosts::saver
