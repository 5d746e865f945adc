// The ways a run ends: the normal ending, and a run-time error with its message and prompt.
#pragma once

#include <string_view>

namespace console {

inline constexpr std::string_view kBreakMessage = "*Break*";
inline constexpr std::string_view kIllegalFunctionCall = "Illegal function call";
inline constexpr std::string_view kReturnPrompt = "Hit any key to return to system";

[[noreturn]] void EndProgram();

// A run-time error: the message and where it happened, then the error ending.
[[noreturn]] void FailWith(std::string_view message, std::string_view where);

}  // namespace console
