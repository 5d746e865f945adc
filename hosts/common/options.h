// What the program's and the render tool's command lines share: a table of options read the
// way GNU programs read theirs (--name VALUE, --name=VALUE, -x, "--" ending the options), their
// help lines, their answers, and words shown back in messages.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace hosts {

struct OptionSpec {
  int id;                       // the program's own name for the option
  std::string_view name;        // "speed", written --speed
  char short_name = 0;          // 'h', written -h; 0 for none
  std::string_view value_name;  // "N" when the option takes a value; empty for a switch
  std::string_view help;        // what it does, for --help, as one paragraph
};

// The two entries every table has, -h and -V, under the table's own ids.
constexpr OptionSpec HelpOption(int id) {
  return {id, "help", 'h', "", "display this help and exit"};
}
constexpr OptionSpec VersionOption(int id) {
  return {id, "version", 'V', "", "output version information and exit"};
}

struct OptionUse {
  int id;
  std::string_view value;  // empty for a switch
};

// What to do with a word that is no option.
enum class Operands { kIgnored, kRefused };

struct OptionScan {
  std::vector<OptionUse> uses;  // in the order given, bad ones left out
  std::string mistake;          // the first thing wrong, in one line; empty when none
};

// Reads `arguments` (after the program's name) against `options`. Reading goes on past a
// mistake, so that a caller can still answer --help wherever it stands.
OptionScan ScanOptions(std::span<const OptionSpec> options, std::span<const char* const> arguments,
                       Operands operands);

// The "Options:" part of --help: one entry for each option, within 79 columns.
std::string OptionsHelp(std::span<const OptionSpec> options);

// Writes `text`, an answer such as --help's, to standard output and flushes it, with SIGPIPE
// ignored from then on so that a reader that has gone is an error of EPIPE. Returns 0 when all
// was written, else the error.
int WriteAnswer(std::string_view text);

// `text` as a message may show it on a terminal: printable characters (valid UTF-8 included) as
// they are; a backslash doubled; \e, \n, \r and \t; any other control or invalid byte as \xHH.
std::string Escaped(std::string_view text);

}  // namespace hosts
