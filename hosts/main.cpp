// The program: picks the best console this machine offers, then runs the demo on it.
#include <cstdlib>
#include <optional>
#include <string>

#include "console/start.h"
#include "demo/demo.h"
#include "hosts/command_line.h"
#include "hosts/plain/plain_host.h"
#include "hosts/terminal/terminal_host.h"
#include "hosts/window/window_host.h"

int main(int argc, char** argv) {
  const hosts::CommandLineRequest request = hosts::ReadCommandLine(argc, argv);
  if (request != hosts::CommandLineRequest::kRun) return hosts::Answer(request);
  const console::StandardStreams streams = console::StandardStreams::OfProcess();
  static hosts::PlainHost plain;
  console::Host* host = &plain;
  static std::optional<hosts::TerminalHost> terminal;
  std::string why_no_window;
  static std::unique_ptr<hosts::window::WindowHost> window =
      hosts::window::WindowHost::Open(&why_no_window);
  if (window) {
    host = window.get();
  } else if (hosts::TerminalHost::Suits(streams)) {
    // With no display named at all, there is no failure to tell.
    const bool display_named =
        std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
    host = &terminal.emplace(streams,
                             display_named ? "quibel-tanvor: no window: " + why_no_window : "");
  }
  console::StartConsole(*host, streams);
  demo::RunDemo();
}
