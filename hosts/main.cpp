// The program: picks the best console this machine offers, then runs the demo on it.
#include "console/keyboard.h"
#include "demo/demo.h"
#include "hosts/command_line.h"
#include "hosts/plain/plain_host.h"

int main(int argc, char** argv) {
  const hosts::CommandLineRequest request = hosts::ReadCommandLine(argc, argv);
  if (request != hosts::CommandLineRequest::kRun) return hosts::Answer(request);
  static hosts::PlainHost plain;
  console::Host* host = &plain;
  console::StartConsole(*host, console::StandardStreams::OfProcess());
  demo::RunDemo();
}
