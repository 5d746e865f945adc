#include "hosts/host_choice.h"

#include <new>

namespace hosts {

std::unique_ptr<console::Host> ChooseHost(std::span<const HostOption> options,
                                          const StandardStreams& streams) {
  std::string failures;
  for (const HostOption& option : options) {
    std::string why_not;
    // Under a tight limit on its memory the process may find none for a host: the next is tried.
    try {
      if (std::unique_ptr<console::Host> host = option.try_open(streams, failures, why_not)) {
        return host;
      }
    } catch (const std::bad_alloc&) {
      why_not = kNoMemory;
    }
    if (why_not.empty()) continue;
    if (!failures.empty()) failures += '\n';
    failures += "quibel-tanvor: no " + std::string(option.name) + ": " + why_not;
  }
  return nullptr;
}

}  // namespace hosts
