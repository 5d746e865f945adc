// The one UTF-8 decoder, for keys typed as text and for the font's Unicode table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace hosts {

struct Utf8Decoded {
  enum class Status : std::uint8_t {
    kCharacter,   // a whole character
    kInvalid,     // a byte that starts no character, or a sequence broken off by another
    kIncomplete,  // the bytes end inside a character that may yet be finished
  };
  Status status = Status::kInvalid;
  char32_t character = 0;  // for kCharacter
  // The bytes it took: a whole character, or the lead and the continuation bytes after it.
  std::size_t length = 0;
};

// Decodes the character at the start of `bytes`, which are not empty. Leads of 2 to 4 bytes
// are C2 to DF, E0 to EF and F0 to F7; C0 and C1 could only start overlong forms. A whole form
// that is no character (overlong, a surrogate, past U+10FFFF) is one invalid unit of its length.
constexpr Utf8Decoded DecodeUtf8(std::string_view bytes) {
  using Status = Utf8Decoded::Status;
  const auto lead = static_cast<std::uint8_t>(bytes[0]);
  if (lead < 0x80) return {Status::kCharacter, lead, 1};
  std::size_t length = 0;
  char32_t value = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF7) {
    length = 4;
    value = lead & 0x07;
  } else {
    return {Status::kInvalid, 0, 1};
  }
  for (std::size_t at = 1; at < length; ++at) {
    if (at == bytes.size()) return {Status::kIncomplete, 0, at};
    const auto next = static_cast<std::uint8_t>(bytes[at]);
    if ((next & 0xC0) != 0x80) return {Status::kInvalid, 0, at};
    value = value << 6 | (next & 0x3F);
  }
  constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  const bool surrogate = value >= 0xD800 && value <= 0xDFFF;
  if (value < kLeast[length] || surrogate || value > 0x10FFFF) return {Status::kInvalid, 0, length};
  return {Status::kCharacter, value, length};
}

}  // namespace hosts
