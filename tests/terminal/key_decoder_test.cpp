#include "hosts/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using console::KeyCodes;
using hosts::KeyDecoder;

// Every key the bytes give, a sequence cut short taken as typed.
std::vector<KeyCodes> Decode(const std::string& bytes) {
  KeyDecoder decoder;
  decoder.Feed(bytes);
  std::vector<KeyCodes> keys;
  while (const auto key = decoder.Next(true)) keys.push_back(hosts::PcCodesOf(*key));
  EXPECT_FALSE(decoder.Holding()) << bytes;
  return keys;
}

struct SequenceCase {
  const char* name;
  std::string bytes;
  KeyCodes codes;
};

TEST(KeyDecoderTest, EachKeysBytesGiveItsPcCodes) {
  const SequenceCase cases[] = {
      {"letter", "a", {'a', 30}},
      {"capital", "A", {'A', 30}},
      {"shifted digit", "!", {'!', 2}},
      {"space", " ", {' ', 57}},
      {"enter", "\r", {13, 28}},
      {"tab", "\t", {9, 15}},
      {"backspace", "\x7f", {8, 14}},
      {"ctrl+c arrives as code 3", "\x03", {3, 46}},
      {"ctrl+a", "\x01", {1, 30}},
      {"lone escape", "\x1b", {27, 1}},
      {"alt+a",
       "\x1b"
       "a",
       {0, 30}},
      {"up", "\x1b[A", {0, 72}},
      {"down in application mode", "\x1bOB", {0, 80}},
      {"right", "\x1b[C", {0, 77}},
      {"left", "\x1b[D", {0, 75}},
      {"home", "\x1b[H", {0, 71}},
      {"end", "\x1b[F", {0, 79}},
      {"home, vt220", "\x1b[1~", {0, 71}},
      {"insert", "\x1b[2~", {0, 82}},
      {"delete", "\x1b[3~", {0, 83}},
      {"page up", "\x1b[5~", {0, 73}},
      {"page down", "\x1b[6~", {0, 81}},
      {"f1", "\x1bOP", {0, 59}},
      {"f4", "\x1bOS", {0, 62}},
      {"f1, linux console", "\x1b[[A", {0, 59}},
      {"f5", "\x1b[15~", {0, 63}},
      {"f10", "\x1b[21~", {0, 68}},
      {"f11", "\x1b[23~", {0, 133}},
      {"f12", "\x1b[24~", {0, 134}},
      {"shift+tab", "\x1b[Z", {0, 15}},
      {"shift+f1", "\x1b[1;2P", {0, 84}},
      {"ctrl+f1", "\x1b[1;5P", {0, 94}},
      {"alt+f1", "\x1b[1;3P", {0, 104}},
      {"ctrl+f5", "\x1b[15;5~", {0, 98}},
      {"ctrl+up", "\x1b[1;5A", {0, 141}},
      {"ctrl+left", "\x1b[1;5D", {0, 115}},
      {"ctrl+right", "\x1b[1;5C", {0, 116}},
      {"ctrl+home", "\x1b[1;5H", {0, 119}},
      {"ctrl+page down", "\x1b[6;5~", {0, 118}},
      {"alt+up", "\x1b[1;3A", {0, 152}},
      {"meta counts as alt", "\x1b[1;9A", {0, 152}},
  };
  for (const SequenceCase& sequence : cases) {
    const std::vector<KeyCodes> keys = Decode(sequence.bytes);
    ASSERT_EQ(keys.size(), 1u) << sequence.name;
    EXPECT_EQ(keys[0], sequence.codes)
        << sequence.name << ": got {" << int{keys[0].character} << ", " << int{keys[0].scan} << "}";
  }
}

TEST(KeyDecoderTest, ALoneEscapeWaitsForTheShortWaitToPass) {
  KeyDecoder decoder;
  decoder.Feed("\x1b");
  EXPECT_FALSE(decoder.Next(false));
  EXPECT_TRUE(decoder.Holding());
  // The rest of a sequence arriving within the wait makes one key of it.
  decoder.Feed("[");
  EXPECT_FALSE(decoder.Next(false));
  decoder.Feed("1;5");
  EXPECT_FALSE(decoder.Next(false));
  decoder.Feed("A");
  const auto key = decoder.Next(false);
  ASSERT_TRUE(key);
  EXPECT_EQ(hosts::PcCodesOf(*key), (KeyCodes{0, 141}));
  EXPECT_FALSE(decoder.Holding());

  decoder.Feed("\x1b");
  const auto escape = decoder.Next(true);
  ASSERT_TRUE(escape);
  EXPECT_EQ(hosts::PcCodesOf(*escape), (KeyCodes{27, 1}));
}

struct RunCase {
  const char* name;
  std::string bytes;
  std::vector<KeyCodes> keys;
};

TEST(KeyDecoderTest, RunsOfBytesSplitIntoTheirKeys) {
  const RunCase cases[] = {
      {"two escapes are two keys", "\x1b\x1b", {{27, 1}, {27, 1}}},
      {"escape then a sequence", "\x1b\x1b[B", {{27, 1}, {0, 80}}},
      {"keys around a sequence", "a\x1b[Ab", {{'a', 30}, {0, 72}, {'b', 48}}},
      {"an unknown sequence is dropped", "\x1b[99~x\x1b[?1;2cy", {{'x', 45}, {'y', 21}}},
      {"alt+[ cut short", "\x1b[", {{0, 26}}},
      {"a control byte breaks a sequence", "\x1b[1\x03", {{3, 46}}},
      {"a character of two bytes is one key", "\xc3\xa9z", {{'?', 0}, {'z', 44}}},
      {"a stray continuation byte is one key", "\x80q", {{'?', 0}, {'q', 16}}},
  };
  for (const RunCase& run : cases) {
    const std::vector<KeyCodes> keys = Decode(run.bytes);
    EXPECT_EQ(keys, run.keys) << run.name;
  }
}

TEST(KeyDecoderTest, EveryByteAloneGivesAKeyThatTypesSomething) {
  for (int byte = 0; byte < 256; ++byte) {
    const std::vector<KeyCodes> keys = Decode(std::string(1, static_cast<char>(byte)));
    ASSERT_EQ(keys.size(), 1u) << byte;
    EXPECT_TRUE(keys[0].character != 0 || keys[0].scan != 0) << byte;
    if (byte >= 1 && byte < 128 && byte != 0x1b) {
      EXPECT_EQ(keys[0].character, byte == 0x7f ? 8 : byte) << byte;
    }
  }
}

}  // namespace
