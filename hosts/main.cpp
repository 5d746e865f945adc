// The program: picks the best console this machine offers, then runs the demo on it.
#include <optional>

#include "console/keyboard.h"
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
  static std::unique_ptr<hosts::window::WindowHost> window = hosts::window::WindowHost::Open();
  if (window) {
    host = window.get();
  } else if (hosts::TerminalHost::Suits(streams)) {
    host = &terminal.emplace(streams);
  }
  console::StartConsole(*host, streams);
  demo::RunDemo();
}
