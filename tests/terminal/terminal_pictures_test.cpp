// The program in a terminal played by the test, which answers its questions about pictures as
// xterm, kitty, a terminal that answers nothing, and one that answers garbage.
#include <gtest/gtest.h>
#include <termios.h>

#include <chrono>
#include <string>

#include "tests/terminal/scripted_terminal.h"

namespace {

using testing_support::ScriptedTerminal;
using testing_support::TerminalScript;

constexpr const char* kXterm = "\x1b[?63;1;2;4;6;9;15;16;22;28c";
constexpr const char* kKitty = "\x1b_Gi=31;OK\x1b\\\x1b[?62;c";
// Well-formed sequences that say nothing of use, and a graphics answer that is no answer.
constexpr const char* kGarbage =
    "\x1b_Gi=31;EBADF:what\x1b\\\x1b[?12;2$y\x1bP0$r\x1b\\\x1b[>0;1c\x1b[?1;2c";

struct TodaysRunCase {
  const char* name;
  std::string answer;
  std::vector<std::string> environment;
};

class TodaysRunTest : public testing::TestWithParam<TodaysRunCase> {};

// The title, then the error and the prompt (its words written one by one); the answers' bytes
// answer neither the title's pause nor the prompt, and none is left for the shell.
TEST_P(TodaysRunTest, TitleThenErrorAndPromptAndNoAnswerByteIsAKey) {
  TerminalScript script;
  script.answer = GetParam().answer;
  ScriptedTerminal terminal({QUIBEL_PROGRAM}, script, GetParam().environment);
  const termios before = terminal.Modes();
  ASSERT_TRUE(terminal.AwaitOutput("T A N V O R"));
  const auto title_shown = std::chrono::steady_clock::now();
  ASSERT_TRUE(terminal.AwaitOutput("Illegal")) << terminal.Output();
  // The pause lasts its two seconds: no answer byte ended it as a key.
  EXPECT_GE(std::chrono::steady_clock::now() - title_shown, std::chrono::milliseconds(1500));
  ASSERT_TRUE(terminal.AwaitOutput("system"));
  const auto result = terminal.TypeUntilEnd("x");
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->exit_status, 0);
  EXPECT_EQ(terminal.UnreadInput(), 0);
  const termios after = terminal.Modes();
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, TodaysRunTest,
    testing::Values(TodaysRunCase{"nothing", "", {}}, TodaysRunCase{"garbage", kGarbage, {}},
                    TodaysRunCase{"vt100", "\x1b[?1;2c", {}}, TodaysRunCase{"xterm", kXterm, {}},
                    TodaysRunCase{"kitty", kKitty, {}},
                    TodaysRunCase{"xterm_turned_off", kXterm, {"QUIBEL_TANVOR_PICTURES=off"}}),
    [](const testing::TestParamInfo<TodaysRunCase>& info) { return std::string(info.param.name); });

}  // namespace
