// The screens' side that the rest of the console uses. Private to the console.
#pragma once

#include <string_view>

#include "console/screen.h"

namespace console::detail {

// The screens' memory, which the drawing writes into.
extern Screen current_screen;

// Text at the cursor with CR and LF obeyed, or on standard output when there is no screen.
void Print(std::string_view text);
// The start-up text screen.
void ResetScreen();
// At an ending: the text screen back (cleared when leaving graphics), with the cursor shown.
void ReturnToTextScreen();

}  // namespace console::detail
