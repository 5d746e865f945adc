// The system timer's arithmetic. Private to the console.
#pragma once

#include <cstdint>

namespace console::detail {

// Whether the timer, at `now`, has reached `deadline`; right across the counter's wrap.
constexpr bool TicksReached(std::uint32_t now, std::uint32_t deadline) {
  return static_cast<std::int32_t>(now - deadline) >= 0;
}

// The whole number of ticks nearest to `seconds`, none for a negative length.
std::uint32_t TicksIn(double seconds);

}  // namespace console::detail
