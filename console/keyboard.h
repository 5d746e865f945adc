// The keyboard and its queue, the pause, the clock, the random numbers and the ways a run ends:
// the demo's second door into the console, beside screen.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/host.h"

namespace console {

// The key queue holds as many keys as the PC's: a key that finds it full is lost.
inline constexpr int kKeyQueueSize = 15;
inline constexpr char kEscape = 27;
inline constexpr std::uint32_t kInitialRandomState = 0x050000;
// The generator's state is this many bits wide; NextRandom gives it over 2^kRandomBits, exactly.
inline constexpr int kRandomBits = 24;

inline constexpr std::string_view kBreakMessage = "*Break*";
inline constexpr std::string_view kIllegalFunctionCall = "Illegal function call";
inline constexpr std::string_view kReturnPrompt = "Hit any key to return to system";

std::string PollKey();
void PauseSeconds(double seconds);
float SecondsSinceMidnight();
void SeedRandom(double value);
float NextRandom();
// The same step of the generator as NextRandom, giving the new state itself, for callers that
// work in whole numbers.
std::uint32_t NextRandomState();
// The generator's 24-bit state, for tests and tools that start it somewhere known.
std::uint32_t GeneratorState();
void SetGeneratorState(std::uint32_t state);
[[noreturn]] void EndProgram();

// A run-time error: the message and where it happened, then the error ending.
[[noreturn]] void FailWith(std::string_view message, std::string_view where);

// Acts on Ctrl+Break and Pause; otherwise returns at once. Called before every step, so the
// common path is one load and branch. The host is looked at once every kFiguresPerService
// figures drawn (a line counting as a quarter, one side of a rectangle), at once when a break
// key has arrived, and paced (console/speed.h) as often as the speed asks.
inline constexpr int kFiguresPerService = 32;
namespace detail {
extern bool service_due;
void ServiceHost();
}  // namespace detail

inline void CheckBreakKeys() {
  if (detail::service_due) [[unlikely]] {
    detail::ServiceHost();
  }
}

}  // namespace console
