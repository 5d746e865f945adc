// Waiting for a condition that another process brings about: looked at again and again until it
// holds or the patience runs out, never a single lucky sleep.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace testing_support {

// Long enough for another process to answer on a slow, loaded machine.
inline constexpr std::chrono::milliseconds kPatience{10000};

// Whether `condition` holds within `patience`, looked at every `interval`, and once more at the
// end.
inline bool Eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds patience = kPatience,
                       std::chrono::milliseconds interval = std::chrono::milliseconds(20)) {
  const auto until = std::chrono::steady_clock::now() + patience;
  while (std::chrono::steady_clock::now() < until) {
    if (condition()) return true;
    std::this_thread::sleep_for(interval);
  }
  return condition();
}

}  // namespace testing_support
