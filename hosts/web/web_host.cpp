#include "hosts/web/web_host.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "console/keyboard.h"
#include "console/speed.h"
#include "hosts/common/clock_reading.h"
#include "hosts/common/title.h"
#include "hosts/picture/frame.h"
#include "hosts/picture/screen_changes.h"
#include "hosts/picture/viewport.h"
#include "hosts/web/web_clock.h"

// The page's side, in web_host.js.
extern "C" {
void qt_web_listen();
// The source image, `width` x `height` RGBA pixels at `rgba`, whole and current; the part at
// `x`, `y`, `part_width` x `part_height` changed since the last.
void qt_web_put(const std::uint32_t* rgba, int width, int height, int x, int y, int part_width,
                int part_height);
void qt_web_output_size(int* width, int* height);
void qt_web_draw(int x, int y, int width, int height, int enlarged_width, int enlarged_height);
// Yields to the browser until the first of: the next animation frame when `until_frame`, a key
// when `until_key`, `timeout` milliseconds (never, when negative). Returns the animation frame's
// time when that came first, else a negative number.
double qt_web_wait(double timeout, int until_frame, int until_key);
void qt_web_wake();
void qt_web_toggle_full_screen();
void qt_web_local_time(int* reading);
void qt_web_report(double frames, double figures, int graphics, double given_up_ms);
void qt_web_title(const char* title);
void qt_web_keep_picture(const std::uint8_t* indexes, int width, int height,
                         const std::uint8_t* palette, double figures, const char* clock);
// Tells the page the run has ended and yields for good.
void qt_web_end(int status);
}

namespace hosts::web {

namespace {

// At full speed the drawing looks in every few microseconds; the clock is read at one look in
// a few, so that reading it costs next to nothing beside the drawing.
constexpr int kLooksPerClockReading = 8;

}  // namespace

WebHost::WebHost(std::optional<console::TimeOfDay> fixed_clock) : fixed_clock_(fixed_clock) {
  qt_web_listen();
}

void WebHost::Show(const console::Screen& screen) {
  screen_ = &screen;
  screen_pending_ = true;
  FollowSpeed();
  if (--looks_until_clock_ > 0) return;
  looks_until_clock_ = kLooksPerClockReading;
  if (emscripten_get_now() < share_.YieldAt()) return;
  Present();
  const double frame = qt_web_wait(-1, 1, 0);
  // Only frames that follow one another while drawing say how the drawing keeps to the display.
  share_.FrameBegan(frame, drawing_);
  drawing_ = true;
}

bool WebHost::WaitForInput(console::InputEvent& event, console::Deadline deadline) {
  using Kind = console::Deadline::Kind;
  for (;;) {
    if (!input_.empty()) {
      event = input_.front();
      input_.pop_front();
      return true;
    }
    if (deadline.kind == Kind::kNow) return false;
    FollowSpeed();
    drawing_ = false;
    const bool news = screen_pending_ && screen_ != nullptr;
    if (deadline.kind == Kind::kNever) {
      // Before a wait without end the screen goes on the page at once.
      if (news) Present();
      qt_web_wait(-1, 0, 1);
      continue;
    }
    const double timeout = MillisecondsUntil(deadline.time, Now());
    if (timeout <= 0) return false;
    // A timed wait, such as the paced drawing's many short ones between figures, shows the
    // screen at the refresh that comes while it waits: once a refresh, not once a wait.
    const double frame = qt_web_wait(timeout, news ? 1 : 0, 1);
    if (frame >= 0) {
      Present();
      share_.FrameBegan(frame, false);
    }
  }
}

std::uint64_t WebHost::Now() { return NanosecondsAt(emscripten_get_now()); }

console::TimeOfDay WebHost::LocalTime() {
  if (fixed_clock_) return *fixed_clock_;
  int reading[4] = {};
  qt_web_local_time(reading);
  return {reading[0], reading[1], reading[2], reading[3]};
}

// Never called while the screens show the text; should it be, the text is not lost.
void WebHost::WriteOutput(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

void WebHost::KeepPicture(const console::Screen& screen, const console::PictureFacts& facts) {
  const picture::IndexedPicture picture = picture::ComposeIndexed(screen);
  std::array<std::uint8_t, console::kPalette.size() * 3> palette{};
  for (std::size_t index = 0; index < console::kPalette.size(); ++index) {
    palette[index * 3] = console::EightBitLevel(console::kPalette[index].red);
    palette[index * 3 + 1] = console::EightBitLevel(console::kPalette[index].green);
    palette[index * 3 + 2] = console::EightBitLevel(console::kPalette[index].blue);
  }
  const std::string clock = facts.clock_read ? FormatClockReading(facts.clock) : "";
  qt_web_keep_picture(picture.pixels.data(), picture.width, picture.height, palette.data(),
                      static_cast<double>(facts.figures), clock.c_str());
}

void WebHost::Exit(int status) {
  if (screen_pending_ && screen_ != nullptr) Present();
  qt_web_end(status);
  // The page never lets the program go on after its end.
  std::abort();
}

// A new speed (Ctrl+F11, Ctrl+F12) and a halt by Pause go into the document's title.
void WebHost::FollowSpeed() {
  const std::uint32_t speed = console::Speed();
  const bool halted = console::Halted();
  if (speed == titled_speed_ && halted == titled_halted_) return;
  titled_speed_ = speed;
  titled_halted_ = halted;
  qt_web_title(TitleOf(speed, halted).c_str());
}

bool WebHost::Key(const BrowserKey& key, bool down) {
  if (!down) {
    const auto released = KeyUp(key.code);
    if (released) Queue(*released);
    return released.has_value();
  }
  const KeyEffect effect = KeyDown(key);
  if (effect.toggle_full_screen) qt_web_toggle_full_screen();
  if (effect.input) Queue(*effect.input);
  return effect.owned;
}

void WebHost::Queue(const console::InputEvent& event) {
  input_.push_back(event);
  qt_web_wake();
}

void WebHost::Present() {
  const console::Screen& screen = *screen_;
  const bool graphics = screen.mode == console::ScreenMode::kGraphics;
  source_width_ = picture::SourceWidth(screen.mode);
  source_height_ = picture::SourceHeight(screen.mode);
  // Only what changed is composed, and goes onto the page in one piece that holds it all.
  const std::vector<picture::Rect>& parts = changes_.Take(screen);
  if (!parts.empty()) {
    int left = source_width_, top = source_height_, right = 0, bottom = 0;
    for (const picture::Rect& part : parts) {
      picture::ComposePart(screen, part, pixels_.data(), source_width_, picture::kPaletteRgbaBytes);
      left = std::min(left, part.x);
      top = std::min(top, part.y);
      right = std::max(right, part.x + part.width);
      bottom = std::max(bottom, part.y + part.height);
    }
    qt_web_put(pixels_.data(), source_width_, source_height_, left, top, right - left,
               bottom - top);
  }
  screen_pending_ = false;
  Redraw();
  ++frames_;
  qt_web_report(static_cast<double>(frames_), static_cast<double>(console::FiguresDrawn()),
                graphics ? 1 : 0,
                static_cast<double>(console::PaceGivenUp()) / kNanosecondsPerMillisecond);
}

void WebHost::Redraw() {
  if (source_width_ == 0) return;
  int output_width = 0;
  int output_height = 0;
  qt_web_output_size(&output_width, &output_height);
  const picture::Viewport viewport =
      picture::FitPicture(output_width, output_height, source_width_, source_height_);
  qt_web_draw(viewport.picture.x, viewport.picture.y, viewport.picture.width,
              viewport.picture.height, viewport.EnlargedWidth(source_width_),
              viewport.EnlargedHeight(source_height_));
}

}  // namespace hosts::web
