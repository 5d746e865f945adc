// The program in a real terminal: a tmux server of its own for each run, keys sent with
// send-keys, the screen read with capture-pane.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/eventually.h"

namespace {

namespace fs = std::filesystem;
using testing_support::RunChild;

constexpr const char* kTmux = "/usr/bin/tmux";
constexpr std::chrono::milliseconds kPatience{20000};
// Before the program's command: a display named but not there.
const std::string kAbsentDisplayPrefix = std::string(testing_support::kAbsentDisplay) + " ";

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// One terminal with the program in it, run by a shell that notes the terminal's modes before
// and after, the program's process id, and how it ended.
class Session {
 public:
  // The program's command line, between what goes before it (a pipe) and after (redirections).
  static std::string Command(const std::string& before_program = "",
                             const std::string& after_program = "") {
    return "stty -a > before; " + before_program + "sh -c 'echo $$ > pid; exec " + QUIBEL_PROGRAM +
           "'" + after_program + "; echo $? > status; stty -a > after; touch done";
  }

  // The start of Command, for typing into an interactive shell: the rest follows `fg`.
  static std::string JobCommand() {
    return std::string("stty -a > before; sh -c 'echo $$ > pid; exec ") + QUIBEL_PROGRAM + "'";
  }

  // Runs the command in a shell of its own, or with `interactive` typed into an interactive
  // bash, for job control.
  Session(int columns, int rows, const std::string& command = Command(), bool interactive = false) {
    char pattern[] = "/tmp/qt-terminal-XXXXXX";
    dir_ = mkdtemp(pattern);
    socket_ = (dir_ / "tmux").string();
    // No display: the terminal console is the one under test.
    const std::string setup =
        "cd " + dir_.string() + " && ulimit -c 0; unset DISPLAY WAYLAND_DISPLAY SDL_VIDEODRIVER; ";
    // An empty HISTFILE: the interactive bash keeps no history in the user's home.
    const std::string shell = interactive
                                  ? setup + "PS1='$ ' HISTFILE= exec bash --norc --noprofile -i"
                                  : setup + "trap : INT; " + command + "; sleep 600";
    Tmux({"-f", "/dev/null", "new-session", "-d", "-x", std::to_string(columns), "-y",
          std::to_string(rows), "sh", "-c", shell});
    if (interactive) {
      WaitForText("$");
      Tmux({"send-keys", "-l", command});
      Tmux({"send-keys", "Enter"});
    }
  }
  ~Session() {
    Tmux({"kill-server"});
    fs::remove_all(dir_);
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  std::string Tmux(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {kTmux, "-S", socket_});
    return RunChild(arguments).out;
  }
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    std::stringstream text(Tmux({"capture-pane", "-p"}));
    for (std::string row; std::getline(text, row);) rows.push_back(row);
    return rows;
  }
  std::string Screen() { return Tmux({"capture-pane", "-p"}); }
  std::string Query(const std::string& format) {
    std::string answer = Tmux({"display-message", "-p", format});
    if (!answer.empty() && answer.back() == '\n') answer.pop_back();
    return answer;
  }
  void SendKeys(const std::string& keys) { Tmux({"send-keys", keys}); }
  // The terminal's modes as the program's terminal has them now.
  std::string ModesNow() {
    const std::string tty = Query("#{pane_tty}");
    return RunChild({"/bin/stty", "-a", "-F", tty}).out;
  }

  bool WaitFor(const std::function<bool()>& condition) {
    return testing_support::Eventually(condition, kPatience, std::chrono::milliseconds(50));
  }
  bool WaitForText(const std::string& text) {
    return WaitFor([&] { return Screen().find(text) != std::string::npos; });
  }
  bool WaitForEnd() {
    return WaitFor([&] { return fs::exists(dir_ / "done"); });
  }

  // Whether the program has ended (its shell may still be running).
  bool ProgramEnded() {
    const std::string stat = ReadFile("/proc/" + std::to_string(ProgramId()) + "/stat");
    return stat.empty() || stat.find(") Z ") != std::string::npos;
  }

  pid_t ProgramId() {
    WaitFor([&] { return !ReadFile(dir_ / "pid").empty(); });
    return static_cast<pid_t>(std::stol(ReadFile(dir_ / "pid")));
  }
  std::string Status() { return ReadFile(dir_ / "status"); }
  std::string ModesBefore() { return ReadFile(dir_ / "before"); }
  std::string ModesAfter() { return ReadFile(dir_ / "after"); }
  fs::path dir() const { return dir_; }

 private:
  fs::path dir_;
  std::string socket_;
};

const std::string kPrompt = "Hit any key to return to system";
const std::string kMessage = "Illegal function call in EnterGraphicsScreen";

std::string Padded(int spaces, const std::string& text) {
  return std::string(static_cast<std::size_t>(spaces), ' ') + text;
}

bool HasWord(std::string modes, const std::string& word) {
  std::replace(modes.begin(), modes.end(), '\n', ' ');
  return (" " + modes + " ").find(" " + word + " ") != std::string::npos;
}

// The prompt ignores keys for a short moment after it appears, as it should; wait that out.
void LetThePromptSettle() { std::this_thread::sleep_for(std::chrono::seconds(1)); }

TEST(TerminalSessionTest, TitleThenErrorAndPromptThenAKeyEndsWithTheTerminalAsItWas) {
  Session session(80, 25);
  ASSERT_TRUE(session.WaitForText(kPrompt)) << session.Screen();
  const std::vector<std::string> rows = session.Rows();
  ASSERT_GE(rows.size(), 15u);
  EXPECT_EQ(rows[7], Padded(25, "Q U I B E L     T A N V O R"));
  EXPECT_EQ(rows[9], Padded(33, "Varn Oskel"));
  EXPECT_EQ(rows[10], Padded(36, "1995"));
  EXPECT_EQ(rows[12], kMessage);
  EXPECT_EQ(rows[14], kPrompt);
  for (const int blank : {0, 6, 8, 11, 13, 15, 24}) EXPECT_EQ(rows[blank], "") << blank;
  EXPECT_EQ(session.Query("#{cursor_flag} #{alternate_on}"), "0 0");
  // Every cell grey on black: tmux names the colours once, at the first cell, and no others.
  const std::string coloured = session.Tmux({"capture-pane", "-e", "-p"});
  EXPECT_TRUE(coloured.starts_with("\x1b[37m\x1b[40m")) << coloured;
  EXPECT_EQ(coloured.find('\x1b', 1 + coloured.find('\x1b', 1)), std::string::npos) << coloured;
  const std::string raw = session.ModesNow();
  for (const char* mode : {"-echo", "-icanon", "-isig", "-ixon", "-icrnl"}) {
    EXPECT_TRUE(HasWord(raw, mode)) << mode << " in " << raw;
  }

  LetThePromptSettle();
  session.SendKeys("x");
  ASSERT_TRUE(session.WaitForEnd());
  EXPECT_EQ(session.Status(), "0\n");
  EXPECT_EQ(session.ModesAfter(), session.ModesBefore());
  EXPECT_EQ(session.Query("#{cursor_flag}"), "1");
  // What it wrote stays, the key was not echoed, and the cursor waits below the prompt.
  const std::vector<std::string> after = session.Rows();
  EXPECT_EQ(after[7], rows[7]);
  EXPECT_EQ(after[14], kPrompt);
  EXPECT_EQ(session.Screen().find('x'), std::string::npos);
  EXPECT_EQ(session.Query("#{cursor_y} #{cursor_x}"), "15 0");
}

TEST(TerminalSessionTest, AnyKeyAnswersThePromptCtrlCAndEscapeIncluded) {
  const char* keys[] = {"Escape", "Up", "F1", "C-c", "C-\\", "M-a"};
  std::vector<std::unique_ptr<Session>> sessions;
  for (std::size_t i = 0; i < std::size(keys); ++i) {
    sessions.push_back(std::make_unique<Session>(80, 25));
  }
  for (std::size_t i = 0; i < std::size(keys); ++i) {
    Session& session = *sessions[i];
    ASSERT_TRUE(session.WaitForText(kPrompt)) << keys[i];
  }
  LetThePromptSettle();
  for (std::size_t i = 0; i < std::size(keys); ++i) {
    sessions[i]->SendKeys(keys[i]);
  }
  for (std::size_t i = 0; i < std::size(keys); ++i) {
    Session& session = *sessions[i];
    ASSERT_TRUE(session.WaitForEnd()) << keys[i];
    EXPECT_EQ(session.Status(), "0\n") << keys[i];
    EXPECT_EQ(session.ModesAfter(), session.ModesBefore()) << keys[i];
  }
}

struct SmallTerminal {
  int columns, rows;
  // The rows it shows once the prompt is up (capture-pane leaves out blanks at a row's end).
  std::vector<std::pair<int, std::string>> shown;
};

TEST(TerminalSessionTest, ASmallerTerminalShowsThePartWithTheCursorSoTheEndingIsInSight) {
  const SmallTerminal terminals[] = {
      {40,
       10,
       {{2, Padded(25, "Q U I B E L")},
        {4, Padded(33, "Varn Os")},
        {5, Padded(36, "1995")},
        {7, kMessage.substr(0, 40)},
        {9, kPrompt}}},
      {80, 12, {{4, Padded(25, "Q U I B E L     T A N V O R")}, {9, kMessage}, {11, kPrompt}}},
      {30, 25, {{7, Padded(23, "Q U I B")}, {12, kMessage.substr(2, 30)}, {14, kPrompt.substr(2)}}},
  };
  std::vector<std::unique_ptr<Session>> sessions;
  for (const SmallTerminal& terminal : terminals) {
    sessions.push_back(std::make_unique<Session>(terminal.columns, terminal.rows));
  }
  for (std::size_t i = 0; i < std::size(terminals); ++i) {
    const SmallTerminal& terminal = terminals[i];
    Session& session = *sessions[i];
    SCOPED_TRACE(std::to_string(terminal.columns) + "x" + std::to_string(terminal.rows));
    ASSERT_TRUE(session.WaitForText(terminal.shown.back().second)) << session.Screen();
    const std::vector<std::string> rows = session.Rows();
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(terminal.rows));
    for (const auto& [row, text] : terminal.shown) EXPECT_EQ(rows[row], text) << row;
  }
  LetThePromptSettle();
  for (const auto& session : sessions) session->SendKeys("x");
  for (const auto& session : sessions) {
    ASSERT_TRUE(session->WaitForEnd());
    EXPECT_EQ(session->Status(), "0\n");
    EXPECT_EQ(session->ModesAfter(), session->ModesBefore());
  }
}

TEST(TerminalSessionTest, ATerminalWithoutEscapeSequencesGetsPlainLinesAndItsKeysStillCount) {
  // What the program writes is kept as the terminal receives it; the program starts only once the
  // copy has begun.
  const std::pair<const char*, const char*> terminals[] = {{"TERM=dumb", "TERM=dumb "},
                                                           {"no TERM", "env -u TERM "}};
  for (const auto& [name, before_program] : terminals) {
    SCOPED_TRACE(name);
    Session session(80, 25,
                    "while [ ! -e go ]; do sleep 0.05; done; " + Session::Command(before_program));
    session.Tmux({"pipe-pane", "-o", "cat > " + (session.dir() / "written").string()});
    std::ofstream(session.dir() / "go").close();
    ASSERT_TRUE(session.WaitForText(kPrompt)) << session.Screen();
    LetThePromptSettle();
    session.SendKeys("x");
    ASSERT_TRUE(session.WaitForEnd());
    EXPECT_EQ(session.Status(), "0\n");
    EXPECT_EQ(session.ModesAfter(), session.ModesBefore());
    std::string written;
    ASSERT_TRUE(session.WaitFor([&] {
      written = ReadFile(session.dir() / "written");
      return written.ends_with(kPrompt + "\r\r\n") || written.ends_with(kPrompt + "\r\n");
    })) << written;
    EXPECT_EQ(written.find('\x1b'), std::string::npos) << written;
    // The screen's rows as lines, up to the prompt and the key's new line; the key not echoed.
    std::erase(written, '\r');
    EXPECT_EQ(written, std::string(7, '\n') + Padded(25, "Q U I B E L     T A N V O R") + "\n\n" +
                           Padded(33, "Varn Oskel") + "\n" + Padded(36, "1995") + "\n\n" +
                           kMessage + "\n\n" + kPrompt + "\n");
  }
}

TEST(TerminalSessionTest, SignalsGiveTheTerminalBackTheQuitOnesEndingTheRunWithStatusZero) {
  struct Signal {
    int number;
    int status;  // the shell's $?
  };
  // SIGTERM, SIGHUP and SIGINT end the run as a key at the prompt does; the others, after giving
  // the terminal back, end it as by default.
  const Signal signals[] = {{SIGTERM, 0},
                            {SIGHUP, 0},
                            {SIGINT, 0},
                            {SIGQUIT, 128 + SIGQUIT},
                            {SIGSEGV, 128 + SIGSEGV},
                            {SIGABRT, 128 + SIGABRT}};
  std::vector<std::unique_ptr<Session>> sessions;
  for (std::size_t i = 0; i < std::size(signals); ++i) {
    sessions.push_back(std::make_unique<Session>(80, 25));
  }
  for (std::size_t i = 0; i < std::size(signals); ++i) {
    Session& session = *sessions[i];
    ASSERT_TRUE(session.WaitForText(kPrompt)) << signals[i].number;
    ASSERT_EQ(kill(session.ProgramId(), signals[i].number), 0);
  }
  for (std::size_t i = 0; i < std::size(signals); ++i) {
    Session& session = *sessions[i];
    const int number = signals[i].number;
    ASSERT_TRUE(session.WaitForEnd()) << number;
    EXPECT_EQ(session.Status(), std::to_string(signals[i].status) + "\n") << number;
    EXPECT_EQ(session.ModesAfter(), session.ModesBefore()) << number;
    EXPECT_EQ(session.Query("#{cursor_flag}"), "1") << number;
    // What the program wrote stays on the terminal.
    EXPECT_TRUE(session.Rows()[14].starts_with(kPrompt)) << number;
  }
}

TEST(TerminalSessionTest, AStoppedRunGivesTheTerminalBackAndTakesItAgainWhenContinued) {
  // Job control needs a shell that has it: bash, typed into.
  Session session(80, 25, Session::JobCommand(), true);
  ASSERT_TRUE(session.WaitForText(kPrompt)) << session.Screen();
  const pid_t program = session.ProgramId();
  const std::string stat = "/proc/" + std::to_string(program) + "/stat";
  ASSERT_EQ(kill(program, SIGTSTP), 0);
  ASSERT_TRUE(session.WaitFor([&] { return ReadFile(stat).find(") T ") != std::string::npos; }));
  EXPECT_EQ(session.Query("#{cursor_flag}"), "1");
  ASSERT_TRUE(session.WaitForText("Stopped")) << session.Screen();

  // Continued in the foreground, it takes the terminal back and draws its screen again.
  session.Tmux({"send-keys", "-l", "fg; echo $? > status; stty -a > after; touch done"});
  session.SendKeys("Enter");
  ASSERT_TRUE(session.WaitFor([&] { return ReadFile(stat).find(") T ") == std::string::npos; }));
  ASSERT_TRUE(session.WaitFor([&] {
    return HasWord(session.ModesNow(), "-echo") && session.Query("#{cursor_flag}") == "0";
  }));
  ASSERT_TRUE(session.WaitForText(kPrompt));
  EXPECT_EQ(session.Screen().find("Stopped"), std::string::npos);
  // The stop may have come before the prompt's short delay began; that delay runs now.
  LetThePromptSettle();
  session.SendKeys("x");
  ASSERT_TRUE(session.WaitForEnd()) << session.Screen();
  EXPECT_EQ(session.Status(), "0\n");
  EXPECT_EQ(session.ModesAfter(), session.ModesBefore());
}

TEST(TerminalSessionTest, WithInputRedirectedThereIsNoPromptAndCtrlCStillEndsTheRun) {
  // An endless pipe: during the title the terminal's Ctrl+C is a signal, not a key, and it ends
  // the run as a quit does.
  {
    Session from_pipe(80, 25, Session::Command("sleep 600 | "));
    ASSERT_TRUE(from_pipe.WaitForText("1995"));
    from_pipe.SendKeys("C-c");
    ASSERT_TRUE(from_pipe.WaitForEnd());
    EXPECT_EQ(from_pipe.Status(), "0\n");
    EXPECT_EQ(from_pipe.ModesAfter(), from_pipe.ModesBefore());
    EXPECT_EQ(from_pipe.Screen().find(kMessage), std::string::npos);
  }
  // Input from a file: the error ending waits for nothing.
  Session from_file(80, 25, Session::Command("", " < before"));
  ASSERT_TRUE(from_file.WaitForEnd()) << from_file.Screen();
  EXPECT_EQ(from_file.Status(), "0\n");
  EXPECT_EQ(from_file.ModesAfter(), from_file.ModesBefore());
  const std::vector<std::string> rows = from_file.Rows();
  ASSERT_GE(rows.size(), 15u);
  EXPECT_EQ(rows[7], Padded(25, "Q U I B E L     T A N V O R"));
  EXPECT_EQ(rows[12], kMessage);
  EXPECT_EQ(rows[14], "");
}

TEST(TerminalSessionTest, WhyNoWindowOpenedIsToldOnceTheTerminalIsGivenBack) {
  // A display named but not there: a failure, told on standard error (the terminal here)
  // below the prompt, where the terminal's cursor was given back.
  Session failed(80, 25, Session::Command(kAbsentDisplayPrefix));
  Session absent(80, 25);
  for (Session* session : {&failed, &absent}) {
    ASSERT_TRUE(session->WaitForText(kPrompt)) << session->Screen();
  }
  LetThePromptSettle();
  for (Session* session : {&failed, &absent}) {
    session->SendKeys("x");
    ASSERT_TRUE(session->WaitForEnd());
    EXPECT_EQ(session->Status(), "0\n");
  }
  const std::vector<std::string> rows = failed.Rows();
  ASSERT_GE(rows.size(), 17u);
  EXPECT_EQ(rows[14], kPrompt);
  EXPECT_TRUE(rows[15].starts_with("quibel-tanvor: no window: ")) << failed.Screen();
  EXPECT_EQ(rows[16], "");
  EXPECT_EQ(absent.Rows()[15], "");
}

TEST(TerminalSessionTest, WhyNoWindowOpenedIsToldAtOnceBeforeTheTerminalIsTaken) {
  // Standard error a file: the reason is there while the program still runs, and only once.
  Session to_file(80, 25, Session::Command(kAbsentDisplayPrefix, " 2> err.txt"));
  // Standard error the terminal: above the screen drawn after it (the terminal keeps what a
  // clear pushes off), and again below the prompt.
  Session on_terminal(80, 25, Session::Command(kAbsentDisplayPrefix));
  for (Session* session : {&to_file, &on_terminal}) {
    ASSERT_TRUE(session->WaitForText(kPrompt)) << session->Screen();
  }
  const std::string reason = "quibel-tanvor: no window: ";
  EXPECT_TRUE(ReadFile(to_file.dir() / "err.txt").starts_with(reason));
  LetThePromptSettle();
  for (Session* session : {&to_file, &on_terminal}) {
    session->SendKeys("x");
    ASSERT_TRUE(session->WaitForEnd());
    EXPECT_EQ(session->Status(), "0\n");
  }
  const std::string said = ReadFile(to_file.dir() / "err.txt");
  EXPECT_TRUE(said.starts_with(reason)) << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;

  const std::string whole = on_terminal.Tmux({"capture-pane", "-p", "-S", "-"});
  const std::size_t first = whole.find(reason);
  const std::size_t title = whole.find("Q U I B E L");
  ASSERT_NE(first, std::string::npos) << whole;
  ASSERT_NE(title, std::string::npos) << whole;
  EXPECT_LT(first, title) << whole;
  const std::size_t again = whole.find(reason, first + 1);
  ASSERT_NE(again, std::string::npos) << whole;
  EXPECT_GT(again, whole.find(kPrompt)) << whole;
  EXPECT_EQ(whole.find(reason, again + 1), std::string::npos) << whole;
}

TEST(TerminalSessionTest, KeysTypedBeforeTheProgramStartedDoNotShortenTheTitlePause) {
  // Typed while the shell still sleeps, the key waits in the terminal until the program reads
  // it; it stays queued, and the title stands its two seconds (1.98).
  Session session(80, 25, Session::Command("sleep 3; "));
  session.SendKeys("x");
  ASSERT_TRUE(session.WaitForText("x"));
  ASSERT_FALSE(fs::exists(session.dir() / "pid")) << "the key came after the program started";
  ASSERT_TRUE(session.WaitForText(kMessage)) << session.Screen();
  const fs::file_time_type seen = fs::file_time_type::clock::now();
  EXPECT_GE(seen - fs::last_write_time(session.dir() / "pid"), std::chrono::milliseconds(1900));
  // The queued key is dropped before the prompt, which waits for one of its own.
  LetThePromptSettle();
  EXPECT_FALSE(session.ProgramEnded());
  session.SendKeys("y");
  ASSERT_TRUE(session.WaitForEnd());
  EXPECT_EQ(session.Status(), "0\n");
}

TEST(TerminalSessionTest, WithInputRedirectedTheTerminalsKeysStillEndTheTitlePause) {
  // Two runs side by side, keys from a pipe that stays empty for a while: the one given a key
  // during the title has ended while the other still sits out its two-second pause.
  Session keyed(80, 25, Session::Command("sleep 4 | "));
  Session waiting(80, 25, Session::Command("sleep 4 | "));
  for (Session* session : {&keyed, &waiting}) ASSERT_TRUE(session->WaitForText("1995"));
  keyed.SendKeys("x");
  ASSERT_TRUE(keyed.WaitFor([&] { return keyed.ProgramEnded(); }));
  EXPECT_FALSE(waiting.ProgramEnded());
  EXPECT_EQ(keyed.Rows()[12], kMessage);
  EXPECT_EQ(keyed.Screen().find('x'), std::string::npos);
  for (Session* session : {&keyed, &waiting}) {
    ASSERT_TRUE(session->WaitForEnd());
    EXPECT_EQ(session->Status(), "0\n");
    EXPECT_EQ(session->ModesAfter(), session->ModesBefore());
  }
}

TEST(TerminalSessionTest, WithOutputRedirectedTheTerminalsKeysEndTheTitlePauseUnechoed) {
  // As above, the text going to a file: the terminal is only the keyboard.
  Session keyed(80, 25, Session::Command("", " > out.txt"));
  Session waiting(80, 25, Session::Command("", " > out.txt"));
  for (Session* session : {&keyed, &waiting}) {
    ASSERT_TRUE(session->WaitFor(
        [&] { return ReadFile(session->dir() / "out.txt").find("1995") != std::string::npos; }));
  }
  keyed.SendKeys("x");
  ASSERT_TRUE(keyed.WaitFor([&] { return keyed.ProgramEnded(); }));
  EXPECT_FALSE(waiting.ProgramEnded());
  for (Session* session : {&keyed, &waiting}) {
    ASSERT_TRUE(session->WaitForEnd());
    EXPECT_EQ(session->Status(), "0\n");
    EXPECT_EQ(session->ModesAfter(), session->ModesBefore());
    // No prompt: the error ending's message is the file's last line.
    EXPECT_TRUE(ReadFile(session->dir() / "out.txt").ends_with("\r\n" + kMessage + "\r\n"));
  }
  // The key was not echoed, nor left for the shell.
  EXPECT_EQ(keyed.Screen().find('x'), std::string::npos) << keyed.Screen();
}

TEST(TerminalSessionTest, WithOutputRedirectedTheTerminalIsStillClearedAndItsCursorHidden) {
  // The text goes to the file; the terminal, the console's screen, looks as it would without the
  // redirection while the title's pause lasts, the text apart, and comes back with its cursor.
  Session session(80, 25, Session::Command("echo before; ", " > out.txt"));
  ASSERT_TRUE(session.WaitFor(
      [&] { return ReadFile(session.dir() / "out.txt").find("1995") != std::string::npos; }));
  ASSERT_TRUE(session.WaitFor([&] { return session.Screen().find("before") == std::string::npos; }))
      << session.Screen();
  EXPECT_FALSE(session.ProgramEnded());
  EXPECT_EQ(session.Query("#{cursor_flag}"), "0");
  ASSERT_TRUE(session.WaitForEnd());
  EXPECT_EQ(session.Status(), "0\n");
  EXPECT_EQ(session.Query("#{cursor_flag}"), "1");
  EXPECT_EQ(session.ModesAfter(), session.ModesBefore());
  EXPECT_TRUE(ReadFile(session.dir() / "out.txt").ends_with("\r\n" + kMessage + "\r\n"));
  EXPECT_EQ(session.Screen().find("1995"), std::string::npos) << session.Screen();
}

TEST(TerminalSessionTest, AResizedTerminalIsDrawnAgainToItsNewSize) {
  Session session(80, 25);
  ASSERT_TRUE(session.WaitForText(kPrompt));
  session.Tmux({"resize-window", "-x", "40", "-y", "10"});
  // The part with the cursor: the prompt on the last row.
  ASSERT_TRUE(session.WaitFor([&] {
    const std::vector<std::string> rows = session.Rows();
    return rows.size() == 10 && rows[2] == Padded(25, "Q U I B E L") && rows[9] == kPrompt;
  })) << session.Screen();
  session.Tmux({"resize-window", "-x", "80", "-y", "25"});
  ASSERT_TRUE(session.WaitFor([&] {
    const std::vector<std::string> rows = session.Rows();
    return rows.size() == 25 && rows[7] == Padded(25, "Q U I B E L     T A N V O R") &&
           rows[14] == kPrompt;
  })) << session.Screen();
  LetThePromptSettle();
  session.SendKeys("x");
  ASSERT_TRUE(session.WaitForEnd());
  EXPECT_EQ(session.Status(), "0\n");
  EXPECT_EQ(session.ModesAfter(), session.ModesBefore());
}

}  // namespace
