// The page's program: the demo on the web host. The page passes its URL parameters as
// arguments, each value percent-encoded: "--clock HH:MM:SS.CC" fixes the clock reading the run
// is seeded from, "--speed N" sets the machine's speed as the program's --speed does. Every
// value is checked, and the last of each counts.
#include <emscripten.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "console/speed.h"
#include "console/start.h"
#include "demo/demo.h"
#include "hosts/command_line.h"
#include "hosts/common/clock_reading.h"
#include "hosts/common/options.h"
#include "hosts/web/web_host.h"

// A bad URL parameter: `parameter` names it ("clock"), `message` says what is wrong.
extern "C" void qt_web_fail(const char* parameter, const char* message);

namespace {

hosts::web::WebHost* page_host = nullptr;

// KeyboardEvent.code arrives here, written by the page: the longest code is far shorter.
char key_code[32];

// A value as the page passes it, percent-encoded, back to its bytes.
std::string PercentDecoded(std::string_view text) {
  const auto hex = [](char digit) {
    if (digit >= '0' && digit <= '9') return digit - '0';
    if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
    if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
    return -1;
  };
  std::string bytes;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '%' && at + 2 < text.size() && hex(text[at + 1]) >= 0 &&
        hex(text[at + 2]) >= 0) {
      bytes += static_cast<char>(hex(text[at + 1]) << 4 | hex(text[at + 2]));
      at += 2;
    } else {
      bytes += text[at];
    }
  }
  return bytes;
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE char* qt_web_key_code() { return key_code; }

// Flags: 1 Shift, 2 Ctrl, 4 Alt, 8 AltGraph, 16 Meta, 32 a repeat. True when the key is the
// program's.
EMSCRIPTEN_KEEPALIVE int qt_web_key(int down, int typed, int flags) {
  if (page_host == nullptr) return 0;
  hosts::web::BrowserKey key;
  key.code = std::string_view(key_code, strnlen(key_code, sizeof key_code));
  key.typed = static_cast<char32_t>(typed);
  key.shift = (flags & 1) != 0;
  key.control = (flags & 2) != 0;
  key.alt = (flags & 4) != 0;
  key.alt_graph = (flags & 8) != 0;
  key.meta = (flags & 16) != 0;
  key.repeat = (flags & 32) != 0;
  return page_host->Key(key, down != 0) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void qt_web_redraw() {
  if (page_host != nullptr) page_host->Redraw();
}

}  // extern "C"

int main(int argc, char** argv) {
  std::optional<console::TimeOfDay> clock;
  std::uint32_t speed = console::kFullSpeed;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view name = argv[i];
    const std::string value = PercentDecoded(argv[i + 1]);
    if (name == "--clock") {
      clock = hosts::ParseClockReading(value);
      if (!clock) {
        qt_web_fail("clock",
                    ("clock= wants a time of day HH:MM:SS.CC, not '" + hosts::Escaped(value) + "'")
                        .c_str());
        return 0;
      }
    } else if (name == "--speed") {
      const std::optional<std::uint32_t> parsed = hosts::ParseSpeed(value);
      if (!parsed) {
        qt_web_fail("speed", hosts::SpeedMistake("speed=", value).c_str());
        return 0;
      }
      speed = *parsed;
    }
  }
  static hosts::web::WebHost host(clock);
  page_host = &host;
  console::StartConsole(host);
  console::SetSpeed(speed);
  demo::RunDemo();
}
