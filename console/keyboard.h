// The keyboard: the key queue, reading a key from it, and the check for Ctrl+Break and Pause
// that the demo makes between its steps.
#pragma once

#include <string>

namespace console {

// The key queue holds as many keys as the PC's: a key that finds it full is lost.
inline constexpr int kKeyQueueSize = 15;
inline constexpr char kEscape = 27;

// The next key from the queue (or from redirected input): one character, NUL and a scan code
// for a key that types none, or nothing.
std::string PollKey();

// Acts on Ctrl+Break and Pause; otherwise returns at once. Called before every step, so the
// common path is one load and branch. The host is looked at once every kFiguresPerService
// figures drawn (a line counting as a quarter, one side of a rectangle), at once when a break
// key has arrived, and paced (console/speed.h) as often as the speed asks.
inline constexpr int kFiguresPerService = 32;
namespace detail {
extern bool service_due;
void ServiceHost();
}  // namespace detail

// Whether the run is halted by Pause, waiting for the key that ends the halt: a window's title
// says so.
bool Halted();

inline void CheckBreakKeys() {
  if (detail::service_due) [[unlikely]] {
    detail::ServiceHost();
  }
}

}  // namespace console
