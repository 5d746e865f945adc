#include "demo/demo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "console/drawing.h"
#include "console/generator.h"
#include "console/pc_keys.h"
#include "console/speed.h"
#include "console/timer.h"
#include "figures/figure_recorder.h"
#include "tests/support/console_fixture.h"
#include "tests/support/reference.h"

namespace {

using namespace console;
using testing_support::ConsoleTest;
using testing_support::KeyDown;

constexpr TimeOfDay kNoonAndAHalf{12, 0, 0, 50};
constexpr TimeOfDay kMidnight{0, 0, 0, 0};

using StopDrawing = figures::FigureRecorder::Stop;

// Keeps a log of what the demo draws: "clear", "circle X Y R C", "rectangle X Y W H C".
class FigureLog : public figures::FigureRecorder {
 public:
  explicit FigureLog(std::uint64_t stop_after) : FigureRecorder(stop_after) {}

  std::vector<std::string> lines;
  // For each batch, whether the screen was black when it began.
  std::vector<bool> batch_started_black;
  // With a host to read the clock of, when each figure was drawn.
  const hosts::MemoryHost* clock = nullptr;
  std::vector<std::uint64_t> times;

 private:
  void BatchStarted() override {
    lines.push_back("clear");
    const auto& pixels = CurrentScreen().pixels;
    batch_started_black.push_back(
        std::all_of(pixels.begin(), pixels.end(), [](auto pixel) { return pixel == 0; }));
  }
  void FigureDrawn(const figures::Figure& figure) override {
    lines.push_back(figures::Describe(figure));
    if (clock != nullptr) times.push_back(clock->now());
  }
};

class DemoTest : public ConsoleTest {
 protected:
  // Runs the demo until it ends or `figures` are drawn; true when it ended by itself.
  bool Run(TimeOfDay clock, FigureLog& log) {
    host().SetTimeOfDay(clock);
    SetDrawObserver(&log);
    try {
      demo::RunDemo();
    } catch (const StopDrawing&) {
      return false;
    } catch (const hosts::MemoryHost::Exited& exited) {
      EXPECT_EQ(exited.status, 0);
      return true;
    }
    return false;
  }

  static std::vector<std::string> Figures(const FigureLog& log) {
    std::vector<std::string> figures;
    std::copy_if(log.lines.begin(), log.lines.end(), std::back_inserter(figures),
                 [](const std::string& line) { return line != "clear"; });
    return figures;
  }
};

struct KnownRun {
  const char* name;
  TimeOfDay clock;
  std::vector<std::string> first_figures;
};

TEST_F(DemoTest, KnownClockReadingsGiveKnownFigures) {
  const KnownRun runs[] = {
      {"12:00:00.50",
       kNoonAndAHalf,
       {"circle 501 209 32 10", "circle 368 419 114 7", "rectangle 747 318 84 44 10",
        "rectangle 134 200 42 99 4", "rectangle 203 57 42 30 5"}},
      {"midnight",
       kMidnight,
       {"circle 65 354 7 6", "rectangle 463 87 72 143 8", "rectangle 321 163 122 103 7",
        "circle 320 11 35 6", "circle 392 374 35 7"}},
  };
  for (const KnownRun& run : runs) {
    // The draw that is thrown away after seeding.
    Start();
    host().SetTimeOfDay(run.clock);
    SeedRandom(SecondsSinceMidnight());
    EXPECT_EQ(demo::RandomWhole(20), 16.0f) << run.name;

    Start();
    FigureLog log(5);
    EXPECT_FALSE(Run(run.clock, log)) << run.name;
    EXPECT_EQ(log.lines.front(), "clear") << run.name;
    EXPECT_EQ(Figures(log), run.first_figures) << run.name;
  }
}

struct WholeBound {
  float n;
  std::uint32_t draws;
};

// RandomWhole(n) is floor(u * n) + 1 for u = NextRandom(), the product taken in double
// precision, whatever the generator's state.
TEST_F(DemoTest, RandomWholeIsTheProductRoundedDownPlusOneFromEveryState) {
  constexpr std::uint32_t kEveryState = 1u << 24;
  const WholeBound bounds[] = {
      // The demo's bounds and the ends of the whole numbers it may be given, from each of the
      // generator's states in turn.
      {20, kEveryState},
      {2, kEveryState},
      {600, kEveryState},
      {500, kEveryState},
      {125, kEveryState},
      {10, kEveryState},
      {750, kEveryState},
      {350, kEveryState},
      {175, kEveryState},
      {150, kEveryState},
      {1, kEveryState},
      {65535, kEveryState},
      // Bounds that are not whole numbers or are out of that range, over a stretch of states.
      {65536, 1u << 16},
      {1e6f, 1u << 16},
      {2.5f, 1u << 16},
      {0.5f, 1u << 16},
      {0, 1u << 16},
      {-3, 1u << 16},
  };
  // The generator, stepped alongside the console's; its 2^24 steps pass every state once.
  using testing_support::ReferenceGenerator;
  constexpr auto next = ReferenceGenerator::Step;
  std::vector<bool> seen(kEveryState);
  std::uint32_t state = kInitialRandomState;
  for (std::uint32_t step = 0; step < kEveryState; ++step) seen[state = next(state)] = true;
  ASSERT_EQ(std::count(seen.begin(), seen.end(), true), kEveryState);
  for (const WholeBound& bound : bounds) {
    Start();
    state = kInitialRandomState;
    std::uint32_t wrong = 0;
    std::string first_wrong;
    for (std::uint32_t draw = 0; draw < bound.draws; ++draw) {
      state = next(state);
      const auto expected =
          static_cast<float>(ReferenceGenerator::Whole(ReferenceGenerator::Unit(state), bound.n));
      const float drawn = demo::RandomWhole(bound.n);
      if (drawn != expected && wrong++ == 0) {
        first_wrong = "state " + std::to_string(state) + ": " + std::to_string(drawn) +
                      " instead of " + std::to_string(expected);
      }
    }
    EXPECT_EQ(wrong, 0u) << "n = " << bound.n << ", first at " << first_wrong;
    // Both generators are still in step.
    EXPECT_EQ(NextRandom(), ReferenceGenerator::Unit(next(state))) << "n = " << bound.n;
  }
}

TEST_F(DemoTest, EachBatchHolds1751FiguresAndStartsOnABlackScreen) {
  FigureLog log(2 * 1751 + 10);
  Run(kMidnight, log);
  std::vector<std::size_t> clears;
  for (std::size_t i = 0; i < log.lines.size(); ++i) {
    if (log.lines[i] == "clear") clears.push_back(i);
  }
  // Each clear is followed by 1751 figures before the next.
  EXPECT_EQ(clears, (std::vector<std::size_t>{0, 1752, 3504}));
  EXPECT_EQ(log.batch_started_black, (std::vector<bool>{true, true, true}));
}

// A tool's stop (console/speed.h) comes right after figure N, as a watcher's does: the same
// figures told, the same pixels, and N figures counted; with nothing watching, the same pixels.
TEST_F(DemoTest, TheConsolesStopComesRightAfterTheLastFigureAsAWatchersDoes) {
  struct Reached {};
  const auto pixels = [] {
    const auto& screen = CurrentScreen().pixels;
    return std::vector<std::uint8_t>(screen.begin(), screen.end());
  };
  // The first figure at midnight is a circle, the second a rectangle; a look at the host falls
  // after each 32 figures, a batch ends after 1751.
  for (const int last : {1, 2, 3, 31, 32, 33, 1751, 1752, 1753}) {
    Start();
    FigureLog watched(last);
    EXPECT_FALSE(Run(kMidnight, watched)) << last;
    const std::vector<std::uint8_t> expected = pixels();

    Start();
    FigureLog told(figures::FigureRecorder::kNoLast);
    StopAfterFigure(last, [] { throw Reached{}; });
    EXPECT_THROW(Run(kMidnight, told), Reached) << last;
    EXPECT_EQ(told.lines, watched.lines) << last;
    EXPECT_EQ(FiguresDrawn(), static_cast<std::uint64_t>(last));
    EXPECT_TRUE(pixels() == expected) << last;

    Start();
    StopAfterFigure(last, [] { throw Reached{}; });
    host().SetTimeOfDay(kMidnight);
    EXPECT_THROW(demo::RunDemo(), Reached) << last;
    EXPECT_EQ(FiguresDrawn(), static_cast<std::uint64_t>(last));
    EXPECT_TRUE(pixels() == expected) << last;
  }
}

TEST_F(DemoTest, TheTitleStandsAtItsPlacesOnACleanScreenWithoutCursor) {
  // Keep the screen as it stood when the title pause began.
  struct TitleHost : hosts::MemoryHost {
    std::unique_ptr<Screen> at_pause;
    std::optional<Deadline> deadline;
    bool WaitForInput(InputEvent& event, Deadline wait) override {
      if (!at_pause && wait.kind != Deadline::Kind::kNow) {
        at_pause = std::make_unique<Screen>(CurrentScreen());
        deadline = wait;
      }
      return MemoryHost::WaitForInput(event, wait);
    }
  } title_host;
  StartConsole(title_host);
  FigureLog log(1);
  SetDrawObserver(&log);
  EXPECT_THROW(demo::RunDemo(), StopDrawing);

  ASSERT_TRUE(title_host.at_pause);
  const Screen& title = *title_host.at_pause;
  EXPECT_FALSE(title.cursor_visible);
  EXPECT_EQ(title_host.deadline->time, TimerTickStart(36));
  std::string expected(80 * 25, ' ');
  expected.replace(7 * 80 + 25, 27, "Q U I B E L     T A N V O R");
  expected.replace(9 * 80 + 33, 10, "Varn Oskel");
  expected.replace(10 * 80 + 36, 4, "1995");
  std::string shown;
  for (const TextCell& cell : title.text) {
    shown += static_cast<char>(cell.character);
    ASSERT_EQ(cell.attribute, kTextAttribute);
  }
  EXPECT_EQ(shown, expected);
}

TEST_F(DemoTest, EscapeDuringThePauseEndsItAndTheRunAfterTheFirstRectangle) {
  host().Script(KeyDown(27, scan::kEscape), 10);
  FigureLog log(100);
  EXPECT_TRUE(Run(kNoonAndAHalf, log));
  EXPECT_EQ(host().ticks(), 10u);  // the pause ended with the key
  EXPECT_EQ(Figures(log), (std::vector<std::string>{"circle 501 209 32 10", "circle 368 419 114 7",
                                                    "rectangle 747 318 84 44 10"}));
  EXPECT_EQ(screen().mode, ScreenMode::kText);
  EXPECT_TRUE(screen().cursor_visible);
}

// At any speed a run draws the same figures and pixels; only the time they take differs.
TEST_F(DemoTest, PacedRunsDrawWhatTheFullSpeedRunDrawsInTheTimeTheSpeedGives) {
  constexpr int kFigures = 2 * 1751 + 20;
  FigureLog full(kFigures);
  Run(kNoonAndAHalf, full);
  const auto full_screen = std::make_unique<Screen>(screen());
  const std::uint64_t drawing_began = TimerTickStart(36);  // after the title pause
  EXPECT_EQ(host().now(), drawing_began);
  for (const std::uint32_t speed : {1u, 1751u, 10000u, 100000000u}) {
    Start();
    SetSpeed(speed);
    FigureLog paced(kFigures);
    Run(kNoonAndAHalf, paced);
    EXPECT_EQ(paced.lines, full.lines) << speed;
    EXPECT_TRUE(screen().pixels == full_screen->pixels) << speed;
    // The last figure began (kFigures - 1) / speed seconds after the first: exactly while each
    // figure has its own look at the clock, a little sooner when a few share one.
    const std::uint64_t due = drawing_began + (kFigures - 1) * kNanosecondsPerSecond / speed;
    EXPECT_LE(host().now(), due) << speed;
    EXPECT_GE(host().now() + kNanosecondsPerSecond / 2000, due) << speed;
  }
}

// Where the host shows frames, the paced drawing wakes at most once a refresh and draws in one
// go what falls due before the next: the same figures and pixels, none late and none more than
// a refresh early. Below one figure a refresh, each figure still waits for its own time.
TEST_F(DemoTest, PacedDrawingOnADisplayWakesOnceARefreshAndKeepsEachFigureWithinOne) {
  constexpr std::uint64_t kRefresh = kNanosecondsPerSecond / 60;
  constexpr int kFigures = 2 * 1751 + 20;
  FigureLog full(kFigures);
  Run(kNoonAndAHalf, full);
  const auto full_screen = std::make_unique<Screen>(screen());
  const std::uint64_t drawing_began = TimerTickStart(36);  // after the title pause
  for (const std::uint32_t speed : {20u, 1751u, 10000u}) {
    StartOn(std::make_unique<hosts::MemoryHost>(HostAbilities{true, true, kRefresh}));
    SetSpeed(speed);
    FigureLog paced(kFigures);
    paced.clock = &host();
    const int waits_before = host().waits();
    Run(kNoonAndAHalf, paced);
    EXPECT_EQ(paced.lines, full.lines) << speed;
    EXPECT_TRUE(screen().pixels == full_screen->pixels) << speed;
    const std::uint64_t seconds = (kFigures - 1) / speed + 1;
    // The title's pause waits once; the drawing at most once a refresh, or once a figure.
    const int most = 1 + static_cast<int>(std::min<std::uint64_t>(
                             kFigures, seconds * (kNanosecondsPerSecond / kRefresh + 1)));
    EXPECT_LE(host().waits() - waits_before, most) << speed;
    ASSERT_EQ(paced.times.size(), static_cast<std::size_t>(kFigures)) << speed;
    for (int i = 0; i < kFigures; ++i) {
      const std::uint64_t due = drawing_began + i * kNanosecondsPerSecond / speed;
      ASSERT_LE(paced.times[i], due + 1) << speed << ", figure " << i;
      ASSERT_GE(paced.times[i] + kRefresh, due) << speed << ", figure " << i;
    }
  }
}

struct PacedEscapeCase {
  std::uint64_t escape_at;  // after the first figure, which is a circle
  std::size_t figures;      // drawn in all, the last a rectangle
};

TEST_F(DemoTest, EscapeDuringAPacedRunEndsItAfterTheNextRectangleDrawnOnTime) {
  // At midnight: a circle, then two rectangles; at one figure a second.
  const std::uint64_t second = kNanosecondsPerSecond;
  const PacedEscapeCase cases[] = {{second / 2, 2}, {second + second / 2, 3}};
  for (const PacedEscapeCase& escape : cases) {
    Start();
    SetSpeed(1);
    const std::uint64_t first = TimerTickStart(36);
    host().ScriptAt(KeyDown(27, scan::kEscape), first + escape.escape_at);
    FigureLog log(10);
    EXPECT_TRUE(Run(kMidnight, log));
    EXPECT_EQ(Figures(log).size(), escape.figures);
    EXPECT_TRUE(Figures(log).back().starts_with("rectangle"));
    EXPECT_EQ(host().now(), first + (escape.figures - 1) * second);
  }
}

struct KeysCase {
  const char* name;
  std::vector<KeyCodes> keys;
  std::optional<int> rectangles_before_the_end;  // none: the run does not end
};

TEST_F(DemoTest, EachRectangleTakesOneKeyAndOnlyEscapeEndsTheRun) {
  const KeyCodes escape{27, scan::kEscape}, letter{'a', 30}, f1{0, 59}, alt_x{0, 45};
  const KeysCase cases[] = {
      {"escape alone", {escape}, 1},
      {"two letters first", {letter, letter, escape}, 3},
      {"extended keys are not escape", {f1, alt_x, escape}, 3},
      {"no escape", {letter, f1}, std::nullopt},
      {"escape as the sixteenth key is lost",
       {letter, letter, letter, letter, letter, letter, letter, letter, letter, letter, letter,
        letter, letter, letter, letter, escape},
       std::nullopt},
  };
  for (const KeysCase& keys : cases) {
    Start();
    for (const KeyCodes key : keys.keys) QueueKey(key.character, key.scan);
    FigureLog log(200);
    const bool ended = Run(kMidnight, log);
    const std::vector<std::string> figures = Figures(log);
    const auto rectangles = std::count_if(figures.begin(), figures.end(), [](const std::string& f) {
      return f.starts_with("rectangle");
    });
    EXPECT_EQ(ended, keys.rectangles_before_the_end.has_value()) << keys.name;
    if (ended) {
      EXPECT_EQ(rectangles, *keys.rectangles_before_the_end) << keys.name;
      EXPECT_TRUE(figures.back().starts_with("rectangle")) << keys.name;
    }
  }
}

TEST_F(DemoTest, FiguresKeepToTheirBoundsAndColours) {
  FigureLog log(20000);
  Run(kNoonAndAHalf, log);
  std::set<int> colours;
  for (const std::string& figure : Figures(log)) {
    char kind[16];
    int a, b, c, d, e = 0;
    const int fields = std::sscanf(figure.c_str(), "%15s %d %d %d %d %d", kind, &a, &b, &c, &d, &e);
    if (fields == 5) {  // circle x y radius colour
      ASSERT_TRUE(a >= 1 && a <= 600 && b >= 1 && b <= 500 && c >= 1 && c <= 125) << figure;
      colours.insert(d);
    } else {
      ASSERT_EQ(fields, 6) << figure;
      ASSERT_TRUE(a >= 1 && a <= 750 && b >= 1 && b <= 350 && c >= 1 && c <= 175 && d >= 1 &&
                  d <= 150)
          << figure;
      colours.insert(e);
    }
  }
  EXPECT_EQ(colours, (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

// Finds a generator state from which the next rectangle figure meets `wanted`, and draws it.
template <typename Wanted>
void DrawRectangleWhere(Wanted wanted) {
  for (std::uint32_t state = 0; state < (1u << 24); ++state) {
    SetGeneratorState(state);
    ClearScreen();
    demo::DrawRectangleFigure();
    if (wanted()) return;
  }
  FAIL() << "no such rectangle";
}

struct RectangleCase {
  const char* name;
  bool (*wanted)();
  std::optional<int> lit_pixels;
};

TEST_F(DemoTest, RectanglesCoverTheirSidesInclusiveAndAreCutAtTheEdges) {
  EnterGraphicsScreen();
  using demo::height, demo::width, demo::x, demo::y;
  const RectangleCase cases[] = {
      {"smallest", [] { return width == 1 && height == 1 && x < 600; }, 4},
      {"whole", [] { return x + width < 640 && y + height < 480 && width > 20; }, {}},
      {"past the right edge", [] { return x < 640 && x + width > 639; }, {}},
      {"past the bottom edge", [] { return x + width < 640 && y + height > 479; }, {}},
      {"wholly right of the screen", [] { return x > 639; }, 0},
  };
  for (const RectangleCase& rectangle : cases) {
    DrawRectangleWhere(rectangle.wanted);
    const int left = x, top = y, right = static_cast<int>(x + width),
              bottom = static_cast<int>(y + height);
    int lit = 0, expected = 0;
    for (int py = 0; py < kGraphicsHeight; ++py) {
      for (int px = 0; px < kGraphicsWidth; ++px) {
        const bool on_side = ((py == top || py == bottom) && px >= left && px <= right) ||
                             ((px == left || px == right) && py >= top && py <= bottom);
        expected += on_side;
        lit += Pixel(px, py) != 0;
        ASSERT_EQ(Pixel(px, py), on_side ? demo::colour : 0)
            << rectangle.name << " at " << px << "," << py;
      }
    }
    if (rectangle.lit_pixels) {
      EXPECT_EQ(lit, *rectangle.lit_pixels) << rectangle.name;
    }
    EXPECT_EQ(lit, expected) << rectangle.name;
  }
}

TEST_F(DemoTest, WithoutAGraphicsModeTheTitleIsFollowedByTheErrorEnding) {
  Start({true, false}, {true, false});
  FigureLog log(1);
  EXPECT_TRUE(Run(kMidnight, log));
  EXPECT_TRUE(log.lines.empty());
  EXPECT_EQ(TextRow(8).substr(25, 27), demo::kTitleLine);
  EXPECT_EQ(TextRow(13).substr(0, 44), "Illegal function call in EnterGraphicsScreen");
}

}  // namespace
