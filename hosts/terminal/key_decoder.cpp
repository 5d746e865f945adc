#include "hosts/terminal/key_decoder.h"

#include <array>
#include <vector>

#include "hosts/common/utf8.h"

namespace hosts {

namespace {

using console::Modifiers;
using console::PcKey;

constexpr char kEscapeByte = 0x1B;
// "?" stands in for a character the PC's own character set may not have.
constexpr std::uint8_t kUnknownCharacter = '?';

TerminalKey Key(PcKey key, Modifiers modifiers = {}) { return {key, modifiers, 0}; }

// A key sent as one byte below 128 (not Escape).
TerminalKey SingleByteKey(std::uint8_t byte, bool alt) {
  Modifiers control{false, true, alt};
  switch (byte) {
    case 0x00:
      return Key(PcKey::k2, control);  // Ctrl+@
    case 0x09:
      return Key(PcKey::kTab, {false, false, alt});
    case 0x0D:
      return Key(PcKey::kEnter, {false, false, alt});
    case 0x1C:
      return Key(PcKey::kBackslash, control);
    case 0x1D:
      return Key(PcKey::kRightBracket, control);
    case 0x1E:
      return Key(PcKey::k6, control);  // Ctrl+^
    case 0x1F:
      return Key(PcKey::kMinus, control);  // Ctrl+_
    case 0x7F:
      return Key(PcKey::kBackspace, {false, false, alt});
    default:
      break;
  }
  if (byte < 0x20) {
    // Ctrl+A to Ctrl+Z, Ctrl+H and Ctrl+J included: those keys certainly send them.
    return Key(console::KeyTyping('a' + byte - 1)->key, control);
  }
  const console::TypingKey typed = *console::KeyTyping(byte);
  TerminalKey key = Key(typed.key, {typed.shift, false, alt});
  // With Alt the PC gives no character; otherwise the character is the one the user typed.
  if (!alt) key.character = byte;
  return key;
}

// xterm's modifier parameter: 1 plus Shift 1, Alt 2, Ctrl 4 (and Meta 8, taken as Alt).
Modifiers ModifiersOf(int parameter) {
  const int bits = parameter > 1 ? parameter - 1 : 0;
  return {(bits & 1) != 0, (bits & 4) != 0, (bits & 10) != 0};
}

std::optional<PcKey> KeyOfFinal(char final) {
  switch (final) {
    case 'A':
      return PcKey::kUp;
    case 'B':
      return PcKey::kDown;
    case 'C':
      return PcKey::kRight;
    case 'D':
      return PcKey::kLeft;
    case 'H':
      return PcKey::kHome;
    case 'F':
      return PcKey::kEnd;
    case 'P':
      return PcKey::kF1;
    case 'Q':
      return PcKey::kF2;
    case 'R':
      return PcKey::kF3;
    case 'S':
      return PcKey::kF4;
    default:
      return std::nullopt;
  }
}

std::optional<PcKey> KeyOfNumber(int number) {
  switch (number) {
    case 1:
    case 7:
      return PcKey::kHome;
    case 2:
      return PcKey::kInsert;
    case 3:
      return PcKey::kDelete;
    case 4:
    case 8:
      return PcKey::kEnd;
    case 5:
      return PcKey::kPageUp;
    case 6:
      return PcKey::kPageDown;
    case 11:
      return PcKey::kF1;
    case 12:
      return PcKey::kF2;
    case 13:
      return PcKey::kF3;
    case 14:
      return PcKey::kF4;
    case 15:
      return PcKey::kF5;
    case 17:
      return PcKey::kF6;
    case 18:
      return PcKey::kF7;
    case 19:
      return PcKey::kF8;
    case 20:
      return PcKey::kF9;
    case 21:
      return PcKey::kF10;
    case 23:
      return PcKey::kF11;
    case 24:
      return PcKey::kF12;
    default:
      return std::nullopt;
  }
}

std::vector<int> Parameters(std::string_view text) {
  std::vector<int> numbers{0};
  for (const char c : text) {
    if (c == ';') {
      numbers.push_back(0);
    } else if (c >= '0' && c <= '9' && numbers.back() < 10000) {
      numbers.back() = numbers.back() * 10 + (c - '0');
    }
  }
  return numbers;
}

// The key of a whole CSI (ESC [) or SS3 (ESC O) sequence; none for one no key sends.
std::optional<TerminalKey> KeyOfSequence(char introducer, std::string_view parameters, char final) {
  const std::vector<int> numbers = Parameters(parameters);
  const Modifiers modifiers = ModifiersOf(numbers.size() > 1 ? numbers[1] : numbers[0]);
  if (introducer == '[' && final == 'Z') return Key(PcKey::kTab, {true, false, false});
  if (introducer == '[' && final == '~') {
    const std::optional<PcKey> key = KeyOfNumber(numbers[0]);
    if (!key) return std::nullopt;
    return Key(*key, numbers.size() > 1 ? modifiers : Modifiers{});
  }
  const std::optional<PcKey> key = KeyOfFinal(final);
  if (!key) return std::nullopt;
  // "ESC [ 1 ; 5 A" and the older "ESC O 5 A" both carry Ctrl.
  return Key(*key, numbers.size() > 1 || numbers[0] > 1 ? modifiers : Modifiers{});
}

}  // namespace

std::optional<TerminalKey> KeyDecoder::Next(bool wait_over) {
  while (!pending_.empty()) {
    const auto first = static_cast<std::uint8_t>(pending_[0]);
    if (first >= 0x80) {
      // Whatever it is, it is one key; a character may still be on its way.
      const Utf8Decoded decoded = DecodeUtf8(pending_);
      if (decoded.status == Utf8Decoded::Status::kIncomplete && !wait_over) return std::nullopt;
      pending_.erase(0, decoded.length);
      return TerminalKey{std::nullopt, {}, kUnknownCharacter};
    }
    if (first != kEscapeByte) {
      pending_.erase(0, 1);
      return SingleByteKey(first, false);
    }
    if (pending_.size() == 1) {
      if (!wait_over) return std::nullopt;
      pending_.clear();
      return Key(PcKey::kEscape);
    }
    const char second = pending_[1];
    if (second == kEscapeByte || static_cast<std::uint8_t>(second) >= 0x80) {
      pending_.erase(0, 1);
      return Key(PcKey::kEscape);
    }
    if ((second == '_' || second == 'P') && expect_strings_) {
      // An application or device control string, up to ST (ESC \\); one cut short is dropped
      // after the wait.
      const std::size_t end = pending_.find("\x1b\\", 2);
      if (end == std::string::npos) {
        if (!wait_over) return std::nullopt;
        pending_.clear();
        continue;
      }
      if (second == '_' && pending_.size() > 2 && pending_[2] == 'G') {
        answers_.push_back({TerminalAnswer::Kind::kGraphics, {}, pending_.substr(3, end - 3)});
      }
      pending_.erase(0, end + 2);
      continue;
    }
    if (second != '[' && second != 'O') {
      pending_.erase(0, 2);
      return SingleByteKey(static_cast<std::uint8_t>(second), true);
    }
    // A CSI or SS3 sequence: parameter bytes, then one final byte. The Linux console sends
    // F1 to F5 as "ESC [ [ A" to "ESC [ [ E".
    std::size_t at = 2;
    if (second == '[' && at < pending_.size() && pending_[at] == '[') {
      if (at + 1 == pending_.size()) {
        if (!wait_over) return std::nullopt;
      } else {
        const char letter = pending_[at + 1];
        pending_.erase(0, at + 2);
        if (letter >= 'A' && letter <= 'E') {
          return Key(static_cast<PcKey>(static_cast<int>(PcKey::kF1) + (letter - 'A')));
        }
        continue;
      }
    }
    while (at < pending_.size() && pending_[at] >= 0x20 && pending_[at] <= 0x3F) ++at;
    if (at == pending_.size()) {
      if (!wait_over) return std::nullopt;
      // Cut short: the user typed Alt with '[' or 'O', and what follows is typed on its own.
      pending_.erase(0, 2);
      return SingleByteKey(static_cast<std::uint8_t>(second), true);
    }
    const char final = pending_[at];
    if (final < 0x40 || final > 0x7E) {
      // Not a sequence after all: drop what came before the stray byte.
      pending_.erase(0, at);
      continue;
    }
    const std::string parameters = pending_.substr(2, at - 2);
    pending_.erase(0, at + 1);
    if (second == '[' && TakeAnswer(parameters, final)) continue;
    if (std::optional<TerminalKey> key = KeyOfSequence(second, parameters, final)) return key;
  }
  return std::nullopt;
}

bool KeyDecoder::TakeAnswer(std::string_view parameters, char final) {
  using Kind = TerminalAnswer::Kind;
  // "CSI ? 63 ; 1 ; 4 c", and whatever else comes with a private marker: no key sends one.
  if (!parameters.empty() && parameters[0] >= '<' && parameters[0] <= '?') {
    if (parameters[0] == '?' && final == 'c') {
      std::vector<int> numbers = Parameters(parameters.substr(1));
      answers_.push_back({Kind::kDeviceAttributes, std::move(numbers), {}});
    }
    return true;
  }
  if (final != 't') return false;
  // "CSI 4 ; height ; width t" for the text area, "CSI 6 ; height ; width t" for a cell.
  const std::vector<int> numbers = Parameters(parameters);
  if (numbers.size() == 3 && (numbers[0] == 4 || numbers[0] == 6)) {
    answers_.push_back(
        {numbers[0] == 4 ? Kind::kAreaPixels : Kind::kCellPixels, {numbers[1], numbers[2]}, {}});
  }
  return true;
}

console::KeyCodes PcCodesOf(const TerminalKey& key) {
  console::KeyCodes codes{key.character, 0};
  if (key.key) {
    codes = console::PcKeyCodes(*key.key, key.modifiers);
    if (key.character != 0) codes.character = key.character;
  }
  return codes;
}

}  // namespace hosts
