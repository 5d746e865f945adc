// The speed of the machine the demo runs on, in figures a second (a circle, or a rectangle's
// four sides). At full speed nothing is paced: the figures come as fast as they can be drawn.
// Paced, the drawing sleeps between figures whenever it is ahead of the speed; only time
// changes, never what is drawn or how keys are handled.
#pragma once

#include <cstdint>
#include <string>

namespace console {

inline constexpr std::uint32_t kFullSpeed = 0;
inline constexpr std::uint32_t kSlowestSpeed = 1;
inline constexpr std::uint32_t kFastestSpeed = 100'000'000;

// Figures a second from kSlowestSpeed to kFastestSpeed, or kFullSpeed. Takes hold at once.
void SetSpeed(std::uint32_t figures_per_second);
std::uint32_t Speed();

// The speed in words, as a title names it: "1751 figures/s", "1 figure/s" or "full speed".
std::string SpeedName(std::uint32_t figures_per_second);

// Whole figures drawn since the start; every look at the host comes between two figures.
std::uint64_t FiguresDrawn();

// Paced, the time whose figures were never drawn because the drawing fell too far behind and
// started afresh (after a halt, or on a machine too busy to keep up), in nanoseconds since the
// start.
std::uint64_t PaceGivenUp();

// For a tool that draws a given number of figures: right after figure `last` (counted from the
// start, a rectangle once its fourth side is drawn and told) the console calls `reached`, once,
// which throws to get control back. Costs nothing between figures: the stop is planned as a look
// at the host is.
void StopAfterFigure(std::uint64_t last, void (*reached)());

}  // namespace console
