// How the program chooses its host: the first of an ordered list that opens.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "console/host.h"
#include "hosts/common/standard_streams.h"

namespace hosts {

// Opens a host on the process's streams, or gives nullptr and, when it is worth telling, why
// not. `earlier_failures` are the reasons of the hosts tried before, one line each, for a host
// that owns standard error's terminal to tell once it has given it back.
using HostOpener = std::unique_ptr<console::Host> (*)(const StandardStreams& streams,
                                                      const std::string& earlier_failures,
                                                      std::string& why_not);

// Why a host that ran out of memory did not open, or ended.
inline constexpr std::string_view kNoMemory = "not enough memory";

struct HostOption {
  std::string_view name;
  HostOpener try_open;
};

// The first of `options` that opens; nullptr when none does.
std::unique_ptr<console::Host> ChooseHost(std::span<const HostOption> options,
                                          const StandardStreams& streams);

}  // namespace hosts
