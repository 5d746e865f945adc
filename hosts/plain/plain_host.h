// No screen and no keyboard: text goes to standard output, and the pause simply passes.
#pragma once

#include "console/host.h"

namespace hosts {

class PlainHost : public console::Host {
 public:
  console::HostAbilities Abilities() const override { return {false, false}; }
  void Show(const console::Screen&) override {}
  bool WaitForInput(console::InputEvent& event, console::Deadline deadline) override;
  std::uint32_t Ticks() override;
  console::TimeOfDay LocalTime() override;
  [[noreturn]] void Exit(int status) override;
};

}  // namespace hosts
