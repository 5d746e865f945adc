// The system timer's arithmetic. Private to the console.
#pragma once

#include <cstdint>

namespace console::detail {

// The whole number of ticks nearest to `seconds`, none for a negative length.
std::uint32_t TicksIn(double seconds);

// The moment, on the host's clock, at which the timer will have counted `ticks` more.
std::uint64_t TicksFromNow(std::uint32_t ticks);

}  // namespace console::detail
