#include "hosts/host_choice.h"

namespace hosts {

std::unique_ptr<console::Host> ChooseHost(std::span<const HostOption> options,
                                          const StandardStreams& streams) {
  std::string failures;
  for (const HostOption& option : options) {
    std::string why_not;
    if (std::unique_ptr<console::Host> host = option.try_open(streams, failures, why_not)) {
      return host;
    }
    if (why_not.empty()) continue;
    if (!failures.empty()) failures += '\n';
    failures += "quibel-tanvor: no " + std::string(option.name) + ": " + why_not;
  }
  return nullptr;
}

}  // namespace hosts
