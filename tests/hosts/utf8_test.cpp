/*
 * Runs DecodeUtf8 over a table of byte strings and compares the status, the length and, for a
 * whole character, the code point. The rows sit on both sides of the limits of UTF-8: the shortest
 * form for a value, the surrogates and U+10FFFF. They also separate bytes that can never become a
 * character from those that merely need more input.
 */
#include "hosts/common/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace hosts {
namespace {

using Status = Utf8Decoded::Status;

struct Utf8Case {
  const char* name;
  // A std::string, not a C string, so that the row for the zero byte has a length of one.
  std::string bytes;
  Status status;
  // Compared only when the status is kCharacter; in the other rows the 0 is a filler.
  char32_t character;
  // Bytes used up, given for failures too. "\xE2\x96q" is invalid with length 2, so the q is left
  // to be decoded next.
  std::size_t length;
};

TEST(Utf8Test, DecodesTheFirstCharacterAndSaysHowManyBytesItTook) {
  // For "\xC3\xA9z" the lead gives 3 and the next byte 0x29, so 3 * 64 + 0x29 = 0xE9, and the z is
  // not counted. The lead C1 is refused alone, with length 1, but E0 80 A0 is refused as a whole,
  // with length 3, since its lead can also begin valid characters.
  const Utf8Case cases[] = {
      {"ASCII", "a", Status::kCharacter, U'a', 1},
      {"zero", std::string(1, '\0'), Status::kCharacter, 0, 1},
      {"two bytes, then more", "\xC3\xA9z", Status::kCharacter, U'\u00E9', 2},
      {"three bytes", "\xE2\x96\x88", Status::kCharacter, U'\u2588', 3},
      {"four bytes", "\xF0\x9F\x98\x80", Status::kCharacter, U'\U0001F600', 4},
      {"the lowest two-byte lead", "\xC2\xA0", Status::kCharacter, U'\u00A0', 2},
      {"an overlong lead", "\xC1\x81", Status::kInvalid, 0, 1},
      {"a stray continuation byte", "\x80q", Status::kInvalid, 0, 1},
      {"a lead past four bytes", "\xF8\x80", Status::kInvalid, 0, 1},
      {"broken off by another byte", "\xE2\x96q", Status::kInvalid, 0, 2},
      {"cut short", "\xE2\x96", Status::kIncomplete, 0, 2},
      {"a lone lead", "\xF0", Status::kIncomplete, 0, 1},
      // Whole forms that are no character: each one invalid unit, one replacement character.
      {"the lowest three-byte character", "\xE0\xA0\x80", Status::kCharacter, U'\u0800', 3},
      {"a space in three bytes", "\xE0\x80\xA0", Status::kInvalid, 0, 3},
      {"U+07FF in three bytes", "\xE0\x9F\xBF", Status::kInvalid, 0, 3},
      {"the last before the surrogates", "\xED\x9F\xBF", Status::kCharacter, U'\uD7FF', 3},
      {"the first surrogate", "\xED\xA0\x80", Status::kInvalid, 0, 3},
      {"the last surrogate", "\xED\xBF\xBF", Status::kInvalid, 0, 3},
      {"the first after the surrogates", "\xEE\x80\x80", Status::kCharacter, U'\uE000', 3},
      {"the lowest four-byte character", "\xF0\x90\x80\x80", Status::kCharacter, U'\U00010000', 4},
      {"U+FFFF in four bytes", "\xF0\x8F\xBF\xBF", Status::kInvalid, 0, 4},
      {"a space in four bytes", "\xF0\x80\x80\xA0", Status::kInvalid, 0, 4},
      {"the last character", "\xF4\x8F\xBF\xBF", Status::kCharacter, U'\U0010FFFF', 4},
      {"just past the last character", "\xF4\x90\x80\x80", Status::kInvalid, 0, 4},
      {"a lead of F5", "\xF5\x80\x80\x80", Status::kInvalid, 0, 4},
      {"the highest four-byte lead", "\xF7\xBF\xBF\xBF", Status::kInvalid, 0, 4},
      {"a surrogate cut short", "\xED\xA0", Status::kIncomplete, 0, 2},
  };
  for (const Utf8Case& test : cases) {
    const Utf8Decoded decoded = DecodeUtf8(test.bytes);
    EXPECT_EQ(decoded.status, test.status) << test.name;
    EXPECT_EQ(decoded.length, test.length) << test.name;
    if (test.status == Status::kCharacter) {
      EXPECT_EQ(decoded.character, test.character) << test.name;
    }
  }
}

}  // namespace
}  // namespace hosts
