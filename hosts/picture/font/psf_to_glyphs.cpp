// Build step: turns a PC Screen Font (PSF 1 or 2, gzip-compressed or not) of 8 x 16 glyphs into
// a C++ header holding one glyph for each of the PC's 256 character codes. Codes whose character
// the face lacks take our own glyph from OWN_GLYPHS; those still without one show blank and are
// named on standard error.
//
//   psf_to_glyphs FONT.psf.gz OWN_GLYPHS.txt OUTPUT.h
#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <istream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/common/utf8.h"
#include "hosts/picture/code_page.h"

namespace {

constexpr int kWidth = 8;
constexpr int kHeight = 16;

using Glyph = std::array<std::uint8_t, kHeight>;

struct Font {
  int glyph_count = 0;
  int bytes_per_glyph = 0;
  std::vector<std::uint8_t> glyphs;
  std::map<char32_t, int> glyph_of;  // from the font's Unicode table
};

bool ReadAll(const char* path, std::vector<std::uint8_t>& bytes) {
  gzFile file = gzopen(path, "rb");
  if (file == nullptr) return false;
  std::vector<std::uint8_t> buffer(65536);
  int got = 0;
  while ((got = gzread(file, buffer.data(), static_cast<unsigned>(buffer.size()))) > 0)
    bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + got);
  gzclose(file);
  return got == 0;
}

std::uint32_t Little32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
         static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

// Decodes one UTF-8 sequence at `at`, moving past it; 0xFFFFFFFF for a bad one.
char32_t NextUtf8(const std::vector<std::uint8_t>& bytes, std::size_t& at) {
  const hosts::Utf8Decoded decoded =
      hosts::DecodeUtf8({reinterpret_cast<const char*>(bytes.data()) + at, bytes.size() - at});
  at += decoded.length;
  return decoded.status == hosts::Utf8Decoded::Status::kCharacter ? decoded.character : 0xFFFFFFFF;
}

// The Unicode table from `table` on: each glyph's entry lists the characters it shows;
// sequences (combining forms) are skipped.
std::string ParseTable(const std::vector<std::uint8_t>& bytes, std::size_t table, bool utf8,
                       Font& font) {
  for (int glyph = 0; glyph < font.glyph_count; ++glyph) {
    bool in_sequence = false;
    for (;;) {
      if (table >= bytes.size()) return "Unicode table truncated";
      char32_t character;
      if (utf8) {
        if (bytes[table] == 0xFF) {
          ++table;
          break;
        }
        if (bytes[table] == 0xFE) {
          ++table;
          in_sequence = true;
          continue;
        }
        character = NextUtf8(bytes, table);
      } else {
        if (table + 1 >= bytes.size()) return "Unicode table truncated";
        character = bytes[table] | bytes[table + 1] << 8;
        table += 2;
        if (character == 0xFFFF) break;
        if (character == 0xFFFE) {
          in_sequence = true;
          continue;
        }
      }
      if (!in_sequence) font.glyph_of.emplace(character, glyph);
    }
  }
  return {};
}

// The glyphs' bytes are checked against the file's size before any is copied: the header's
// numbers come from the file and may lie.
std::string Parse(const std::vector<std::uint8_t>& bytes, Font& font) {
  bool has_table = false;
  bool utf8 = false;
  std::uint64_t first = 0;  // where the glyphs start
  std::uint64_t count = 0;
  std::uint64_t bytes_per_glyph = 0;
  if (bytes.size() >= 4 && bytes[0] == 0x36 && bytes[1] == 0x04) {
    const std::uint8_t mode = bytes[2];
    first = 4;
    count = (mode & 0x01) ? 512 : 256;
    bytes_per_glyph = bytes[3];
    if (bytes_per_glyph != kHeight) return "glyphs are not 16 rows high";
    has_table = (mode & 0x06) != 0;
  } else if (bytes.size() >= 4 && Little32(bytes, 0) == 0x864AB572) {
    constexpr std::size_t kHeaderSize = 32;
    if (bytes.size() < kHeaderSize) return "truncated in its header";
    first = Little32(bytes, 8);
    has_table = (Little32(bytes, 12) & 1) != 0;
    count = Little32(bytes, 16);
    bytes_per_glyph = Little32(bytes, 20);
    if (Little32(bytes, 24) != kHeight || Little32(bytes, 28) != kWidth)
      return "glyphs are not 8 x 16";
    if (first < kHeaderSize) return "its header claims " + std::to_string(first) + " bytes";
    // Eight dots a row fill one byte.
    if (bytes_per_glyph != kHeight) {
      return "8 x 16 glyphs take 16 bytes each, not " + std::to_string(bytes_per_glyph);
    }
    utf8 = true;
  } else {
    return "not a PC Screen Font";
  }
  if (count == 0) return "the font has no glyphs";
  const std::uint64_t table = first + count * bytes_per_glyph;  // no overflow: both fit 32 bits
  if (table > bytes.size()) {
    return "truncated: " + std::to_string(count) + " glyphs end at byte " + std::to_string(table) +
           ", the file has " + std::to_string(bytes.size());
  }
  font.glyph_count = static_cast<int>(count);
  font.bytes_per_glyph = static_cast<int>(bytes_per_glyph);
  font.glyphs.assign(bytes.begin() + static_cast<std::ptrdiff_t>(first),
                     bytes.begin() + static_cast<std::ptrdiff_t>(table));
  if (!has_table) return "the font has no Unicode table";
  return ParseTable(bytes, static_cast<std::size_t>(table), utf8, font);
}

// The character a glyph's header names: "U+" and 4 to 6 hex digits of a code point that is a
// character (no surrogate, none past U+10FFFF), then a space or the end of the line.
std::optional<char32_t> HeaderCharacter(std::string_view line) {
  constexpr std::string_view kPrefix = "U+";
  if (!line.starts_with(kPrefix)) return std::nullopt;
  char32_t value = 0;
  std::size_t end = kPrefix.size();
  for (; end < line.size() && end < kPrefix.size() + 6; ++end) {
    const char digit = line[end];
    int nibble = 0;
    if (digit >= '0' && digit <= '9') {
      nibble = digit - '0';
    } else if (digit >= 'A' && digit <= 'F') {
      nibble = digit - 'A' + 10;
    } else if (digit >= 'a' && digit <= 'f') {
      nibble = digit - 'a' + 10;
    } else {
      break;
    }
    value = value << 4 | static_cast<char32_t>(nibble);
  }
  if (end - kPrefix.size() < 4 || (end < line.size() && line[end] != ' ')) return std::nullopt;
  if ((value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) return std::nullopt;
  return value;
}

// Our own glyphs, for the characters the face lacks: a text of blocks, each a line "U+XXXX name"
// followed by 16 rows of 8 dots ('#' lit, '.' dark); lines starting with ';' and empty ones are
// skipped.
std::string ParseOwnGlyphs(std::istream& in, std::map<char32_t, Glyph>& glyphs) {
  std::string line;
  int line_number = 0;
  const auto at = [&](const std::string& what) {
    return "line " + std::to_string(line_number) + ": " + what;
  };
  while (std::getline(in, line)) {
    ++line_number;
    if (line.empty() || line[0] == ';') continue;
    const std::optional<char32_t> character = HeaderCharacter(line);
    if (!character) {
      return at(
          "expected U+ and 4 to 6 hex digits of a character, as U+263A, then a space or "
          "the end of the line");
    }
    Glyph glyph{};
    for (int row = 0; row < kHeight; ++row) {
      ++line_number;
      if (!std::getline(in, line)) return at("the glyph ends before its 16th row");
      if (line.size() != kWidth || line.find_first_not_of("#.") != std::string::npos)
        return at("a row is 8 dots, each '#' or '.'");
      for (int column = 0; column < kWidth; ++column) {
        if (line[column] == '#') glyph[row] |= 0x80 >> column;
      }
    }
    if (!glyphs.emplace(*character, glyph).second) return at("a second glyph for one character");
  }
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("usage: psf_to_glyphs FONT.psf[.gz] OWN_GLYPHS.txt OUTPUT.h\n", stderr);
    return 2;
  }
  std::vector<std::uint8_t> bytes;
  Font font;
  std::string problem = ReadAll(argv[1], bytes) ? Parse(bytes, font) : "cannot be read";
  if (!problem.empty()) {
    std::fprintf(stderr, "psf_to_glyphs: %s: %s\n", argv[1], problem.c_str());
    return 1;
  }
  std::map<char32_t, Glyph> own_glyphs;
  std::ifstream own(argv[2]);
  problem = own ? ParseOwnGlyphs(own, own_glyphs) : "cannot be read";
  if (!problem.empty()) {
    std::fprintf(stderr, "psf_to_glyphs: %s: %s\n", argv[2], problem.c_str());
    return 1;
  }
  std::ofstream out(argv[3]);
  out << "// Generated at build time from " << argv[1] << " and " << argv[2] << ".\n"
      << "// The glyph of each PC character code: 16 rows, the leftmost pixel in the top bit.\n"
      << "#pragma once\n\n#include <array>\n#include <cstdint>\n\n"
      << "namespace hosts::picture {\n\n"
      << "inline constexpr std::array<std::array<std::uint8_t, 16>, 256> kGlyphs = {{\n";
  std::string blank;
  int blank_count = 0;
  for (int code = 0; code < 256; ++code) {
    const char32_t character = hosts::picture::kCodePage437[code];
    Glyph rows{};
    if (const auto found = font.glyph_of.find(character); found != font.glyph_of.end()) {
      for (int row = 0; row < kHeight; ++row) {
        rows[row] =
            font.glyphs[static_cast<std::size_t>(found->second) * font.bytes_per_glyph + row];
      }
    } else if (const auto drawn = own_glyphs.find(character); drawn != own_glyphs.end()) {
      rows = drawn->second;
    } else if (character != 0x20 && character != 0xA0) {
      char name[8];
      std::snprintf(name, sizeof name, " %02Xh", code);
      blank += name;
      ++blank_count;
    }
    out << "    {{";
    for (int row = 0; row < kHeight; ++row) out << (row ? ", " : "") << int{rows[row]};
    out << "}},\n";
  }
  out << "}};\n\n}  // namespace hosts::picture\n";
  if (blank_count > 0) {
    std::fprintf(stderr, "psf_to_glyphs: %d codes have no glyph and show blank:%s\n", blank_count,
                 blank.c_str());
  }
  return out ? 0 : 1;
}
