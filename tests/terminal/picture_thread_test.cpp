// The pictures' thread between a drawing (this test's thread) and a pseudo-terminal this test
// reads, or leaves unread: the drawing never waits for a frame's encoding or writing, no frames
// pile up, and every frame is the screen of one moment, read back as a kitty terminal would.
#include "hosts/terminal/picture_thread.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "console/screen.h"
#include "tests/support/eventually.h"
#include "tests/terminal/kitty_images.h"

namespace {

using testing_support::Eventually;

constexpr int kImage = 31;  // the host's image id, as the pictures send it

// Counts the screens the thread takes, and holds it before encoding one while told to.
class HeldEncoding : public hosts::PictureThread::Observer {
 public:
  void Taken() override {
    std::unique_lock lock(mutex_);
    ++taken_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return !holding_; });
  }
  void Hold(bool holding) {
    const std::lock_guard lock(mutex_);
    holding_ = holding;
    changed_.notify_all();
  }
  int taken() {
    const std::lock_guard lock(mutex_);
    return taken_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool holding_ = false;
  int taken_ = 0;
};

class PictureThreadTest : public testing::Test {
 protected:
  void SetUp() override {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(slave_, 0);
    pictures_ = std::make_unique<hosts::TerminalPictures>(slave_, hosts::PictureProtocol::kKitty);
    ASSERT_TRUE(pictures_->Usable());
    std::string why_not;
    thread_ = hosts::PictureThread::Start([](const std::string&) {}, why_not);
    ASSERT_NE(thread_, nullptr) << why_not;
    thread_->SetObserver(&observer_);
    screen_->mode = console::ScreenMode::kGraphics;
    screen_->graphics_text.fill(console::kNoText);
    reader_ = std::thread([this] { Read(); });
  }
  void TearDown() override {
    observer_.Hold(false);
    if (thread_) thread_->Stop();
    stop_ = true;
    if (reader_.joinable()) reader_.join();
    pictures_.reset();
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
  }

  void Begin() {
    hosts::PictureLayout layout;
    layout.factor = 1;
    layout.width = console::kGraphicsWidth;
    layout.height = console::kGraphicsHeight;
    layout.cell_height = 16;
    thread_->Begin(*pictures_, layout);
  }

  // One figure's drawing: the whole screen in `colour`, or in random colours (a frame far larger
  // than the terminal's buffer), then shown.
  void Draw(int colour) {
    if (colour < 0) {
      for (std::uint8_t& pixel : screen_->pixels) pixel = static_cast<std::uint8_t>(random_() & 15);
    } else {
      screen_->pixels.fill(static_cast<std::uint8_t>(colour));
    }
    thread_->Show(*screen_);
  }

  void Reading(bool reading) { reading_ = reading; }

  // What the image showed after a whole frame: its first pixel's colour, and the first pixel
  // of another colour, if any.
  struct Shown {
    std::array<std::uint8_t, 4> colour{};
    std::size_t other_at = 0;
    bool one_colour = false;
  };
  std::vector<Shown> Frames() {
    const std::lock_guard lock(mutex_);
    return frames_;
  }

  // Whether, drawing in `colour` meanwhile, the terminal comes to show a frame of it alone.
  bool ShowsAtLast(int colour) {
    const console::Rgb6 rgb = console::kPalette[static_cast<std::size_t>(colour)];
    const std::array<std::uint8_t, 4> want = {console::EightBitLevel(rgb.red),
                                              console::EightBitLevel(rgb.green),
                                              console::EightBitLevel(rgb.blue), 255};
    return Eventually([&] {
      Draw(colour);
      const std::vector<Shown> frames = Frames();
      return !frames.empty() && frames.back().one_colour && frames.back().colour == want;
    });
  }

  HeldEncoding observer_;
  std::unique_ptr<hosts::PictureThread> thread_;

 private:
  // Reads the terminal while told to, applying each kitty command as it is whole.
  void Read() {
    std::string pending;
    std::vector<char> bytes(65536);
    testing_support::KittyImages images;
    while (!stop_) {
      pollfd ready{master_, POLLIN, 0};
      if (!reading_ || poll(&ready, 1, 10) <= 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        continue;
      }
      const ssize_t got = read(master_, bytes.data(), bytes.size());
      if (got <= 0) continue;
      pending.append(bytes.data(), static_cast<std::size_t>(got));
      for (;;) {
        const std::size_t start = pending.find("\x1b_G");
        const std::size_t end = pending.find("\x1b\\", start == std::string::npos ? 0 : start);
        if (start == std::string::npos || end == std::string::npos) break;
        images.Apply(pending.substr(start, end + 2 - start));
        pending.erase(0, end + 2);
        if (!images.Loading()) {
          const std::vector<std::uint8_t>& rgba = images.Rgba(kImage);
          Shown shown;
          std::copy_n(rgba.begin(), 4, shown.colour.begin());
          shown.other_at = 0;
          while (shown.other_at < rgba.size() &&
                 std::equal(shown.colour.begin(), shown.colour.end(),
                            rgba.begin() + static_cast<std::ptrdiff_t>(shown.other_at))) {
            shown.other_at += 4;
          }
          shown.one_colour = shown.other_at == rgba.size();
          const std::lock_guard lock(mutex_);
          frames_.push_back(shown);
        }
      }
    }
  }

  int master_ = -1;
  int slave_ = -1;
  std::unique_ptr<hosts::TerminalPictures> pictures_;
  const std::unique_ptr<console::Screen> screen_ = std::make_unique<console::Screen>();
  std::mt19937 random_{7};
  std::atomic<bool> stop_{false};
  std::atomic<bool> reading_{true};
  std::thread reader_;
  std::mutex mutex_;
  std::vector<Shown> frames_;
};

// While a frame is being encoded the drawing goes on, and no second screen is taken for it;
// once the encoding is let go, the frames catch up with the latest screen.
TEST_F(PictureThreadTest, TheDrawingGoesOnWhileAFrameIsEncoded) {
  observer_.Hold(true);
  Begin();
  ASSERT_TRUE(Eventually([&] {
    Draw(1);
    return observer_.taken() == 1;
  }));
  // Shown all the while: a drawing that waited for the held encoding would never get past this.
  for (int figure = 0; figure < 2000; ++figure) Draw(2 + figure % 10);
  EXPECT_EQ(observer_.taken(), 1);
  observer_.Hold(false);
  EXPECT_TRUE(ShowsAtLast(14)) << observer_.taken() << " " << Frames().size();
}

// A terminal that reads nothing leaves a frame unwritten: the drawing goes on regardless, and
// no frame is taken until it is out; once read, the frames show the latest screen.
TEST_F(PictureThreadTest, TheDrawingGoesOnWhileTheTerminalReadsNothing) {
  Reading(false);
  Begin();
  // A frame of random pixels, far larger than the terminal's buffer.
  ASSERT_TRUE(Eventually([&] {
    Draw(-1);
    return observer_.taken() == 1;
  }));
  for (int figure = 0; figure < 200; ++figure) Draw(-1);
  EXPECT_EQ(observer_.taken(), 1);
  Reading(true);
  EXPECT_TRUE(ShowsAtLast(9));
}

// Screens taken while the whole screen changes colour at every figure: each frame the terminal
// shows is of one colour, never parts of two figures.
TEST_F(PictureThreadTest, EachFrameIsTheScreenOfOneMoment) {
  Begin();
  int figure = 0;
  ASSERT_TRUE(Eventually(
      [&] {
        for (int i = 0; i < 20; ++i) Draw(1 + figure++ % 15);
        return Frames().size() >= 6;
      },
      testing_support::kPatience, std::chrono::milliseconds(1)));
  std::set<std::array<std::uint8_t, 4>> colours;
  for (const Shown& shown : Frames()) {
    EXPECT_TRUE(shown.one_colour) << "torn at pixel " << shown.other_at / 4;
    colours.insert(shown.colour);
  }
  // The frames follow the drawing.
  EXPECT_GE(colours.size(), 2u);
}

}  // namespace
