// A host made of memory: scripted input, a timer that jumps instead of waiting, a settable
// clock, and an exit that is thrown rather than taken. For tests and the render tool.
#pragma once

#include <cstdint>
#include <deque>

#include "console/host.h"

namespace hosts {

class MemoryHost : public console::Host {
 public:
  // Thrown by Exit, so that the caller of the run gets control back.
  struct Exited {
    int status;
  };
  // Thrown when the console would wait for input that the script will never give.
  struct WaitedForever {};

  explicit MemoryHost(console::HostAbilities abilities = {true, true}) : abilities_(abilities) {}

  void SetTimeOfDay(console::TimeOfDay time) { time_ = time; }

  // The event arrives once the timer has reached `at_tick` and the console has looked for
  // input `after_looks` times without waiting (that is, while it draws).
  void Script(console::InputEvent event, std::uint32_t at_tick = 0, int after_looks = 0);

  std::uint32_t ticks() const { return ticks_; }
  int shows() const { return shows_; }
  int looks() const { return looks_; }

  console::HostAbilities Abilities() const override { return abilities_; }
  void Show(const console::Screen&) override { ++shows_; }
  bool WaitForInput(console::InputEvent& event, console::Deadline deadline) override;
  std::uint32_t Ticks() override { return ticks_; }
  console::TimeOfDay LocalTime() override { return time_; }
  [[noreturn]] void Exit(int status) override { throw Exited{status}; }

 private:
  struct Scripted {
    console::InputEvent event;
    std::uint32_t at_tick;
    int after_looks;
  };

  console::HostAbilities abilities_;
  console::TimeOfDay time_{};
  std::deque<Scripted> script_;
  std::uint32_t ticks_ = 0;
  int shows_ = 0;
  int looks_ = 0;
};

}  // namespace hosts
