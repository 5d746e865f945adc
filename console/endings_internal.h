// The endings that the keyboard's checks lead to. Private to the console.
#pragma once

namespace console::detail {

// Ctrl+Break: the queue thrown away, "*Break*", then the error ending.
[[noreturn]] void BreakEnding();

}  // namespace console::detail
