// The program in a terminal played by the test, which answers its questions about pictures as
// xterm, kitty, a terminal that answers nothing, and one that answers garbage.
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/limited_program.h"
#include "tests/terminal/scripted_terminal.h"

namespace {

using testing_support::ScriptedTerminal;
using testing_support::TerminalScript;

constexpr const char* kXterm = "\x1b[?63;1;2;4;6;9;15;16;22;28c";
constexpr const char* kKitty = "\x1b_Gi=31;OK\x1b\\\x1b[?62;c";
// Well-formed sequences that say nothing of use, and a graphics answer that is no answer.
constexpr const char* kGarbage =
    "\x1b_Gi=31;EBADF:what\x1b\\\x1b[?12;2$y\x1bP0$r\x1b\\\x1b[>0;1c\x1b[?1;2c";

// A terminal that answers `answer`, with `environment` added to the program's.
struct TerminalCase {
  const char* name;
  std::string answer;
  std::vector<std::string> environment;
  int pixel_width = 0;  // of 100 x 30 cells
  int pixel_height = 0;
  std::vector<std::string> arguments = {};  // the program's
};

// The program started in the case's terminal, past its title.
std::unique_ptr<ScriptedTerminal> StartPastTitle(const TerminalCase& terminal_case) {
  TerminalScript script;
  script.answer = terminal_case.answer;
  script.pixel_width = terminal_case.pixel_width;
  script.pixel_height = terminal_case.pixel_height;
  std::vector<std::string> command = {QUIBEL_PROGRAM};
  command.insert(command.end(), terminal_case.arguments.begin(), terminal_case.arguments.end());
  auto terminal = std::make_unique<ScriptedTerminal>(command, script, terminal_case.environment);
  EXPECT_TRUE(terminal->AwaitOutput("T A N V O R"));
  return terminal;
}

// No byte left for the shell, and the modes as the program found them.
void ExpectGivenBack(const ScriptedTerminal& terminal) {
  EXPECT_EQ(terminal.UnreadInput(), 0);
  const termios after = terminal.Modes();
  EXPECT_EQ(after.c_lflag, terminal.ModesBefore().c_lflag);
  EXPECT_EQ(after.c_iflag, terminal.ModesBefore().c_iflag);
}

class TodaysRunTest : public testing::TestWithParam<TerminalCase> {};

// The title, then the error and the prompt (its words written one by one); the answers' bytes
// answer neither the title's pause nor the prompt, and none is left for the shell.
TEST_P(TodaysRunTest, TitleThenErrorAndPromptAndNoAnswerByteIsAKey) {
  const std::unique_ptr<ScriptedTerminal> started = StartPastTitle(GetParam());
  ScriptedTerminal& terminal = *started;
  const auto title_shown = std::chrono::steady_clock::now();
  ASSERT_TRUE(terminal.AwaitOutput("Illegal")) << terminal.Output();
  // The pause lasts its two seconds: no answer byte ended it as a key.
  EXPECT_GE(std::chrono::steady_clock::now() - title_shown, std::chrono::milliseconds(1500));
  ASSERT_TRUE(terminal.AwaitOutput("system"));
  const auto result = terminal.TypeUntilEnd("x");
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->exit_status, 0);
  ExpectGivenBack(terminal);
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, TodaysRunTest,
    testing::Values(TerminalCase{"nothing", "", {}}, TerminalCase{"garbage", kGarbage, {}},
                    TerminalCase{"vt100", "\x1b[?1;2c", {}},
                    TerminalCase{"xterm_size_unknown", kXterm, {}},
                    TerminalCase{"kitty_size_unknown", kKitty, {}},
                    TerminalCase{
                        "xterm_turned_off", kXterm, {"QUIBEL_TANVOR_PICTURES=off"}, 800, 600},
                    TerminalCase{"xterm_turned_off_by_the_command_line",
                                 kXterm,
                                 {"QUIBEL_TANVOR_PICTURES=sixel"},
                                 800,
                                 600,
                                 {"--pictures", "off"}},
                    // Too small for a picture reduced four times: 160 x 120 in 200 x 116.
                    TerminalCase{"xterm_too_small", kXterm, {}, 200, 120},
                    TerminalCase{"kitty_too_small", kKitty, {}, 200, 120}),
    [](const testing::TestParamInfo<TerminalCase>& info) { return std::string(info.param.name); });

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// How a frame begins in either protocol: a sixel picture, a kitty image or an edit of it (whose
// later chunks begin "a=f,q=2").
constexpr std::array<const char*, 3> kFrameStarts = {"\x1bP9;1;0q", "\x1b_Ga=T,", "\x1b_Ga=f,f="};

std::size_t Frames(const std::string& output) {
  std::size_t frames = 0;
  for (const char* start : kFrameStarts) frames += Count(output, start);
  return frames;
}

std::size_t LastFrame(const std::string& output) {
  std::size_t last = 0;
  for (const char* start : kFrameStarts) {
    const std::size_t at = output.rfind(start);
    if (at != std::string::npos) last = std::max(last, at);
  }
  return last;
}

struct PicturesCase {
  TerminalCase terminal;
  std::string picture_start;  // how the first frame begins
  std::string picture_end;    // what takes the picture away at the end
};

class PicturesTest : public testing::TestWithParam<PicturesCase> {};

// The title as text, then the figures as pictures, and Escape gives the terminal back with the
// picture cleared, the cursor shown and the modes as they were.
TEST_P(PicturesTest, TitleThenPicturesThenEscapeClearsThem) {
  const std::unique_ptr<ScriptedTerminal> started = StartPastTitle(GetParam().terminal);
  ScriptedTerminal& terminal = *started;
  ASSERT_TRUE(terminal.AwaitOutput(GetParam().picture_start)) << terminal.Output().size();
  // Frames keep coming while the figures are drawn.
  ASSERT_TRUE(testing_support::Eventually([&] { return Frames(terminal.Output()) >= 3; }));
  // Typed once: a key typed after the terminal is given back would be echoed.
  terminal.Type("\x1b");
  const auto result = terminal.Await();
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->exit_status, 0);
  // What it wrote last may still be on its way to the terminal.
  EXPECT_TRUE(testing_support::Eventually([&] { return terminal.Output().ends_with("\x1b[?25h"); }))
      << testing::PrintToString(terminal.Output().substr(terminal.Output().size() - 300));
  const std::string output = terminal.Output();
  EXPECT_EQ(output.find("Illegal"), std::string::npos);
  // The cursor hidden after the title, before the first picture.
  const std::size_t first_frame = output.find(GetParam().picture_start);
  EXPECT_LT(output.find("\x1b[?25l", output.find("T A N V O R")), first_frame);
  const std::size_t last_frame = LastFrame(output);
  const std::size_t cleared = output.rfind(GetParam().picture_end);
  ASSERT_NE(cleared, std::string::npos);
  EXPECT_GT(cleared, last_frame) << testing::PrintToString(output.substr(output.size() - 200));
  ExpectGivenBack(terminal);
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, PicturesTest,
    testing::Values(
        PicturesCase{{"xterm", kXterm, {}, 800, 600}, "\x1bP9;1;0q\"1;1;640;", "\x1b[2J"},
        // Without TIOCGWINSZ's pixels, the area's size asked for and answered.
        PicturesCase{{"xterm_asked_for_its_size", std::string("\x1b[4;600;800t") + kXterm, {}},
                     "\x1bP9;1;0q\"1;1;640;",
                     "\x1b[2J"},
        // Reduced to half: 320 x 240 in 400 x 290.
        PicturesCase{{"xterm_small", kXterm, {}, 400, 300}, "\x1bP9;1;0q\"1;1;320;", "\x1b[2J"},
        // Enlarged twice: 1280 x 960 in 1400 x 1015.
        PicturesCase{{"xterm_large", kXterm, {}, 1400, 1050}, "\x1bP9;1;0q\"1;1;1280;", "\x1b[2J"},
        PicturesCase{{"kitty", kKitty, {}, 800, 600},
                     "\x1b_Ga=T,f=32,o=z,q=2,C=1,i=31,s=640,v=480",
                     "\x1b_Ga=d,d=I,q=2,i=31\x1b\\"},
        PicturesCase{{"kitty_preferred_over_sixel",
                      std::string("\x1b_Gi=31;OK\x1b\\") + kXterm,
                      {},
                      800,
                      600},
                     "\x1b_Ga=T,f=32",
                     "\x1b_Ga=d,d=I,q=2,i=31\x1b\\"},
        PicturesCase{
            {"sixel_forced_on_a_silent_terminal", "", {"QUIBEL_TANVOR_PICTURES=sixel"}, 800, 600},
            "\x1bP9;1;0q",
            "\x1b[2J"},
        PicturesCase{{"sixel_forced_by_the_command_line",
                      "",
                      {"QUIBEL_TANVOR_PICTURES=off"},
                      800,
                      600,
                      {"--pictures=sixel"}},
                     "\x1bP9;1;0q",
                     "\x1b[2J"}),
    [](const testing::TestParamInfo<PicturesCase>& info) {
      return std::string(info.param.terminal.name);
    });

struct ResizeCase {
  const char* name;
  std::string later_answer;   // to the sizes asked for again
  std::string picture_after;  // how the whole picture begins after the change
};

class ResizedTerminalTest : public testing::TestWithParam<ResizeCase> {};

// After a change of size that TIOCGWINSZ tells in cells only, the terminal is asked for its sizes
// in pixels again, between frames; its answer lays the picture out anew and is no key. A terminal
// that does not answer keeps the cells' size it had, after the deadline.
TEST_P(ResizedTerminalTest, SizesAskedAgainLayOutThePictureAndAreNoKeys) {
  TerminalScript script;
  // 100 x 30 cells of 8 x 20 pixels.
  script.answer = std::string("\x1b[4;600;800t\x1b[6;20;8t") + kXterm;
  script.later_size_answer = GetParam().later_answer;
  ScriptedTerminal terminal({QUIBEL_PROGRAM}, script);
  ASSERT_TRUE(terminal.AwaitOutput("\x1bP9;1;0q\"1;1;640;"));
  const std::size_t resized_at = terminal.Output().size();
  terminal.Resize(15, 50, 0, 0);
  kill(terminal.pid(), SIGWINCH);
  ASSERT_TRUE(testing_support::Eventually([&] { return terminal.LaterSizeQuestions() >= 1; }))
      << "not asked again";
  ASSERT_TRUE(testing_support::Eventually([&] {
    return terminal.Output().find(GetParam().picture_after, resized_at) != std::string::npos;
  }));
  // Frames of the old layout may go on until the signal is seen; once the question is out, there
  // is one layout only: none for the cells before the answer came.
  const std::string output = terminal.Output();
  const std::size_t asked_at = output.find("\x1b[14t", output.find("\x1b[c"));
  ASSERT_NE(asked_at, std::string::npos);
  EXPECT_EQ(Count(output.substr(asked_at), "\x1bP9;1;0q\"1;1;"),
            Count(output.substr(asked_at), GetParam().picture_after));
  // No byte of the answer was a key: Escape among them would have ended the run.
  ASSERT_TRUE(terminal.Running());
  terminal.Type("\x1b");
  const auto result = terminal.Await();
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->exit_status, 0);
  ExpectGivenBack(terminal);
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, ResizedTerminalTest,
    testing::Values(
        // Its font made twice as large: 50 x 15 cells of 16 x 40, the same 800 x 600 pixels, where
        // the old cells would make the picture half as large.
        ResizeCase{"answered", std::string("\x1b[4;600;800t\x1b[6;40;16t") + kXterm,
                   "\x1bP9;1;0q\"1;1;640;"},
        ResizeCase{"silent", "", "\x1bP9;1;0q\"1;1;320;"}),
    [](const testing::TestParamInfo<ResizeCase>& info) { return std::string(info.param.name); });

// Under a user's limit that leaves no thread for the pictures, a terminal that draws them is
// told why there are none and gets the plain streams' run, ended with status 0.
TEST(PictureThreadLimitTest, NoThreadToBeHadMeansThePlainStreamsRun) {
  const testing_support::LimitedProgram program(QUIBEL_PROGRAM);
  TerminalScript script;
  script.answer = kKitty;
  script.pixel_width = 800;
  script.pixel_height = 600;
  // The leak check at the end of a sanitized run needs a thread of its own.
  ScriptedTerminal terminal(
      program.Command({"/usr/bin/prlimit", "--nproc=1"}, {"ASAN_OPTIONS=detect_leaks=0"}), script);
  ASSERT_TRUE(
      terminal.AwaitOutput("quibel-tanvor: no terminal: cannot start the pictures' thread: "))
      << terminal.Output();
  ASSERT_TRUE(terminal.AwaitOutput("Illegal")) << terminal.Output();
  const auto result = terminal.TypeUntilEnd("x\n");
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->exit_status, 0);
  // Neither asked about pictures nor sent one.
  EXPECT_EQ(terminal.Output().find("\x1b_G"), std::string::npos);
}

// A terminal that reads only 1 MB/s: frames keep coming, fewer of them, and Escape still ends
// the run at once, with no backlog of frames to wait for; in either protocol.
class SlowTerminalTest : public testing::TestWithParam<const char*> {};

TEST_P(SlowTerminalTest, FramesKeepComingAndEscapeEndsAtOnce) {
  TerminalScript script;
  script.answer = GetParam();
  script.pixel_width = 800;
  script.pixel_height = 600;
  script.bytes_per_second = 1'000'000;
  ScriptedTerminal terminal({QUIBEL_PROGRAM}, script);
  ASSERT_TRUE(testing_support::Eventually([&] { return Frames(terminal.Output()) >= 3; }));
  const auto typed = std::chrono::steady_clock::now();
  // Typed once: a key typed after the terminal is given back would be echoed.
  terminal.Type("\x1b");
  const auto result = terminal.Await();
  const auto took = std::chrono::steady_clock::now() - typed;
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->exit_status, 0);
  std::printf("Escape to the end over 1 MB/s: %.0f ms, %zu frames\n",
              std::chrono::duration<double, std::milli>(took).count(), Frames(terminal.Output()));
  // A backlog of whole frames would take seconds to drain at this rate.
  EXPECT_LT(took, std::chrono::milliseconds(1500));
}

INSTANTIATE_TEST_SUITE_P(Terminals, SlowTerminalTest, testing::Values(kXterm, kKitty),
                         [](const testing::TestParamInfo<const char*>& info) {
                           return std::string(info.index == 0 ? "xterm" : "kitty");
                         });

}  // namespace
