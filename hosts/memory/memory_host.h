// A host made of memory: scripted input, a clock that jumps instead of waiting, a settable
// time of day, standard streams as strings, and an exit that is thrown rather than taken. For
// tests and the render tool.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "console/host.h"
#include "console/timer.h"

namespace hosts {

class MemoryHost : public console::Host {
 public:
  // Thrown by Exit, so that the caller of the run gets control back.
  struct Exited {
    int status;
  };
  // Thrown when the console would wait for input that the script will never give.
  struct WaitedForever {};

  explicit MemoryHost(console::HostAbilities abilities = {true, true},
                      console::StreamRedirection redirection = {})
      : abilities_(abilities), redirection_(redirection) {}

  void SetTimeOfDay(console::TimeOfDay time) { time_ = time; }

  // The event arrives once the clock has reached `at_time` (nanoseconds from the start) and the
  // console has looked for input `after_looks` times without waiting (that is, while it draws).
  void ScriptAt(console::InputEvent event, std::uint64_t at_time, int after_looks = 0);
  // The same, at the start of the system timer's tick `at_tick`.
  void Script(console::InputEvent event, std::uint32_t at_tick = 0, int after_looks = 0) {
    ScriptAt(event, console::TimerTickStart(at_tick), after_looks);
  }

  // Bytes that arrive on standard input, and its end.
  void TypeInput(std::string_view bytes) { input_.append(bytes); }
  void EndInput() { input_ended_ = true; }
  // What was written to standard output.
  const std::string& output() const { return output_; }

  std::uint64_t now() const { return now_; }
  // Time the console does not see pass, as when a busy machine runs something else.
  void Lose(std::uint64_t nanoseconds) { now_ += nanoseconds; }
  std::uint64_t ticks() const { return console::TimerTicksAt(now_); }
  int shows() const { return shows_; }
  int looks() const { return looks_; }
  // How often the console waited for a time: each a wake-up on a real host.
  int waits() const { return waits_; }

  console::HostAbilities Abilities() const override { return abilities_; }
  void Show(const console::Screen&) override { ++shows_; }
  bool WaitForInput(console::InputEvent& event, console::Deadline deadline) override;
  std::uint64_t Now() override { return now_; }
  console::TimeOfDay LocalTime() override { return time_; }
  console::StreamRedirection Redirection() const override { return redirection_; }
  void WriteOutput(std::string_view text) override { output_.append(text); }
  int NextInputByte() override;
  [[noreturn]] void Exit(int status) override { throw Exited{status}; }

 private:
  struct Scripted {
    console::InputEvent event;
    std::uint64_t at_time;
    int after_looks;
  };

  console::HostAbilities abilities_;
  console::StreamRedirection redirection_;
  std::string input_;
  std::size_t input_taken_ = 0;
  bool input_ended_ = false;
  std::string output_;
  console::TimeOfDay time_{};
  std::deque<Scripted> script_;
  std::uint64_t now_ = 0;
  int shows_ = 0;
  int looks_ = 0;
  int waits_ = 0;
};

}  // namespace hosts
