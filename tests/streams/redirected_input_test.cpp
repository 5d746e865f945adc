// The demo with standard input redirected to a real pipe or file: each rectangle takes one
// byte, Escape ends the run, and so does the end of the input.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "console/drawing.h"
#include "console/keyboard.h"
#include "demo/demo.h"
#include "figures/figure_recorder.h"
#include "hosts/common/standard_streams.h"
#include "tests/support/console_fixture.h"

namespace {

using testing_support::ConsoleTest;

// Counts the rectangles drawn and can act after one.
class RectangleCount : public figures::FigureRecorder {
 public:
  int rectangles() const { return static_cast<int>(FigureRecorder::rectangles()); }
  // Runs `action` once, right after rectangle number `after` has been drawn.
  void After(int after, std::function<void()> action) {
    after_ = after;
    action_ = std::move(action);
  }

  struct GaveUp {};
  static constexpr int kGiveUp = 5000;

 private:
  void FigureDrawn(const figures::Figure& figure) override {
    if (figure.kind != figures::Figure::Kind::kRectangle) return;
    if (rectangles() == after_ && action_) std::exchange(action_, {})();
    if (rectangles() > kGiveUp) throw GaveUp{};
  }

  int after_ = -1;
  std::function<void()> action_;
};

// A memory host whose standard input is the given descriptor, read as the real hosts read it.
class PipedHost : public hosts::MemoryHost {
 public:
  explicit PipedHost(int input) : MemoryHost({true, true}, {true, false}), streams_(input, 1, {}) {}
  int NextInputByte() override { return streams_.NextInputByte(); }

 private:
  hosts::StandardStreams streams_;
};

class RedirectedInputTest : public ConsoleTest {
 protected:
  void StartWith(int input) { StartOn(std::make_unique<PipedHost>(input)); }

  // Runs the demo with `input` as standard input; the number of rectangles drawn when it
  // ended, or none when it drew on and on.
  std::optional<int> RunWith(int input, RectangleCount& count) {
    StartWith(input);
    console::SetDrawObserver(&count);
    try {
      const int status = RunToExit(demo::RunDemo);
      EXPECT_EQ(status, 0);
    } catch (const RectangleCount::GaveUp&) {
      return std::nullopt;
    }
    return count.rectangles();
  }
};

struct BytesCase {
  const char* name;
  std::string bytes;
  int rectangles;  // drawn when the run ended
};

std::string EveryByteButEscape() {
  std::string bytes;
  for (int byte = 0; byte < 256; ++byte) {
    if (byte != console::kEscape) bytes += static_cast<char>(byte);
  }
  return bytes;
}

const BytesCase kBytesCases[] = {
    {"escape first", "\x1b", 1},
    {"two letters, then escape", "ab\x1b", 3},
    {"escape after it is never read", "a\x1b\x1b", 2},
    {"the end of input ends the run", "ab", 3},
    {"empty input", "", 1},
    {"binary bytes are one key each", EveryByteButEscape(), 256},
    {"a zero byte is not escape", std::string("\0\x1b", 2), 2},
    {"carriage return and line feed", "\r\n\x1b", 3},
};

TEST_F(RedirectedInputTest, EachRectangleTakesOneByteFromAPipe) {
  for (const BytesCase& test : kBytesCases) {
    int input[2];
    ASSERT_EQ(pipe(input), 0);
    ASSERT_EQ(write(input[1], test.bytes.data(), test.bytes.size()),
              static_cast<ssize_t>(test.bytes.size()));
    close(input[1]);
    RectangleCount count;
    EXPECT_EQ(RunWith(input[0], count), test.rectangles) << test.name;
    close(input[0]);
  }
}

TEST_F(RedirectedInputTest, EachRectangleTakesOneByteFromAFile) {
  for (const BytesCase& test : kBytesCases) {
    char path[] = "/tmp/qt-input-XXXXXX";
    const int file = mkstemp(path);
    ASSERT_GE(file, 0);
    unlink(path);
    ASSERT_EQ(write(file, test.bytes.data(), test.bytes.size()),
              static_cast<ssize_t>(test.bytes.size()));
    lseek(file, 0, SEEK_SET);
    RectangleCount count;
    EXPECT_EQ(RunWith(file, count), test.rectangles) << test.name;
    close(file);
  }
}

TEST_F(RedirectedInputTest, AnEmptyPipeIsNotWaitedForAndItsBytesAreTakenWhenTheyCome) {
  int input[2];
  ASSERT_EQ(pipe(input), 0);
  // The writer stays: the drawing goes on past rectangle 300 without waiting, and an Escape
  // written then is taken by one of the next few rectangles.
  RectangleCount count;
  count.After(300, [&] { ASSERT_EQ(write(input[1], "\x1b", 1), 1); });
  const std::optional<int> ended = RunWith(input[0], count);
  ASSERT_TRUE(ended);
  EXPECT_GT(*ended, 300);
  EXPECT_LE(*ended, 400);
  close(input[0]);
  close(input[1]);
}

TEST_F(RedirectedInputTest, KeysOfTheKeyboardAreNotReadWhenInputIsRedirected) {
  // A keyboard Escape queued before the run is not what the rectangles read.
  int input[2];
  ASSERT_EQ(pipe(input), 0);
  ASSERT_EQ(write(input[1], "xy", 2), 2);
  close(input[1]);
  StartWith(input[0]);
  console::QueueKey(27, 1);
  RectangleCount count;
  console::SetDrawObserver(&count);
  EXPECT_EQ(RunToExit(demo::RunDemo), 0);
  EXPECT_EQ(count.rectangles(), 3);
  close(input[0]);
}

}  // namespace
