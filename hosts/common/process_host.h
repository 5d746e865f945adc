// What every host that runs on the machine itself does alike: standard input and output on the
// process's descriptors, the monotonic clock and the local time of day, and SIGTERM, SIGINT and
// SIGHUP taken as the quit input.
#pragma once

#include <utility>

#include "console/host.h"
#include "hosts/common/quit_signals.h"
#include "hosts/common/standard_streams.h"
#include "hosts/common/system_clock.h"

namespace hosts {

class ProcessHost : public console::Host {
 public:
  // Before any thread of the host starts, so that all of them leave the quit signals to it.
  explicit ProcessHost(StandardStreams streams) : streams_(std::move(streams)) {
    QuitSignalDescriptor();
  }

  std::uint64_t Now() override { return static_cast<std::uint64_t>(MonotonicNanoseconds()); }
  console::TimeOfDay LocalTime() override { return LocalTimeOfDay(); }
  console::StreamRedirection Redirection() const override { return streams_.redirection(); }
  void WriteOutput(std::string_view text) override { streams_.Write(text); }
  int NextInputByte() override { return streams_.NextInputByte(); }

 protected:
  const StandardStreams& streams() const { return streams_; }

 private:
  StandardStreams streams_;
};

}  // namespace hosts
