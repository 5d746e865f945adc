// No screen and no keyboard: text goes to standard output, and the pause simply passes unless a
// quit signal ends it.
#pragma once

#include <memory>
#include <string>

#include "hosts/common/process_host.h"

namespace hosts {

class PlainHost : public ProcessHost {
 public:
  using ProcessHost::ProcessHost;
  // Always opens: the last host to try. `earlier_failures` are told on standard error.
  static std::unique_ptr<console::Host> TryOpen(const StandardStreams& streams,
                                                const std::string& earlier_failures,
                                                std::string& why_not);

  console::HostAbilities Abilities() const override { return {false, false}; }
  void Show(const console::Screen&) override {}
  bool WaitForInput(console::InputEvent& event, console::Deadline deadline) override;
  [[noreturn]] void Exit(int status) override;
};

}  // namespace hosts
