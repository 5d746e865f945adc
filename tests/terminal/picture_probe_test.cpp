// The terminal's answers about pictures: found among the keys, never keys themselves, and what
// they say about the protocol to draw with.
#include "hosts/terminal/picture_probe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hosts/terminal/key_decoder.h"

namespace {

using hosts::KeyDecoder;
using hosts::PictureChoice;
using hosts::PictureProbe;
using hosts::PictureProtocol;
using hosts::TerminalAnswer;
using Kind = hosts::TerminalAnswer::Kind;

constexpr const char* kXtermAttributes = "\x1b[?63;1;2;4;6;9;15;16;22;28c";
constexpr const char* kKittyGraphics = "\x1b_Gi=31;OK\x1b\\";
constexpr const char* kKittyAttributes = "\x1b[?62;c";

struct Decoded {
  std::vector<console::KeyCodes> keys;
  std::vector<TerminalAnswer> answers;
};

// The bytes fed one at a time, as a slow link brings them, while answers are awaited.
Decoded DecodeAwaitingAnswers(const std::string& bytes) {
  KeyDecoder decoder;
  decoder.ExpectStrings(true);
  Decoded decoded;
  for (const char byte : bytes) {
    decoder.Feed(std::string(1, byte));
    while (const auto key = decoder.Next(false)) decoded.keys.push_back(hosts::PcCodesOf(*key));
  }
  while (const auto key = decoder.Next(true)) decoded.keys.push_back(hosts::PcCodesOf(*key));
  EXPECT_FALSE(decoder.Holding());
  decoded.answers = decoder.TakeAnswers();
  return decoded;
}

TEST(PictureProbeTest, AnswersAmongKeysAreTakenOutAndTheKeysKept) {
  const Decoded decoded =
      DecodeAwaitingAnswers(std::string("a") + kKittyGraphics + "b" +
                            "\x1b[4;480;640t\x1b[6;16;8t" + kXtermAttributes + "\x1b[A");
  const std::vector<TerminalAnswer> expected = {
      {Kind::kGraphics, {}, "i=31;OK"},
      {Kind::kAreaPixels, {480, 640}, ""},
      {Kind::kCellPixels, {16, 8}, ""},
      {Kind::kDeviceAttributes, {63, 1, 2, 4, 6, 9, 15, 16, 22, 28}, ""},
  };
  EXPECT_EQ(decoded.answers, expected);
  const std::vector<console::KeyCodes> keys = {{'a', 30}, {'b', 48}, {0, 72}};
  EXPECT_EQ(decoded.keys, keys);
}

TEST(PictureProbeTest, AnswersOfOtherShapesAndCutStringsBecomeNoKeys) {
  // Secondary attributes, a cursor report's private form, an error from the graphics protocol,
  // and a string that never ends.
  const Decoded decoded = DecodeAwaitingAnswers(
      "\x1b[>41;379;0c\x1b[?1;2R\x1b_Gi=31;ENOTSUPPORTED:no\x1b\\\x1b_Gi=31;O");
  ASSERT_EQ(decoded.answers.size(), 1u);
  EXPECT_EQ(decoded.answers[0].text, "i=31;ENOTSUPPORTED:no");
  EXPECT_TRUE(decoded.keys.empty());
}

TEST(PictureProbeTest, AltUnderscoreIsAKeyWhenNoAnswerIsAwaited) {
  KeyDecoder decoder;
  decoder.Feed("\x1b_");
  const auto key = decoder.Next(true);
  ASSERT_TRUE(key.has_value());
  EXPECT_TRUE(key->modifiers.alt);
}

struct ProtocolCase {
  const char* name;
  std::string answers;
  PictureChoice choice;
  PictureProtocol protocol;
};

class ProtocolTest : public testing::TestWithParam<ProtocolCase> {};

TEST_P(ProtocolTest, AnswersChooseTheProtocol) {
  PictureProbe probe;
  for (const TerminalAnswer& answer : DecodeAwaitingAnswers(GetParam().answers).answers) {
    probe.Take(answer);
  }
  EXPECT_EQ(probe.Protocol(GetParam().choice), GetParam().protocol);
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, ProtocolTest,
    testing::Values(
        ProtocolCase{"xterm_vt340", kXtermAttributes, PictureChoice::kAuto,
                     PictureProtocol::kSixel},
        ProtocolCase{"kitty", std::string(kKittyGraphics) + kKittyAttributes, PictureChoice::kAuto,
                     PictureProtocol::kKitty},
        ProtocolCase{"both_prefer_kitty", std::string(kKittyGraphics) + kXtermAttributes,
                     PictureChoice::kAuto, PictureProtocol::kKitty},
        ProtocolCase{"plain_vt100", "\x1b[?1;2c", PictureChoice::kAuto, PictureProtocol::kNone},
        ProtocolCase{"nothing", "", PictureChoice::kAuto, PictureProtocol::kNone},
        ProtocolCase{"graphics_without_attributes", kKittyGraphics, PictureChoice::kAuto,
                     PictureProtocol::kNone},
        ProtocolCase{"garbage", "\x1b_Gzz\x1b\\\x1b[?4zc\x1b[?x", PictureChoice::kAuto,
                     PictureProtocol::kNone},
        ProtocolCase{"turned_off", kXtermAttributes, PictureChoice::kOff, PictureProtocol::kNone},
        ProtocolCase{"sixel_forced", std::string(kKittyGraphics) + kXtermAttributes,
                     PictureChoice::kSixel, PictureProtocol::kSixel},
        ProtocolCase{"kitty_forced", "", PictureChoice::kKitty, PictureProtocol::kKitty}),
    [](const testing::TestParamInfo<ProtocolCase>& info) { return std::string(info.param.name); });

TEST(PictureProbeTest, SizesInPixelsAreTaken) {
  PictureProbe probe;
  probe.Take({Kind::kAreaPixels, {600, 800}, ""});
  probe.Take({Kind::kCellPixels, {0, 8}, ""});
  EXPECT_EQ(probe.Sizes().area_width, 800);
  EXPECT_EQ(probe.Sizes().area_height, 600);
  EXPECT_EQ(probe.Sizes().cell_width, 0);
}

TEST(PictureProbeTest, TheChoiceIsReadStrictly) {
  EXPECT_EQ(hosts::ParsePictureChoice(""), PictureChoice::kAuto);
  EXPECT_EQ(hosts::ParsePictureChoice("auto"), PictureChoice::kAuto);
  EXPECT_EQ(hosts::ParsePictureChoice("off"), PictureChoice::kOff);
  EXPECT_EQ(hosts::ParsePictureChoice("sixel"), PictureChoice::kSixel);
  EXPECT_EQ(hosts::ParsePictureChoice("kitty"), PictureChoice::kKitty);
  EXPECT_EQ(hosts::ParsePictureChoice("Sixel"), std::nullopt);
}

}  // namespace
