#include "hosts/common/quit_signals.h"

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <initializer_list>

namespace hosts {

int QuitSignalDescriptor() {
  static const int descriptor = [] {
    sigset_t quitting;
    sigemptyset(&quitting);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
      struct sigaction found {};
      if (sigaction(signal, nullptr, &found) == 0 && found.sa_handler != SIG_IGN) {
        sigaddset(&quitting, signal);
      }
    }
    pthread_sigmask(SIG_BLOCK, &quitting, nullptr);
    return signalfd(-1, &quitting, SFD_NONBLOCK | SFD_CLOEXEC);
  }();
  return descriptor;
}

bool QuitSignalArrived() {
  const int descriptor = QuitSignalDescriptor();
  if (descriptor < 0) return false;
  bool arrived = false;
  signalfd_siginfo taken{};
  while (read(descriptor, &taken, sizeof taken) == static_cast<ssize_t>(sizeof taken)) {
    arrived = true;
  }
  return arrived;
}

}  // namespace hosts
