#include "hosts/common/clock_reading.h"

namespace hosts {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Two decimal digits at `text[at]`, no larger than `most`.
std::optional<int> TwoDigits(std::string_view text, std::size_t at, int most) {
  if (!IsDigit(text[at]) || !IsDigit(text[at + 1])) return std::nullopt;
  const int value = (text[at] - '0') * 10 + (text[at + 1] - '0');
  if (value > most) return std::nullopt;
  return value;
}

}  // namespace

std::optional<console::TimeOfDay> ParseClockReading(std::string_view text) {
  if (text.size() != 11 || text[2] != ':' || text[5] != ':' || text[8] != '.') return std::nullopt;
  const auto hour = TwoDigits(text, 0, 23);
  const auto minute = TwoDigits(text, 3, 59);
  const auto second = TwoDigits(text, 6, 59);
  const auto hundredths = TwoDigits(text, 9, 99);
  if (!hour || !minute || !second || !hundredths) return std::nullopt;
  return console::TimeOfDay{*hour, *minute, *second, *hundredths};
}

std::string FormatClockReading(const console::TimeOfDay& time) {
  std::string text;
  for (const int part : {time.hour, time.minute, time.second, time.hundredths}) {
    if (!text.empty()) text += text.size() == 8 ? '.' : ':';
    text += static_cast<char>('0' + part / 10 % 10);
    text += static_cast<char>('0' + part % 10);
  }
  return text;
}

}  // namespace hosts
