#include "console/keyboard.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "console/drawing.h"
#include "console/endings.h"
#include "console/generator.h"
#include "console/pc_keys.h"
#include "console/timer.h"
#include "tests/support/console_fixture.h"
#include "tests/support/reference.h"

namespace {

using namespace console;
using testing_support::ConsoleTest;
using testing_support::KeyDown;
using testing_support::Signal;

const InputEvent kShift = KeyDown(0, scan::kLeftShift);
const InputEvent kLetterA = KeyDown('a', 30);
const InputEvent kEscapeKey = KeyDown(27, scan::kEscape);

// Draws and checks between steps as the demo does, long enough for the host to be looked at.
void CheckForAWhile() {
  // Lines, each a quarter of a figure.
  for (int i = 0; i < 4 * 4 * kFiguresPerService; ++i) {
    DrawLine(0, 0, 0, 0);
    CheckBreakKeys();
  }
}

TEST_F(ConsoleTest, PollKeyGivesCharactersAndExtendedKeysOldestFirst) {
  QueueKey('a', 30);
  QueueKey(0, 59);  // F1
  QueueKey(27, 1);
  EXPECT_EQ(PollKey(), "a");
  EXPECT_EQ(PollKey(), std::string("\0\x3b", 2));
  EXPECT_EQ(PollKey(), "\x1b");
  EXPECT_EQ(PollKey(), "");
}

TEST_F(ConsoleTest, TheQueueHoldsFifteenKeysAndDropsTheRest) {
  for (char key = 'a'; key < 'a' + 17; ++key) QueueKey(key, 0);
  std::string taken;
  for (std::string key = PollKey(); !key.empty(); key = PollKey()) taken += key;
  EXPECT_EQ(taken, "abcdefghijklmno");
}

TEST_F(ConsoleTest, KeysArriveIntoTheQueueBetweenStepsButShiftAddsNothing) {
  host().Script(kShift);
  host().Script(KeyDown(0, scan::kCapsLock));
  host().Script(kLetterA);
  host().Script({InputKind::kKeyUp, 'a', 30});
  CheckForAWhile();
  EXPECT_EQ(PollKey(), "a");
  EXPECT_EQ(PollKey(), "");
}

struct TimerCase {
  std::uint64_t nanoseconds;
  std::uint64_t ticks;
};

// 1193182 / 65536 ticks a second, counted from the host's clock in nanoseconds.
TEST(Timer, CountsTicksFromTheHostsClock) {
  const TimerCase cases[] = {
      {0, 0},
      {54'925'401, 0},  // tick 1 starts at 54.9254015 ms
      {54'925'402, 1},
      {988'000'000, 17},
      {989'000'000, 18},  // tick 18 starts at 988.6 ms
      {10'000'000'000, 182},
      {86'400'000'000'000, 1'573'042},                 // a day
      {18'000'000'000'000'000'000u, 327'717'224'121},  // centuries, without overflowing
  };
  for (const TimerCase& timer : cases) {
    EXPECT_EQ(TimerTicksAt(timer.nanoseconds), timer.ticks) << timer.nanoseconds;
  }
  // Each tick starts at the first nanosecond that counts it, past the 32-bit counter's end too.
  for (const std::uint64_t tick :
       {1ull, 18ull, 36ull, 65536ull, 1193182ull, 4294967296ull, 300'000'000'000ull}) {
    EXPECT_EQ(TimerTicksAt(TimerTickStart(tick)), tick) << tick;
    EXPECT_EQ(TimerTicksAt(TimerTickStart(tick) - 1), tick - 1) << tick;
  }
}

TEST_F(ConsoleTest, ThePauseWaitsThirtySixTicks) {
  PauseSeconds(2);
  EXPECT_EQ(host().ticks(), 36u);
}

TEST_F(ConsoleTest, ThePauseIsRoundedToWholeTicks) {
  // 3 s is 54.6 ticks and 2.5 s 45.5: a fraction of one half or more rounds up, not down.
  const std::pair<double, std::uint32_t> cases[] = {{0, 0},  {1, 18},   {0.5, 9}, {10, 182},
                                                    {3, 55}, {2.5, 46}, {0.1, 2}, {-1, 0}};
  for (const auto& [seconds, ticks] : cases) {
    Start();
    PauseSeconds(seconds);
    EXPECT_EQ(host().ticks(), ticks) << seconds;
  }
}

TEST_F(ConsoleTest, AnyKeyGoingDownEndsThePauseAndStaysQueued) {
  host().Script({InputKind::kKeyUp, 'x', 45}, 3);  // a release does not count
  host().Script(kEscapeKey, 10);
  PauseSeconds(2);
  EXPECT_EQ(host().ticks(), 10u);
  EXPECT_EQ(PollKey(), "\x1b");
}

TEST_F(ConsoleTest, ShiftAloneEndsThePauseAndLeavesTheQueueEmpty) {
  host().Script(kShift, 7);
  PauseSeconds(2);
  EXPECT_EQ(host().ticks(), 7u);
  EXPECT_EQ(PollKey(), "");
}

TEST_F(ConsoleTest, KeysQueuedBeforeThePauseDoNotShortenIt) {
  QueueKey('a', 30);
  PauseSeconds(2);
  EXPECT_EQ(host().ticks(), 36u);
  EXPECT_EQ(PollKey(), "a");
}

struct TypedAheadCase {
  const char* name;
  std::vector<InputEvent> before;  // arrived before the pause began
  int key_at_tick;                 // a key going down in the pause, or -1 for none
  std::uint32_t ends_at_tick;
  std::string queued;
};

TEST_F(ConsoleTest, KeysThatArrivedBeforeThePauseAreQueuedAndOnlyANewKeyEndsIt) {
  const TypedAheadCase cases[] = {
      {"a key", {{InputKind::kKeyDown, 'a', 30}}, -1, 36, "a"},
      {"Escape and Shift", {kEscapeKey, kShift}, -1, 36, "\x1b"},
      {"a key, then one in the pause", {{InputKind::kKeyDown, 'a', 30}}, 12, 12, "ab"},
      // Acted on by the next check, which comes at once.
      {"a quit", {Signal(InputKind::kQuit)}, -1, 0, ""},
  };
  for (const TypedAheadCase& test : cases) {
    Start();
    for (const InputEvent& event : test.before) host().Script(event);
    if (test.key_at_tick >= 0) {
      host().Script({InputKind::kKeyDown, 'b', 48}, static_cast<std::uint32_t>(test.key_at_tick));
    }
    PauseSeconds(2);
    EXPECT_EQ(host().ticks(), test.ends_at_tick) << test.name;
    std::string queued;
    for (std::string key = PollKey(); !key.empty(); key = PollKey()) queued += key;
    EXPECT_EQ(queued, test.queued) << test.name;
  }
}

TEST_F(ConsoleTest, PauseHaltsUntilAKeyOtherThanShiftsLocksAndInsert) {
  host().Script(Signal(InputKind::kPause));
  host().Script(kShift, 5);
  host().Script(KeyDown(0, scan::kNumLock), 6);
  host().Script(KeyDown(0, scan::kInsert), 7);
  host().Script(kLetterA, 50);          // ends the halt, and is thrown away
  host().Script(KeyDown('b', 48), 50);  // arrives after the halt
  CheckForAWhile();
  EXPECT_EQ(host().ticks(), 50u);
  EXPECT_EQ(PollKey(), "b");
  EXPECT_EQ(PollKey(), "");
}

TEST_F(ConsoleTest, CtrlBreakDiscardsTheQueuePrintsBreakAndEndsAfterAKey) {
  EnterGraphicsScreen();
  QueueKey('q', 16);
  host().Script(Signal(InputKind::kCtrlBreak), 0, 3);
  host().Script(kLetterA, 100);  // the key that answers the prompt
  const int status = RunToExit(CheckForAWhile);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(GraphicsTextRow(1).substr(0, 7), "*Break*");
  EXPECT_EQ(GraphicsTextRow(2).substr(0, 31), "Hit any key to return to system");
  EXPECT_EQ(host().ticks(), 100u);
  // The ending gives back the text screen, cleared, with the cursor shown.
  EXPECT_EQ(screen().mode, ScreenMode::kText);
  EXPECT_EQ(TextRow(1), std::string(80, ' '));
  EXPECT_TRUE(screen().cursor_visible);
}

TEST_F(ConsoleTest, QuitEndsTheRunAtTheNextCheck) {
  host().Script(Signal(InputKind::kQuit));
  EXPECT_EQ(RunToExit(CheckForAWhile), 0);
}

// The error ending with each arrangement of standard input and output.
struct EndingCase {
  const char* name;
  bool input_redirected;
  bool output_redirected;
  bool prompt;
};

TEST_F(ConsoleTest, TheErrorEndingPromptsOnlyWhenBothStreamsAreTheConsole) {
  const EndingCase cases[] = {
      {"both the console", false, false, true},
      {"input redirected", true, false, false},
      {"output redirected", false, true, false},
      {"both redirected", true, true, false},
  };
  for (const EndingCase& ending : cases) {
    Start({true, true}, {ending.input_redirected, ending.output_redirected});
    host().Script(kShift, 10);  // Shift alone does not answer the prompt
    host().Script(kLetterA, 11);
    EXPECT_EQ(RunToExit([] { FailWith(kIllegalFunctionCall, "SetCursor"); }), 0) << ending.name;
    const std::string& written = host().output();
    if (ending.output_redirected) {
      EXPECT_EQ(written, "\r\nIllegal function call in SetCursor\r\n") << ending.name;
    } else {
      EXPECT_EQ(written, "") << ending.name;
      EXPECT_EQ(TextRow(2).substr(0, 35), "Illegal function call in SetCursor ") << ending.name;
      EXPECT_EQ(TextRow(4).substr(0, 31),
                ending.prompt ? "Hit any key to return to system" : std::string(31, ' '))
          << ending.name;
    }
    // The prompt waits for the letter, not for Shift; without it nothing is waited for.
    EXPECT_EQ(host().ticks(), ending.prompt ? 11u : 0u) << ending.name;
  }
}

TEST_F(ConsoleTest, KeysQueuedBeforeThePromptDoNotAnswerIt) {
  QueueKey('a', 30);
  host().Script(kLetterA, 3);  // during the delay: thrown away with the queue
  host().Script(KeyDown('b', 48), 40);
  EXPECT_EQ(RunToExit([] { FailWith(kIllegalFunctionCall, "x"); }), 0);
  EXPECT_EQ(host().ticks(), 40u);
}

TEST_F(ConsoleTest, WithoutAGraphicsModeEnteringItIsAnIllegalFunctionCall) {
  Start({true, false}, {true, false});
  EXPECT_EQ(RunToExit(EnterGraphicsScreen), 0);
  EXPECT_EQ(TextRow(2).substr(0, 46), "Illegal function call in EnterGraphicsScreen  ");
}

TEST_F(ConsoleTest, RedirectedInputIsReadAByteAtATimeUntilItEnds) {
  Start({true, true}, {true, false});
  host().TypeInput(std::string("a\0\xff", 3));
  EXPECT_EQ(PollKey(), "a");
  EXPECT_EQ(PollKey(), std::string(1, '\0'));
  EXPECT_EQ(PollKey(), "\xff");
  EXPECT_EQ(PollKey(), "");  // nothing yet, and no waiting for it
  host().EndInput();
  CheckForAWhile();
  EXPECT_EQ(RunToExit([] { PollKey(); }), 0);
}

struct ClockCase {
  TimeOfDay time;
  float seconds;
};

TEST_F(ConsoleTest, SecondsSinceMidnightIsRoundedToSinglePrecision) {
  const ClockCase cases[] = {
      {{0, 0, 0, 0}, 0.0f},         {{0, 0, 0, 1}, 0.01f},         {{12, 0, 0, 50}, 43200.5f},
      {{13, 45, 7, 33}, 49507.33f}, {{23, 59, 59, 99}, 86399.99f}, {{9, 30, 15, 7}, 34215.07f},
  };
  for (const ClockCase& clock : cases) {
    host().SetTimeOfDay(clock.time);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(SecondsSinceMidnight()),
              std::bit_cast<std::uint32_t>(clock.seconds))
        << clock.time.hour << ":" << clock.time.minute << ":" << clock.time.second << "."
        << clock.time.hundredths;
  }
}

struct SeedCase {
  std::uint32_t before;
  double seed;
  std::uint32_t after;
};

TEST_F(ConsoleTest, SeedingMixesTheSeedsHighBitsIntoTheStateAndKeepsItsLowByte) {
  const SeedCase cases[] = {
      {0x050000, 0.0, 0x000000},
      {0x050000, 43200.5, 0x58F500},  // 0x40E51810_00000000: 0x40E5 ^ 0x1810
      {0x1234AB, 43200.5, 0x58F5AB},
      {0x000000, -2.0, 0xC00000},              // 0xC0000000_00000000
      {0xFFFFFF, 1.0 + 0x1234p-32, 0x3FF1FF},  // 0x3FF00001_23400000: 0x3FF0 ^ 0x0001
  };
  for (const SeedCase& seed : cases) {
    SetGeneratorState(seed.before);
    SeedRandom(seed.seed);
    EXPECT_EQ(GeneratorState(), seed.after) << seed.seed;
  }
}

TEST_F(ConsoleTest, TheGeneratorStepsItsStateAndNeverReachesOne) {
  SetGeneratorState(0);
  EXPECT_EQ(NextRandom(), 12820163.0f / 16777216.0f);
  EXPECT_EQ(GeneratorState(), 12820163u);
  // The state before the largest result is the one that steps to 2^24 - 1.
  std::uint32_t before = 0;
  while (testing_support::ReferenceGenerator::Step(before) != 0xFFFFFF) ++before;
  SetGeneratorState(before);
  const float largest = NextRandom();
  EXPECT_LT(largest, 1.0f);
  EXPECT_EQ(largest, 1.0f - 0x1p-24f);
  // The same step, giving the state itself.
  SetGeneratorState(before);
  EXPECT_EQ(NextRandomState(), 0xFFFFFFu);
  EXPECT_EQ(GeneratorState(), 0xFFFFFFu);
}

TEST_F(ConsoleTest, StartingAgainGivesTheStartUpState) {
  NextRandom();
  QueueKey('a', 30);
  EnterGraphicsScreen();
  Start();
  EXPECT_EQ(GeneratorState(), kInitialRandomState);
  EXPECT_EQ(PollKey(), "");
  EXPECT_EQ(screen().mode, ScreenMode::kText);
}

}  // namespace
