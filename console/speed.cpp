#include "console/speed.h"

#include <algorithm>
#include <limits>

#include "console/keyboard_internal.h"
#include "console/speed_internal.h"
#include "console/start_internal.h"
#include "console/timer.h"

namespace console {

namespace detail {
int quarters_until_service = 0;
}  // namespace detail

using detail::kQuartersPerFigure;
using detail::quarters_until_service;
using detail::session;

namespace {

constexpr int kQuartersPerService = kFiguresPerService * kQuartersPerFigure;
// Paced, the clock is read at most this often where no frames are shown: each figure at low
// speeds, a few together above. Where frames are shown, once a refresh at most.
constexpr std::uint32_t kChecksPerSecond = 2000;
// Drawing that fell further behind than this (a halt, a busy machine) starts afresh from now
// rather than racing to make the time up.
constexpr std::uint64_t kMostBehind = kNanosecondsPerSecond / 20;
// At full speed the rate is measured from the clock read once every so many looks at the host,
// over spans of a second; a longer gap between readings (a halt) starts a new span.
constexpr int kLooksPerReading = 64;
constexpr std::uint64_t kMeasuredSpan = kNanosecondsPerSecond;
constexpr std::uint64_t kLongestGap = kNanosecondsPerSecond / 10;

struct Span {
  std::uint64_t time = 0;
  std::uint64_t quarters = 0;
};

constexpr std::uint64_t kNoStop = std::numeric_limits<std::uint64_t>::max();

struct Pacing {
  std::uint32_t speed = kFullSpeed;
  std::uint64_t quarters = 0;         // drawn since the start
  int planned = kQuartersPerService;  // the quarters the last look let be drawn before the next
  // Paced: the figure after the first `origin_figures` + n is due n / speed seconds after
  // `origin_time`.
  bool restart = true;
  std::uint64_t origin_time = 0;
  std::uint64_t origin_figures = 0;
  std::uint64_t next_check = 0;  // the figure after which the clock is read again
  std::uint64_t given_up = 0;    // nanoseconds of figures never drawn for falling behind
  // At full speed: the span being measured, the last reading, the last whole span's rate.
  int looks_since_reading = 0;
  bool measuring = false;
  Span span;
  Span reading;
  std::uint64_t measured_rate = 0;  // figures a second, 0 when nothing has been measured
  // A tool's stop: once this many quarters are drawn, `stop_reached` is called.
  std::uint64_t stop_quarters = kNoStop;
  void (*stop_reached)() = nullptr;
};

Pacing pacing;

std::uint64_t Figures() { return pacing.quarters / kQuartersPerFigure; }

// Drawn up to now, also between two looks at the host.
std::uint64_t QuartersDrawn() {
  return pacing.quarters + static_cast<std::uint64_t>(pacing.planned - quarters_until_service);
}

// Takes in what was drawn since the last look, and lets `quarters` be drawn before the next, or
// fewer when a stop comes first.
void Plan(int quarters) {
  pacing.quarters += static_cast<std::uint64_t>(pacing.planned - quarters_until_service);
  const std::uint64_t to_stop = pacing.stop_quarters - pacing.quarters;
  pacing.planned = quarters_until_service =
      static_cast<int>(std::min(static_cast<std::uint64_t>(quarters), to_stop));
}

std::uint64_t FiguresPerCheck(std::uint32_t speed) {
  // Where frames are shown, the check after the next figure's wait says how many follow.
  if (session.abilities.refresh_period != 0) return 1;
  return std::max<std::uint64_t>(1, speed / kChecksPerSecond);
}

// When the figure after the first `figures` is due. Whole seconds are taken apart, so that the
// products stay inside 64 bits at any speed.
std::uint64_t DueTime(std::uint64_t figures) {
  const std::uint64_t ahead = figures - pacing.origin_figures;
  return pacing.origin_time + ahead / pacing.speed * kNanosecondsPerSecond +
         ahead % pacing.speed * kNanosecondsPerSecond / pacing.speed;
}

void StartFrom(std::uint64_t now, std::uint64_t figures) {
  pacing.origin_time = now;
  pacing.origin_figures = figures;
  pacing.restart = false;
}

// How many figures from the start are due by `time`: the first of those after them is due
// later.
std::uint64_t FiguresDueBy(std::uint64_t time) {
  const std::uint64_t since = time - pacing.origin_time;
  return pacing.origin_figures + since / kNanosecondsPerSecond * pacing.speed +
         since % kNanosecondsPerSecond * pacing.speed / kNanosecondsPerSecond + 1;
}

// Paced, after `figures`: sleeps until the next figure is due. The one just drawn is taken to
// have begun at the last figure's due time, or, when the pace starts afresh, just now. Where
// frames are shown, all that falls due before the next refresh is then drawn in one go: no
// frame could show the figures apart, and the drawing wakes once a refresh.
void AwaitNextFigure(std::uint64_t figures) {
  const std::uint64_t now = session.host->Now();
  if (!pacing.restart && now > DueTime(figures) + kMostBehind) {
    pacing.given_up += now - DueTime(figures);
    pacing.restart = true;
  }
  if (pacing.restart) StartFrom(now, figures - 1);
  const std::uint64_t due = DueTime(figures);
  // A sleep cut short (Pause, a new speed) is taken up again at the next look.
  if (now < due && !detail::SleepUntil(due)) {
    pacing.next_check = figures;
    return;
  }
  if (const std::uint64_t refresh = session.abilities.refresh_period; refresh != 0) {
    pacing.next_check = std::max(pacing.next_check, FiguresDueBy(std::max(now, due) + refresh));
  }
}

std::uint64_t RateBetween(const Span& from, const Span& to) {
  if (to.time <= from.time) return 0;
  return (to.quarters - from.quarters) / kQuartersPerFigure * kNanosecondsPerSecond /
         (to.time - from.time);
}

void Measure() {
  if (++pacing.looks_since_reading < kLooksPerReading) return;
  pacing.looks_since_reading = 0;
  const Span reading{session.host->Now(), pacing.quarters};
  const bool gap = reading.time - pacing.reading.time > kLongestGap;
  pacing.reading = reading;
  if (!pacing.measuring || gap) {
    pacing.measuring = true;
    pacing.span = reading;
    return;
  }
  if (reading.time - pacing.span.time < kMeasuredSpan) return;
  pacing.measured_rate = RateBetween(pacing.span, reading);
  pacing.span = reading;
}

}  // namespace

void detail::ResetSpeed() {
  pacing = Pacing{};
  quarters_until_service = pacing.planned;
}

void detail::PaceDrawing() {
  Plan(0);
  if (pacing.speed == kFullSpeed) {
    Measure();
    return Plan(kQuartersPerService);
  }
  // A figure ends on a whole count: the clock is read only between figures.
  if (pacing.quarters % kQuartersPerFigure == 0 && Figures() >= pacing.next_check) {
    pacing.next_check = Figures() + FiguresPerCheck(pacing.speed);
    AwaitNextFigure(Figures());
  }
  if (pacing.speed == kFullSpeed) return Plan(kQuartersPerService);
  // Up to the next check (or soon, when the speed has just changed), and never further than a
  // look at full speed.
  const std::uint64_t check_at = pacing.next_check * kQuartersPerFigure;
  const std::uint64_t to_check = check_at > pacing.quarters ? check_at - pacing.quarters : 1;
  Plan(static_cast<int>(std::min<std::uint64_t>(to_check, kQuartersPerService)));
}

void SetSpeed(std::uint32_t figures_per_second) {
  if (figures_per_second != kFullSpeed) {
    figures_per_second = std::clamp(figures_per_second, kSlowestSpeed, kFastestSpeed);
  }
  if (figures_per_second == pacing.speed) return;
  pacing.speed = figures_per_second;
  pacing.restart = true;
  pacing.measuring = false;
  pacing.measured_rate = 0;
  // The new speed holds from the next figure on: the host is looked at once the figure being
  // drawn, or else the next one, is whole, so that every look shows whole figures.
  pacing.next_check = 0;
  Plan(static_cast<int>(kQuartersPerFigure - QuartersDrawn() % kQuartersPerFigure));
}

std::uint32_t Speed() { return pacing.speed; }

void detail::HalveSpeed() {
  if (pacing.speed != kFullSpeed) return SetSpeed(std::max(kSlowestSpeed, pacing.speed / 2));
  std::uint64_t rate = pacing.measured_rate;
  // Within the first second of drawing, the span measured so far.
  if (rate == 0 && pacing.measuring) rate = RateBetween(pacing.span, pacing.reading);
  // Before anything has been drawn there is no rate to halve.
  if (rate == 0) return;
  SetSpeed(static_cast<std::uint32_t>(std::clamp<std::uint64_t>(rate / 2, 1, kFastestSpeed)));
}

void detail::DoubleSpeed() {
  if (pacing.speed == kFullSpeed) return;
  const std::uint64_t doubled = std::uint64_t{pacing.speed} * 2;
  SetSpeed(doubled > kFastestSpeed ? kFullSpeed : static_cast<std::uint32_t>(doubled));
}

void detail::PlannedDrawingDone() {
  service_due = true;
  if (QuartersDrawn() >= pacing.stop_quarters) [[unlikely]] {
    pacing.stop_quarters = kNoStop;
    pacing.stop_reached();
  }
}

std::uint64_t FiguresDrawn() { return QuartersDrawn() / kQuartersPerFigure; }

std::uint64_t PaceGivenUp() { return pacing.given_up; }

void StopAfterFigure(std::uint64_t last, void (*reached)()) {
  // A stop beyond what the count can hold, or already passed, never comes.
  const bool ahead =
      last <= kNoStop / kQuartersPerFigure && last * kQuartersPerFigure > QuartersDrawn();
  pacing.stop_quarters = ahead ? last * kQuartersPerFigure : kNoStop;
  pacing.stop_reached = reached;
  Plan(quarters_until_service);
}

std::string SpeedName(std::uint32_t figures_per_second) {
  if (figures_per_second == kFullSpeed) return "full speed";
  return std::to_string(figures_per_second) +
         (figures_per_second == 1 ? " figure/s" : " figures/s");
}

}  // namespace console
