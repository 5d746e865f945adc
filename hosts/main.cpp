// The program: picks the best console this machine offers, then runs the demo on it.
#include "console/keyboard.h"
#include "demo/demo.h"
#include "hosts/plain/plain_host.h"

int main() {
  static hosts::PlainHost plain;
  console::Host* host = &plain;
  console::StartConsole(*host, console::StandardStreams::OfProcess());
  demo::RunDemo();
}
