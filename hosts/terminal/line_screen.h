// The 80 x 25 text screen for a terminal that understands no escape sequences (TERM dumb or
// unset): written as plain lines, each row once the cursor has left it, and the row the cursor
// is on as far as the cursor, so that a prompt shows before its key.
#pragma once

#include <string>

#include "console/screen.h"

namespace hosts {

class LineScreen {
 public:
  // The bytes that bring the terminal up to `screen`.
  std::string Update(const console::Screen& screen);

  // The bytes that leave the terminal at the start of a line, for a shell.
  std::string Leave() const { return written_.empty() ? "" : "\r\n"; }

 private:
  int row_ = 0;          // the row being written, from 0
  std::string written_;  // what of it is written
};

}  // namespace hosts
