/*
 * Turns the screensaver's arguments and the daemon's environment variable into one
 * SaverCommandLine, and answers the requests that need no window. ReadSaverCommandLine stops at
 * the first mistake, help or version; otherwise it settles the window after all options are read:
 * --window-id first, then the daemon's variable, then the root window if --root was given. A
 * result other than kRun goes to AnswerSaver, which prints the answer and returns the exit status.
 */
#include "hosts/saver/saver_command_line.h"

#include <cstdio>

#include "hosts/command_line.h"

namespace hosts::saver {

namespace {

constexpr int kMistakeStatus = 2;
constexpr const char* kName = "quibel-tanvor";

constexpr std::string_view kHelpText =
    "Usage: quibel-tanvor --root | --window-id ID [--speed N|max]\n"
    "The screensaver: shows the title for about two seconds, then draws random circle and\n"
    "rectangle outlines, wiping the screen every 1751 figures, in a window that a screensaver\n"
    "daemon (xscreensaver, xfce4-screensaver, mate-screensaver) made, until it is asked to end.\n"
    "\n"
    "  --root          the window named in XSCREENSAVER_WINDOW, else the root window\n"
    "  --window-id ID  the window ID (decimal, or hexadecimal after 0x), of any size\n"
    "  --speed N       about N figures a second (N from 1 to 100000000); max draws as fast as\n"
    "                  it can; 1751, the default, shows a batch piling up each second\n"
    "  --help          display this help and exit\n"
    "  --version       output version information and exit\n"
    "\n"
    "Options may also be written with one dash. SIGTERM, SIGINT, SIGHUP and the window's end\n"
    "end the run with status 0; a bad option or window is status 2.\n";

SaverCommandLine Mistake(std::string text) {
  SaverCommandLine command_line;
  command_line.request = SaverRequest::kMistake;
  command_line.mistake = std::move(text);
  return command_line;
}

// "--name" and "-name" alike; "--name=value" gives the value too.
struct Option {
  std::string_view name;
  std::optional<std::string_view> attached;
};

// A lone "-" and words without a dash are no options and give nullopt; a lone "--" gives an empty
// name, which the caller rejects as unknown.
std::optional<Option> AsOption(std::string_view argument) {
  if (argument.starts_with("--")) {
    argument.remove_prefix(2);
  } else if (argument.starts_with("-") && argument.size() > 1) {
    argument.remove_prefix(1);
  } else {
    return std::nullopt;
  }
  // Only the first '=' splits, so a value may hold further ones; "--speed=" gives an empty value,
  // not a missing one.
  const std::size_t equals = argument.find('=');
  if (equals == std::string_view::npos) return Option{argument, std::nullopt};
  return Option{argument.substr(0, equals), argument.substr(equals + 1)};
}

}  // namespace

// The whole text must be digits of the base: signs, blanks and trailing letters give nullopt.
// "0x1A" becomes 1 * 16 + 10 = 26.
std::optional<WindowId> ParseWindowId(std::string_view text) {
  int base = 10;
  if (text.starts_with("0x") || text.starts_with("0X")) {
    base = 16;
    text.remove_prefix(2);
  }
  // X's resource numbers fit in 29 bits; 8 hexadecimal or 10 decimal digits are plenty.
  if (text.empty() || text.size() > (base == 16 ? 8u : 10u)) return std::nullopt;
  // With the length limited above, the largest value is 9,999,999,999, so 64 bits cannot overflow
  // before the range check.
  unsigned long long value = 0;
  for (const char c : text) {
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) return std::nullopt;
    value = value * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
  }
  // 0 is refused because drawn_window 0 stands for the root window; ten decimal digits can still
  // pass 32 bits, as 4294967296 does.
  if (value == 0 || value > 0xFFFFFFFFull) return std::nullopt;
  return static_cast<WindowId>(value);
}

SaverCommandLine ReadSaverCommandLine(int argc, const char* const* argv,
                                      const char* daemon_window) {
  SaverCommandLine command_line;
  bool root = false;
  std::optional<std::string_view> window_id;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    const std::optional<Option> option = AsOption(argument);
    if (!option) return Mistake("unexpected argument '" + std::string(argument) + "'");
    // Without an attached value this takes the next argument, whatever it looks like, and moves i
    // past it, so it must be called at most once per option.
    const auto value = [&]() -> std::optional<std::string_view> {
      if (option->attached) return option->attached;
      if (i + 1 < argc) return std::string_view(argv[++i]);
      return std::nullopt;
    };
    if (option->name == "help" && !option->attached) {
      command_line.request = SaverRequest::kHelp;
      return command_line;
    }
    if (option->name == "version" && !option->attached) {
      command_line.request = SaverRequest::kVersion;
      return command_line;
    }
    // An attached value, as in --root=1, matches none of the plain flags and ends as an unknown
    // option.
    if (option->name == "root" && !option->attached) {
      root = true;
    } else if (option->name == "window-id") {
      // A repeated option replaces the earlier value; the number itself is parsed after the loop.
      window_id = value();
      if (!window_id) return Mistake("option '--window-id' needs a window's number");
    } else if (option->name == "speed") {
      const std::optional<std::string_view> speed_text = value();
      if (!speed_text) return Mistake("option '--speed' needs a value");
      const std::optional<std::uint32_t> speed = ParseSpeed(*speed_text);
      if (!speed) return Mistake(SpeedMistake("--speed", *speed_text));
      command_line.speed = *speed;
    } else {
      return Mistake("unknown option '" + std::string(argument) + "'");
    }
  }
  if (root && window_id) return Mistake("--root and --window-id name two windows: give one");
  if (window_id) {
    const std::optional<WindowId> window = ParseWindowId(*window_id);
    if (!window) {
      return Mistake("--window-id wants a window's number, decimal or 0x hexadecimal, not '" +
                     std::string(*window_id) + "'");
    }
    command_line.drawn_window = *window;
    command_line.window_source = "--window-id " + std::string(*window_id);
    return command_line;
  }
  // The variable is used with or without --root, and an empty one counts as unset.
  if (daemon_window != nullptr && *daemon_window != '\0') {
    const std::optional<WindowId> window = ParseWindowId(daemon_window);
    if (!window) {
      return Mistake(std::string(kDaemonWindowVariable) + " names no window: '" + daemon_window +
                     "'");
    }
    command_line.drawn_window = *window;
    command_line.window_source = std::string(kDaemonWindowVariable) + "=" + daemon_window;
    return command_line;
  }
  if (!root) return Mistake("give --root or --window-id ID (quibel-tanvor itself opens a window)");
  // drawn_window stays 0 here, which SaverHost::Open replaces by the display's default root
  // window.
  command_line.window_source = "the root window";
  return command_line;
}

int AnswerSaver(const SaverCommandLine& command_line) {
  if (command_line.request == SaverRequest::kMistake) {
    std::fprintf(stderr, "%s: %s\n", kName, command_line.mistake.c_str());
    return kMistakeStatus;
  }
  const std::string text = command_line.request == SaverRequest::kHelp
                               ? std::string(kHelpText)
                               : AnswerText(CommandLineRequest::kVersion);
  // Flushing here brings out a failure that buffering could hide from fputs, so that it can give
  // status 1.
  const bool written = std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0;
  if (written) return 0;
  std::fprintf(stderr, "%s: write error\n", kName);
  return 1;
}

}  // namespace hosts::saver
