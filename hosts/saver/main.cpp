// The screensaver: the demo drawn into a screensaver daemon's window, paced for a screensaver.
#include <cstdio>
#include <cstdlib>

#include "console/speed.h"
#include "console/start.h"
#include "demo/demo.h"
#include "hosts/saver/saver_command_line.h"
#include "hosts/saver/saver_host.h"

int main(int argc, char** argv) {
  using namespace hosts::saver;
  const SaverCommandLine command_line =
      ReadSaverCommandLine(argc, argv, std::getenv(kDaemonWindowVariable));
  if (command_line.request != SaverRequest::kRun) return AnswerSaver(command_line);
  OpenFailure failure;
  // Kept to the process's end: the host lets the window go in its Exit.
  static const std::unique_ptr<SaverHost> host = SaverHost::Open(command_line, failure);
  if (!host) {
    std::fprintf(stderr, "quibel-tanvor: %s\n", failure.why.c_str());
    return failure.status;
  }
  console::StartConsole(*host);
  console::SetSpeed(command_line.speed);
  demo::RunDemo();
}
