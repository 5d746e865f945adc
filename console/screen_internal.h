// The screens' side that the rest of the console uses. Private to the console.
#pragma once

#include <string_view>

namespace console::detail {

// Text at the cursor with CR and LF obeyed, or on standard output when there is no screen.
void Print(std::string_view text);
// The start-up text screen, white foreground, no observer.
void ResetScreen();
// At an ending: the text screen back (cleared when leaving graphics), with the cursor shown.
void ReturnToTextScreen();

}  // namespace console::detail
