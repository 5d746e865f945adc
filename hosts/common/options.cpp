#include "hosts/common/options.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>

#include "hosts/common/utf8.h"

namespace hosts {

namespace {

// Where the descriptions start in --help, after "  -h, --help" and the value's name.
constexpr std::size_t kHelpColumn = 28;
constexpr std::size_t kHelpWidth = 79;

const OptionSpec* FindLong(std::span<const OptionSpec> options, std::string_view name) {
  for (const OptionSpec& option : options) {
    if (option.name == name) return &option;
  }
  return nullptr;
}

const OptionSpec* FindShort(std::span<const OptionSpec> options, char name) {
  for (const OptionSpec& option : options) {
    if (option.short_name != 0 && option.short_name == name) return &option;
  }
  return nullptr;
}

// `text` in lines of at most `width` columns, broken at spaces; a longer word stands alone.
std::vector<std::string_view> Wrapped(std::string_view text, std::size_t width) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t end = text.size();
    if (end > width) {
      end = text.rfind(' ', width);
      if (end == std::string_view::npos || end == 0) end = std::min(text.find(' '), text.size());
    }
    lines.push_back(text.substr(0, end));
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return lines;
}

void AppendByte(std::string& text, std::uint8_t byte) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  text += "\\x";
  text += kDigits[byte >> 4];
  text += kDigits[byte & 0xF];
}

}  // namespace

OptionScan ScanOptions(std::span<const OptionSpec> options, std::span<const char* const> arguments,
                       Operands operands) {
  OptionScan scan;
  const auto fail = [&scan](std::string mistake) {
    if (scan.mistake.empty()) scan.mistake = std::move(mistake);
  };
  bool options_ended = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view word = arguments[i];
    if (options_ended || !word.starts_with('-')) {
      if (operands == Operands::kRefused) fail("unexpected argument '" + Escaped(word) + "'");
      continue;
    }
    if (word == "--") {
      options_ended = true;
      continue;
    }
    const OptionSpec* option = nullptr;
    std::string_view value;
    bool value_attached = false;
    if (word.starts_with("--")) {
      const std::size_t equals = word.find('=');
      option = FindLong(options, word.substr(2, equals - 2));
      if (equals != std::string_view::npos) {
        value = word.substr(equals + 1);
        value_attached = true;
      }
    } else if (word.size() == 2) {
      option = FindShort(options, word[1]);
    }
    if (option == nullptr) {
      fail("unknown option '" + Escaped(word) + "'");
      continue;
    }
    const std::string written = "--" + std::string(option->name);
    if (option->value_name.empty()) {
      if (value_attached) {
        fail("option '" + written + "' takes no value");
        continue;
      }
    } else if (!value_attached) {
      if (i + 1 == arguments.size()) {
        fail("option '" + written + "' needs a value");
        continue;
      }
      value = arguments[++i];
    }
    scan.uses.push_back({option->id, value});
  }
  return scan;
}

std::string OptionsHelp(std::span<const OptionSpec> options) {
  std::string help = "Options:\n";
  for (const OptionSpec& option : options) {
    std::string line = option.short_name != 0 ? std::string("  -") + option.short_name + ", "
                                              : std::string(6, ' ');
    line += "--" + std::string(option.name);
    if (!option.value_name.empty()) line += " " + std::string(option.value_name);
    // The description beside the name where it leaves room, else from the next line on.
    if (line.size() + 2 > kHelpColumn) {
      help += line + "\n";
      line.clear();
    }
    for (const std::string_view part : Wrapped(option.help, kHelpWidth - kHelpColumn)) {
      line.resize(kHelpColumn, ' ');
      help += line + std::string(part) + "\n";
      line.clear();
    }
    if (!line.empty()) help += line + "\n";
  }
  return help;
}

int WriteAnswer(std::string_view text) {
  std::signal(SIGPIPE, SIG_IGN);
  errno = 0;
  const bool written =
      std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
  if (written) return 0;
  return errno != 0 ? errno : EIO;
}

std::string Escaped(std::string_view text) {
  std::string shown;
  while (!text.empty()) {
    const auto byte = static_cast<std::uint8_t>(text[0]);
    if (byte >= 0x80) {
      const Utf8Decoded decoded = DecodeUtf8(text);
      const std::size_t length = decoded.length == 0 ? 1 : decoded.length;
      // Characters U+0080 to U+009F are the terminal's C1 controls.
      if (decoded.status == Utf8Decoded::Status::kCharacter && decoded.character >= 0xA0) {
        shown += text.substr(0, length);
      } else {
        for (std::size_t at = 0; at < length; ++at) {
          AppendByte(shown, static_cast<std::uint8_t>(text[at]));
        }
      }
      text.remove_prefix(length);
      continue;
    }
    switch (byte) {
      case '\\':
        shown += "\\\\";
        break;
      case 0x1B:
        shown += "\\e";
        break;
      case '\n':
        shown += "\\n";
        break;
      case '\r':
        shown += "\\r";
        break;
      case '\t':
        shown += "\\t";
        break;
      default:
        if (byte < 0x20 || byte == 0x7F) {
          AppendByte(shown, byte);
        } else {
          shown += static_cast<char>(byte);
        }
    }
    text.remove_prefix(1);
  }
  return shown;
}

}  // namespace hosts
