// The keyboard and its queue, the pause, the clock, the random numbers and the ways a run ends.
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

inline constexpr std::string_view kBreakMessage = "*Break*";
inline constexpr std::string_view kIllegalFunctionCall = "Illegal function call";
inline constexpr std::string_view kReturnPrompt = "Hit any key to return to system";

// Standard input and output, and whether each is redirected away from the console.
struct StandardStreams {
  int input_fd = 0;
  int output_fd = 1;
  bool input_redirected = false;
  bool output_redirected = false;

  // The process's own streams, each redirected when it is a regular file or a pipe.
  static StandardStreams OfProcess();
};

// Starts the console services on `host`, from the start-up state: text screen, empty queue,
// generator at its initial state. Called once by the program, and before each case by tests.
void StartConsole(Host& host, StandardStreams streams = {});

std::string PollKey();
void PauseSeconds(double seconds);
float SecondsSinceMidnight();
void SeedRandom(double value);
float NextRandom();
[[noreturn]] void EndProgram();

// A run-time error: the message and where it happened, then the error ending.
[[noreturn]] void FailWith(std::string_view message, std::string_view where);

// Acts on Ctrl+Break and Pause; otherwise returns at once. Called before every step, so the
// common path is one load and branch. The host is looked at once every kDrawsPerService
// drawing operations, and at once when a break key has arrived.
inline constexpr int kDrawsPerService = 64;
namespace detail {
extern bool service_due;
void ServiceHost();
}  // namespace detail

inline void CheckBreakKeys() {
  if (detail::service_due) [[unlikely]] {
    detail::ServiceHost();
  }
}

// For hosts and tools: a key typed before the program started, as if already queued.
void QueueKey(std::uint8_t character, std::uint8_t scan);

}  // namespace console
