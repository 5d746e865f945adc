// The keys that the program's help text and its manual page explain, as they name them.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

inline const std::vector<std::string> kKeyNames = {"Escape",    "Ctrl+Break", "Pause",
                                                   "Alt+Enter", "Ctrl+F11",   "Ctrl+F12"};

}  // namespace testing_support
