// The program: runs the demo on the first host that opens, best first.
#include "console/speed.h"
#include "console/start.h"
#include "demo/demo.h"
#include "hosts/command_line.h"
#include "hosts/host_choice.h"
#include "hosts/plain/plain_host.h"
#include "hosts/terminal/terminal_host.h"
#include "hosts/window/window_host.h"

namespace {

// A new host is one folder and one line here.
constexpr hosts::HostOption kHosts[] = {
    {"window", hosts::window::WindowHost::TryOpen},
    {"terminal", hosts::TerminalHost::TryOpen},
    {"plain", hosts::PlainHost::TryOpen},
};

}  // namespace

int main(int argc, char** argv) {
  const hosts::CommandLine command_line = hosts::ReadCommandLine(argc, argv);
  if (command_line.request != hosts::CommandLineRequest::kRun) return hosts::Answer(command_line);
  hosts::window::WindowHost::Choose({command_line.windowed, command_line.scale});
  hosts::TerminalHost::Choose(command_line.pictures);
  // Kept to the process's end: a host gives the display back from its Exit.
  static const std::unique_ptr<console::Host> host =
      hosts::ChooseHost(kHosts, hosts::StandardStreams::OfProcess());
  if (!host) return 1;
  console::StartConsole(*host);
  console::SetSpeed(command_line.speed);
  demo::RunDemo();
}
