// The program run as a child process with its standard streams on real pipes, files, a
// socket and devices, as a user or a script would run it without a terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "demo/demo.h"
#include "tests/support/child_process.h"
#include "tests/support/limited_program.h"

namespace {

using testing_support::RunChild;

// No window, no terminal: the title lines, the pause, the error and its location, no prompt.
const std::string kTitleOutput = std::string(demo::kTitleLine) + "\r\n" +
                                 std::string(demo::kCreditLine) + "\r\n" +
                                 std::string(demo::kYearLine) + "\r\n";
const std::string kPlainOutput =
    kTitleOutput + "\r\nIllegal function call in EnterGraphicsScreen\r\n";

// No display: the plain streams are the ones under test.
class ProgramStreamsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) unsetenv(name);
  }
};

struct Ending {
  int status = -1;  // -1 when it did not exit
  int signal = 0;
};

// Runs the program with the given descriptors as its standard input, output and error.
Ending RunProgram(int input, int output, int error) {
  const testing_support::ChildResult run =
      testing_support::RunChildOn({QUIBEL_PROGRAM}, input, output, error);
  return {run.exit_status, run.signal};
}

class TemporaryFile {
 public:
  explicit TemporaryFile(const std::string& content = "") {
    char pattern[] = "/tmp/qt-stream-XXXXXX";
    fd_ = mkstemp(pattern);
    path_ = pattern;
    EXPECT_EQ(write(fd_, content.data(), content.size()), static_cast<ssize_t>(content.size()));
    lseek(fd_, 0, SEEK_SET);
  }
  ~TemporaryFile() {
    close(fd_);
    unlink(path_.c_str());
  }
  int fd() const { return fd_; }
  std::string Content() const {
    std::string text(65536, '\0');
    const ssize_t got = pread(fd_, text.data(), text.size(), 0);
    text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return text;
  }

 private:
  int fd_ = -1;
  std::string path_;
};

struct InputCase {
  const char* name;
  std::string input;
};

TEST_F(ProgramStreamsTest, ThroughPipesTheTitleAndTheErrorComeOutWithCrLfAndStatusZero) {
  const InputCase cases[] = {
      {"no input", ""},
      {"some keys", "abc"},
      {"escape", "\x1b"},
      {"binary bytes", std::string("\0\xff\x1b\x80\r\n\x03\x1b[A", 11)},
  };
  for (const InputCase& test : cases) {
    const testing_support::ChildResult result = RunChild({QUIBEL_PROGRAM}, test.input);
    EXPECT_EQ(result.exit_status, 0) << test.name;
    EXPECT_EQ(result.signal, 0) << test.name;
    EXPECT_EQ(result.out, kPlainOutput) << test.name;
    EXPECT_EQ(result.err, "") << test.name;
  }
}

TEST_F(ProgramStreamsTest, ToAndFromRegularFilesAndDevicesItWritesTheSame) {
  TemporaryFile keys("\x1b\x1b");
  TemporaryFile error;
  const int null_device = open("/dev/null", O_RDWR);
  ASSERT_GE(null_device, 0);
  for (const int input : {keys.fd(), null_device}) {
    TemporaryFile output;
    const Ending ending = RunProgram(input, output.fd(), error.fd());
    EXPECT_EQ(ending.status, 0);
    EXPECT_EQ(output.Content(), kPlainOutput);
  }
  EXPECT_EQ(error.Content(), "");
  // The null device and a full one count as the console: with no screen the text still goes
  // there, and a full device ends nothing.
  const int full_device = open("/dev/full", O_WRONLY);
  ASSERT_GE(full_device, 0);
  for (const int output : {null_device, full_device}) {
    const Ending ending = RunProgram(null_device, output, error.fd());
    EXPECT_EQ(ending.status, 0);
    EXPECT_EQ(ending.signal, 0);
  }
  close(full_device);
  close(null_device);
}

TEST_F(ProgramStreamsTest, AReaderThatHasGoneAwayChangesNothing) {
  TemporaryFile error;
  const int null_device = open("/dev/null", O_RDONLY);
  ASSERT_GE(null_device, 0);

  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  close(pipe_ends[0]);  // nobody will read
  const Ending through_pipe = RunProgram(null_device, pipe_ends[1], error.fd());
  close(pipe_ends[1]);
  EXPECT_EQ(through_pipe.signal, 0);
  EXPECT_EQ(through_pipe.status, 0);

  // A socket counts as the console, yet a reader gone from it must not end the run either.
  int socket_ends[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, socket_ends), 0);
  close(socket_ends[0]);
  const Ending through_socket = RunProgram(null_device, socket_ends[1], error.fd());
  close(socket_ends[1]);
  EXPECT_EQ(through_socket.signal, 0);
  EXPECT_EQ(through_socket.status, 0);

  close(null_device);
  EXPECT_EQ(error.Content(), "");
}

struct SignalCase {
  int number;
  int status;  // or -1 when the signal itself ends the run
};

TEST_F(ProgramStreamsTest, QuitSignalsDuringThePauseEndTheRunAsItsEndDoes) {
  // SIGQUIT ends the run by itself, as by default; no core is left behind.
  const rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  const SignalCase cases[] = {{SIGTERM, 0}, {SIGINT, 0}, {SIGHUP, 0}, {SIGQUIT, -1}};
  for (const SignalCase& test : cases) {
    SCOPED_TRACE(test.number);
    int input[2], output[2];
    ASSERT_EQ(pipe2(input, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(output, O_CLOEXEC), 0);
    const pid_t pid = testing_support::StartChildOn({QUIBEL_PROGRAM}, input[0], output[1], 2);
    close(input[0]);
    close(output[1]);
    // The title is out: the two-second pause has begun, with no key on the way.
    std::string out;
    char buffer[256];
    ssize_t got = 0;
    while (out.size() < kTitleOutput.size() && (got = read(output[0], buffer, sizeof buffer)) > 0) {
      out.append(buffer, static_cast<std::size_t>(got));
    }
    ASSERT_EQ(out, kTitleOutput);
    kill(pid, test.number);
    while ((got = read(output[0], buffer, sizeof buffer)) > 0) {
      out.append(buffer, static_cast<std::size_t>(got));
    }
    close(output[0]);
    close(input[1]);
    const std::optional<testing_support::ChildResult> run =
        testing_support::AwaitChild(pid, std::chrono::seconds(20));
    ASSERT_TRUE(run);
    if (test.status < 0) {
      EXPECT_EQ(run->signal, test.number);
    } else {
      EXPECT_EQ(run->exit_status, test.status);
      EXPECT_EQ(run->signal, 0);
    }
    // Ended in the pause: no error ending after it.
    EXPECT_EQ(out, kTitleOutput);
  }
}

// The program as a user's shell starts it under a resource limit. Where the limit leaves no way
// to show a window, the window says why and the plain streams run; either way, status 0.
struct LimitCase {
  const char* name;
  std::vector<std::string> limit;  // the command that sets the limit and runs what follows
  std::vector<std::string> environment;
  std::string error;  // what standard error says
};

TEST_F(ProgramStreamsTest, UnderAUsersLimitsTheRunFallsBackToTheStreamsAndEndsWithStatusZero) {
  // A display that cannot be had: what stands in the way comes first. The leak check at the end
  // of a sanitized run needs a thread of its own.
  const std::vector<std::string> display = {testing_support::kAbsentDisplay,
                                            "ASAN_OPTIONS=detect_leaks=0"};
  const LimitCase cases[] = {
      {"a 256 KiB stack", {"/usr/bin/prlimit", "--stack=262144"}, {}, ""},
      {"a 256 KiB stack and a display",
       {"/usr/bin/prlimit", "--stack=262144"},
       display,
       "quibel-tanvor: no window: "},
      {"no thread to be had",
       {"/usr/bin/prlimit", "--nproc=1"},
       display,
       "quibel-tanvor: no window: cannot start the display's thread: "},
  };
  const testing_support::LimitedProgram program(QUIBEL_PROGRAM);
  for (const LimitCase& test : cases) {
    const testing_support::ChildResult result =
        RunChild(program.Command(test.limit, test.environment));
    EXPECT_EQ(result.signal, 0) << test.name;
    EXPECT_EQ(result.exit_status, 0) << test.name;
    EXPECT_EQ(result.out, kPlainOutput) << test.name;
    if (test.error.empty()) {
      EXPECT_EQ(result.err, "") << test.name;
    } else {
      // One line, that starts so.
      EXPECT_TRUE(result.err.starts_with(test.error)) << test.name << ": " << result.err;
      EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1)
          << test.name << ": " << result.err;
      EXPECT_TRUE(result.err.ends_with("\n")) << test.name;
    }
  }
}

}  // namespace
