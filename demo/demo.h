// The figure demo: a title screen, then random circle and rectangle outlines until Escape.
#pragma once

#include <cstdint>
#include <string_view>

namespace demo {

inline constexpr std::string_view kTitleLine = "Q U I B E L     T A N V O R";
inline constexpr std::string_view kCreditLine = "Varn Oskel";
inline constexpr std::string_view kYearLine = "1995";

// The demo's program-wide state, as the figure routines leave it.
extern float figure_count;
extern std::int16_t figure_kind;
extern std::int16_t x;
extern std::int16_t y;
extern std::int16_t radius;
extern float width;
extern float height;
extern std::int16_t colour;

inline constexpr std::int16_t kCircle = 1;
inline constexpr std::int16_t kRectangle = 2;

// Never returns: the run ends inside the console services.
[[noreturn]] void RunDemo();
float RandomWhole(float n);
void DrawCircleFigure();
void DrawRectangleFigure();

}  // namespace demo
