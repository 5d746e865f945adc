// The endings that the keyboard's checks lead to. Private to the console.
#pragma once

#include <string_view>

namespace console::detail {

// A call the screen cannot carry out: "Illegal function call in `where`", then the error ending.
[[noreturn]] void IllegalFunctionCall(std::string_view where);

// Ctrl+Break: the queue thrown away, "*Break*", then the error ending.
[[noreturn]] void BreakEnding();

}  // namespace console::detail
