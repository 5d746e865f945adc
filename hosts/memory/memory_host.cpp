#include "hosts/memory/memory_host.h"

#include <algorithm>

namespace hosts {

using console::Deadline;

void MemoryHost::Script(console::InputEvent event, std::uint32_t at_tick, int after_looks) {
  script_.push_back({event, at_tick, after_looks});
}

bool MemoryHost::WaitForInput(console::InputEvent& event, Deadline deadline) {
  if (deadline.kind == Deadline::Kind::kNow) ++looks_;
  // An event held back by its count of looks cannot arrive while the console waits.
  const bool comes = !script_.empty() && script_.front().after_looks <= looks_;
  switch (deadline.kind) {
    case Deadline::Kind::kNow:
      if (!comes || script_.front().at_tick > ticks_) return false;
      break;
    case Deadline::Kind::kTick:
      if (!comes || script_.front().at_tick > deadline.tick) {
        ticks_ = std::max(ticks_, deadline.tick);
        return false;
      }
      break;
    case Deadline::Kind::kNever:
      if (!comes) throw WaitedForever{};
      break;
  }
  // Waiting lets the timer run on to the moment the event arrives.
  ticks_ = std::max(ticks_, script_.front().at_tick);
  event = script_.front().event;
  script_.pop_front();
  return true;
}

int MemoryHost::NextInputByte() {
  if (input_taken_ < input_.size()) return static_cast<unsigned char>(input_[input_taken_++]);
  return input_ended_ ? console::kInputEnded : console::kNoInputYet;
}

}  // namespace hosts
