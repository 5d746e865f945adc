// The build's font converter run on fonts made here: good ones become the glyph header, bad
// ones (truncated, or with a header that lies) are one line on standard error and no header.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr int kRows = 16;

void Put32(Bytes& bytes, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) bytes.push_back((value >> shift) & 0xFF);
}

// The rows of glyph `index`: every row tells which glyph it is.
std::uint8_t RowOf(int index, int row) { return static_cast<std::uint8_t>(index * 3 + row + 1); }

void PutGlyphs(Bytes& bytes, int count) {
  for (int index = 0; index < count; ++index) {
    for (int row = 0; row < kRows; ++row) bytes.push_back(RowOf(index, row));
  }
}

// Glyph i shows the character 'A' + i (for the first 26), each entry ended as the format wants.
void PutTable(Bytes& bytes, int count, bool utf8) {
  for (int index = 0; index < count; ++index) {
    const std::uint8_t character = static_cast<std::uint8_t>(index < 26 ? 'A' + index : '0');
    if (utf8) {
      bytes.push_back(character);
      bytes.push_back(0xFF);
    } else {
      for (const std::uint16_t unit : {std::uint16_t{character}, std::uint16_t{0xFFFF}}) {
        bytes.push_back(unit & 0xFF);
        bytes.push_back(unit >> 8);
      }
    }
  }
}

struct Psf2Header {
  std::uint32_t header_size = 32;
  std::uint32_t count = 256;
  std::uint32_t bytes_per_glyph = 16;
  std::uint32_t height = 16;
  std::uint32_t width = 8;
};

Bytes Psf2(Psf2Header header, int glyphs_written, bool table = true) {
  Bytes bytes;
  for (const std::uint32_t value : {0x864AB572u, 0u, header.header_size, 1u, header.count,
                                    header.bytes_per_glyph, header.height, header.width}) {
    Put32(bytes, value);
  }
  PutGlyphs(bytes, glyphs_written);
  if (table) PutTable(bytes, glyphs_written, true);
  return bytes;
}

Bytes Psf1(int glyphs_written, bool table = true) {
  Bytes bytes = {0x36, 0x04, 0x02, kRows};  // 256 glyphs with a Unicode table, 16 rows high
  PutGlyphs(bytes, glyphs_written);
  if (table) PutTable(bytes, glyphs_written, false);
  return bytes;
}

class FontConverterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qt-font-XXXXXX";
    folder_ = mkdtemp(pattern);
    std::ofstream(folder_ / "own.txt") << "; none of our own\n";
  }
  void TearDown() override { fs::remove_all(folder_); }

  testing_support::ChildResult Convert(const Bytes& font) {
    std::ofstream(folder_ / "font.psf", std::ios::binary)
        .write(reinterpret_cast<const char*>(font.data()),
               static_cast<std::streamsize>(font.size()));
    return testing_support::RunChild({QUIBEL_FONT_CONVERTER, (folder_ / "font.psf").string(),
                                      (folder_ / "own.txt").string(), header().string()});
  }
  fs::path header() const { return folder_ / "glyphs.h"; }
  std::string Header() const {
    std::ifstream in(header());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  fs::path folder_;
};

// The header's line for PC code `code`: "    {{r0, r1, ...}},".
std::string GlyphLine(int glyph) {
  std::string line = "    {{";
  for (int row = 0; row < kRows; ++row) {
    if (row > 0) line += ", ";
    line += std::to_string(RowOf(glyph, row));
  }
  return line + "}},";
}

TEST_F(FontConverterTest, AWholeFontBecomesTheGlyphsOfItsCharacters) {
  for (const bool version_two : {false, true}) {
    SCOPED_TRACE(version_two ? "PSF 2" : "PSF 1");
    const testing_support::ChildResult run = Convert(version_two ? Psf2({}, 256) : Psf1(256));
    ASSERT_EQ(run.exit_status, 0) << run.err;
    const std::string text = Header();
    // PC codes 41h and 5Ah are 'A' and 'Z': glyphs 0 and 25.
    std::stringstream lines(text);
    std::vector<std::string> glyph_lines;
    for (std::string line; std::getline(lines, line);) {
      if (line.starts_with("    {{")) glyph_lines.push_back(line);
    }
    ASSERT_EQ(glyph_lines.size(), 256u) << text;
    EXPECT_EQ(glyph_lines['A'], GlyphLine(0));
    EXPECT_EQ(glyph_lines['Z'], GlyphLine(25));
  }
}

// The first `length` bytes of `bytes`.
Bytes Cut(const Bytes& bytes, std::size_t length) {
  return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
}

struct BadFont {
  const char* name;
  Bytes font;
  const char* complaint;  // a part of the one line on standard error
};

TEST_F(FontConverterTest, ABadFontIsOneLineAndNoHeader) {
  const BadFont fonts[] = {
      {"PSF 1 cut inside its glyphs", Psf1(100, false), "truncated"},
      {"PSF 1 with no table after its glyphs", Psf1(256, false), "Unicode table truncated"},
      {"PSF 2 cut inside its glyphs", Psf2({}, 100, false), "truncated"},
      {"PSF 2 cut inside its header", Cut(Psf2({}, 0), 20), "header"},
      {"PSF 2 whose glyphs start past its end", Psf2({.header_size = 0xFFFFFF00}, 256),
       "truncated"},
      {"PSF 2 whose header is too short", Psf2({.header_size = 8}, 256), "header"},
      {"PSF 2 with more glyphs than memory", Psf2({.count = 0x80000000}, 256), "truncated"},
      {"PSF 2 with no glyphs", Psf2({.count = 0}, 0), "no glyphs"},
      {"PSF 2 with glyphs of one byte", Psf2({.bytes_per_glyph = 1}, 256), "16 bytes"},
      {"PSF 2 of 9 x 16 glyphs", Psf2({.width = 9}, 256), "8 x 16"},
      {"no font at all", Bytes(100, 0x20), "not a PC Screen Font"},
  };
  for (const BadFont& bad : fonts) {
    SCOPED_TRACE(bad.name);
    fs::remove(header());
    const testing_support::ChildResult run = Convert(bad.font);
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_TRUE(run.err.starts_with("psf_to_glyphs: " + (folder_ / "font.psf").string() + ": "))
        << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_NE(run.err.find(bad.complaint), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(header()));
  }
}

struct OwnGlyphHeader {
  const char* line;
  bool taken;
  bool shown = false;  // taken as U+263A, the glyph of PC code 01h
};

TEST_F(FontConverterTest, AGlyphOfOurOwnIsHeadedByUPlusFourToSixHexDigitsOfACharacter) {
  const OwnGlyphHeader headers[] = {
      {"U+263A white smiling face", true, true},
      {"U+263a", true, true},
      {"U+00263A six digits", true, true},
      {"U+10FFFF", true},
      {"U+263Aeca", false},
      {"U++2194", false},
      {"U+-1", false},
      {"U+10000263A", false},
      {"U+0263A7F seven digits", false},
      {"U+263", false},
      {"U+", false},
      {"U+D800", false},
      {"U+DFFF", false},
      {"U+110000", false},
      {"U+ 263A", false},
      {"u+263A", false},
      {"U+263A\tname", false},
  };
  std::string rows = "#.......\n";
  for (int row = 1; row < kRows; ++row) rows += "........\n";
  const std::string own = (folder_ / "own.txt").string();
  for (const OwnGlyphHeader& header : headers) {
    SCOPED_TRACE(header.line);
    fs::remove(this->header());
    std::ofstream(own) << "; one glyph\n" << header.line << "\n" << rows;
    const testing_support::ChildResult run = Convert(Psf2({}, 256));
    if (header.taken) {
      EXPECT_EQ(run.exit_status, 0) << run.err;
      const std::string lit = "    {{128, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},\n";
      EXPECT_EQ(Header().find(lit) != std::string::npos, header.shown);
      continue;
    }
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_TRUE(run.err.starts_with("psf_to_glyphs: " + own + ": line 2: ")) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_FALSE(fs::exists(this->header()));
  }
}

}  // namespace
