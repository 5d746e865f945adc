// The images a kitty terminal holds, as the commands it is sent make and edit them, their
// pixels inflated by zlib: what the tests read the kitty protocol's pictures back with.
#pragma once

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "hosts/terminal/kitty_picture.h"

namespace testing_support {

inline std::string DecodeBase64(const std::string& text) {
  std::string out;
  std::uint32_t word = 0;
  int bits = 0;
  for (const char c : text) {
    int value = -1;
    if (c >= 'A' && c <= 'Z') value = c - 'A';
    if (c >= 'a' && c <= 'z') value = c - 'a' + 26;
    if (c >= '0' && c <= '9') value = c - '0' + 52;
    if (c == '+') value = 62;
    if (c == '/') value = 63;
    if (value < 0) continue;  // padding
    word = word << 6 | static_cast<std::uint32_t>(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>(word >> bits & 0xFF);
    }
  }
  return out;
}

// The images a kitty terminal holds, as the commands sent make and edit them: each RGBA.
class KittyImages {
 public:
  // Applies every command in `sent`; false with a failure where one breaks the protocol.
  void Apply(const std::string& sent) {
    for (std::size_t at = 0; at < sent.size();) {
      ASSERT_EQ(sent.compare(at, 3, "\x1b_G"), 0) << "at " << at;
      const std::size_t end = sent.find("\x1b\\", at);
      ASSERT_NE(end, std::string::npos);
      const std::size_t semicolon = sent.find(';', at);
      const bool has_payload = semicolon != std::string::npos && semicolon < end;
      const std::string control = sent.substr(at + 3, (has_payload ? semicolon : end) - at - 3);
      const std::string chunk = has_payload ? sent.substr(semicolon + 1, end - semicolon - 1) : "";
      at = end + 2;
      ASSERT_LE(chunk.size(), hosts::kKittyChunk);
      std::map<std::string, std::string> keys;
      for (std::size_t from = 0; from <= control.size();) {
        const std::size_t comma = std::min(control.find(',', from), control.size());
        const std::string pair = control.substr(from, comma - from);
        const std::size_t equals = pair.find('=');
        ASSERT_NE(equals, std::string::npos) << control;
        keys[pair.substr(0, equals)] = pair.substr(equals + 1);
        from = comma + 1;
      }
      if (loading_) {
        // A later chunk names nothing but whether more follow; an edit's names the image and
        // frame again, as a terminal would otherwise take it for a new image.
        std::map<std::string, std::string> named = {{"m", keys.at("m")}};
        if (command_.at("a") == "f") {
          for (const char* key : {"a", "q", "r", "i"}) named[key] = command_.at(key);
        }
        ASSERT_EQ(keys, named) << control;
      } else {
        command_ = keys;
        payload_.clear();
      }
      payload_ += chunk;
      loading_ = keys.at("m") == "1";
      if (!loading_) Run();
    }
  }
  // The image's pixels as RGB.
  std::vector<std::uint8_t> Rgb(int id) const {
    const Image& image = images_.at(id);
    std::vector<std::uint8_t> rgb;
    for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
      rgb.insert(rgb.end(), image.rgba.begin() + i, image.rgba.begin() + i + 3);
    }
    return rgb;
  }
  // And as RGBA, as held.
  const std::vector<std::uint8_t>& Rgba(int id) const { return images_.at(id).rgba; }
  int Width(int id) const { return images_.at(id).width; }
  int Height(int id) const { return images_.at(id).height; }
  bool Loading() const { return loading_; }

 private:
  struct Image {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
  };
  int Number(const char* key) const {
    return command_.count(key) ? std::stoi(command_.at(key)) : 0;
  }
  void Run() {
    EXPECT_EQ(command_.at("q"), "2");  // an answer would reach the program as keys
    EXPECT_EQ(command_.at("f"), "32");
    EXPECT_EQ(command_.at("o"), "z");
    const int width = Number("s"), height = Number("v");
    const std::string packed = DecodeBase64(payload_);
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
    uLongf length = static_cast<uLongf>(rgba.size());
    ASSERT_EQ(uncompress(rgba.data(), &length, reinterpret_cast<const Bytef*>(packed.data()),
                         static_cast<uLong>(packed.size())),
              Z_OK);
    ASSERT_EQ(length, rgba.size());
    const int id = Number("i");
    if (command_.at("a") == "T") {
      EXPECT_EQ(command_.at("C"), "1");  // the cursor stays
      images_[id] = {width, height, rgba};
      return;
    }
    ASSERT_EQ(command_.at("a"), "f");
    ASSERT_EQ(command_.at("r"), "1");    // the first frame edited, not a frame added
    ASSERT_EQ(command_.count("X"), 0u);  // blended: a transparent pixel leaves the image as it is
    ASSERT_TRUE(images_.count(id));
    Image& image = images_[id];
    const int left = Number("x"), top = Number("y");
    ASSERT_LE(left + width, image.width);
    ASSERT_LE(top + height, image.height);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const std::uint8_t* from = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
        ASSERT_TRUE(from[3] == 0 || from[3] == 255) << "half-transparent at " << x << "," << y;
        if (from[3] == 0) continue;
        std::copy_n(from, 4,
                    &image.rgba[(static_cast<std::size_t>(top + y) * image.width + left + x) * 4]);
      }
    }
  }
  std::map<int, Image> images_;
  std::map<std::string, std::string> command_;
  std::string payload_;
  bool loading_ = false;
};

}  // namespace testing_support
