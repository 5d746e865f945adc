#include "hosts/memory/memory_host.h"

#include <algorithm>

namespace hosts {

using console::Deadline;

void MemoryHost::ScriptAt(console::InputEvent event, std::uint64_t at_time, int after_looks) {
  script_.push_back({event, at_time, after_looks});
}

bool MemoryHost::WaitForInput(console::InputEvent& event, Deadline deadline) {
  if (deadline.kind == Deadline::Kind::kNow) ++looks_;
  if (deadline.kind == Deadline::Kind::kAt) ++waits_;
  // An event held back by its count of looks cannot arrive while the console waits.
  const bool comes = !script_.empty() && script_.front().after_looks <= looks_;
  switch (deadline.kind) {
    case Deadline::Kind::kNow:
      if (!comes || script_.front().at_time > now_) return false;
      break;
    case Deadline::Kind::kAt:
      if (!comes || script_.front().at_time > deadline.time) {
        now_ = std::max(now_, deadline.time);
        return false;
      }
      break;
    case Deadline::Kind::kNever:
      if (!comes) throw WaitedForever{};
      break;
  }
  // Waiting lets the clock run on to the moment the event arrives.
  now_ = std::max(now_, script_.front().at_time);
  event = script_.front().event;
  script_.pop_front();
  return true;
}

int MemoryHost::NextInputByte() {
  if (input_taken_ < input_.size()) return static_cast<unsigned char>(input_[input_taken_++]);
  return input_ended_ ? console::kInputEnded : console::kNoInputYet;
}

}  // namespace hosts
