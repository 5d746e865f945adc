// Pictures of the screen kept at the user's asking: taken between two figures, with the count
// and the clock reading that let the render tool draw the same picture, and never a key.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "console/host.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "console/speed.h"
#include "console/start.h"
#include "demo/demo.h"
#include "figures/figure_recorder.h"
#include "hosts/memory/memory_host.h"
#include "tests/support/console_fixture.h"

namespace {

using console::InputKind;
using testing_support::Signal;

constexpr console::TimeOfDay kNoon = {12, 0, 0, 50};

// A memory host that keeps each picture, and whether it was asked for in a rectangle's middle.
class PictureHost : public hosts::MemoryHost {
 public:
  struct Kept {
    std::unique_ptr<console::Screen> screen;
    console::PictureFacts facts;
    bool asked_mid_rectangle;
  };

  PictureHost(const figures::FigureRecorder& recorder, console::TimeOfDay clock)
      : recorder_(recorder) {
    SetTimeOfDay(clock);
  }

  std::vector<Kept> kept;

  bool WaitForInput(console::InputEvent& event, console::Deadline deadline) override {
    const bool got = MemoryHost::WaitForInput(event, deadline);
    if (got && event.kind == InputKind::kKeepPicture) {
      asked_mid_rectangle_ = recorder_.sides_drawn() != 0;
    }
    return got;
  }
  void KeepPicture(const console::Screen& screen, const console::PictureFacts& facts) override {
    kept.push_back({std::make_unique<console::Screen>(screen), facts, asked_mid_rectangle_});
  }

 private:
  const figures::FigureRecorder& recorder_;
  bool asked_mid_rectangle_ = false;
};

// Runs the demo until `last` figures are drawn or it waits for ever.
void RunUntil(PictureHost& host, figures::FigureRecorder& recorder, std::uint32_t speed) {
  console::StartConsole(host);
  console::SetSpeed(speed);
  console::SetDrawObserver(&recorder);
  try {
    demo::RunDemo();
  } catch (const figures::FigureRecorder::Stop&) {
  } catch (const hosts::MemoryHost::WaitedForever&) {
  }
  console::SetDrawObserver(nullptr);
}

// The graphics screen after the first `figures` figures of the run at `clock`.
std::vector<std::uint8_t> PixelsAfter(console::TimeOfDay clock, std::uint64_t figures) {
  figures::FigureRecorder recorder(figures);
  PictureHost host(recorder, clock);
  RunUntil(host, recorder, console::kFullSpeed);
  const auto& pixels = console::CurrentScreen().pixels;
  return {pixels.begin(), pixels.end()};
}

TEST(KeptPicture, OnTheTitleItHoldsTheTextAndNeitherEndsThePauseNorQueuesAKey) {
  figures::FigureRecorder recorder(1);
  PictureHost host(recorder, kNoon);
  host.Script(Signal(InputKind::kKeepPicture), 3);
  RunUntil(host, recorder, console::kFullSpeed);
  ASSERT_EQ(host.kept.size(), 1u);
  const PictureHost::Kept& title = host.kept.front();
  EXPECT_EQ(title.screen->mode, console::ScreenMode::kText);
  EXPECT_EQ(title.facts.figures, 0u);
  EXPECT_FALSE(title.facts.clock_read);
  // Row 8 from column 26 holds the title's first letter.
  EXPECT_EQ(title.screen->text[7 * console::kTextColumns + 25].character, 'Q');
  // The pause ran its 36 ticks, and the first figure found nothing queued.
  EXPECT_GE(host.ticks(), 36u);
  EXPECT_EQ(console::PollKey(), "");
}

struct DrawingCase {
  const char* name;
  std::uint32_t speed;
  console::TimeOfDay clock;
  // Paced from the start, the first look comes once the first figure is whole, also when the run
  // begins with a rectangle.
  bool starts_with_rectangle;
};

class KeptWhileDrawing : public ::testing::TestWithParam<DrawingCase> {};

// At every look in a stretch of the run, the picture is the render's at the count it records.
TEST_P(KeptWhileDrawing, IsTheScreenAfterWholeFiguresAtTheCountItRecords) {
  bool some_asked_mid_rectangle = false;
  // The first look is the title pause's, for what arrived before it; the drawing's follow.
  for (int look = 2; look <= 25; ++look) {
    SCOPED_TRACE("asked at look " + std::to_string(look));
    figures::FigureRecorder recorder(2000);
    PictureHost host(recorder, GetParam().clock);
    host.Script(Signal(InputKind::kKeepPicture), 36, look);
    RunUntil(host, recorder, GetParam().speed);
    ASSERT_EQ(host.kept.size(), 1u);
    const PictureHost::Kept& kept = host.kept.front();
    some_asked_mid_rectangle |= kept.asked_mid_rectangle;
    EXPECT_TRUE(kept.facts.clock_read);
    EXPECT_EQ(kept.facts.clock.second, GetParam().clock.second);
    EXPECT_EQ(kept.facts.clock.hundredths, GetParam().clock.hundredths);
    ASSERT_GT(kept.facts.figures, 0u);
    const auto& pixels = kept.screen->pixels;
    EXPECT_TRUE(std::vector<std::uint8_t>(pixels.begin(), pixels.end()) ==
                PixelsAfter(GetParam().clock, kept.facts.figures));
  }
  EXPECT_FALSE(some_asked_mid_rectangle) << "a look in the middle of a rectangle";
}

INSTANTIATE_TEST_SUITE_P(
    Speeds, KeptWhileDrawing,
    ::testing::Values(DrawingCase{"FullSpeed", console::kFullSpeed, kNoon, false},
                      DrawingCase{"Paced", 40, kNoon, false},
                      DrawingCase{"PacedFromARectangle", 40, {12, 0, 0, 53}, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
