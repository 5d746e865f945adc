// A clock reading written as HH:MM:SS.CC, as the render tool and the page take it to replay a run.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "console/host.h"

namespace hosts {

// The time of day `text` names, or nothing when it is not exactly HH:MM:SS.CC within a day.
std::optional<console::TimeOfDay> ParseClockReading(std::string_view text);

// `time` as HH:MM:SS.CC, as ParseClockReading takes it.
std::string FormatClockReading(const console::TimeOfDay& time);

}  // namespace hosts
