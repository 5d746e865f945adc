// Bytes and time per frame of the graphics screen sent to a terminal, for sixel and the kitty
// graphics protocol, at 640 x 480, reduced to half and enlarged twice: at full speed, where a frame
// 16 ms after the last shows another screen altogether, and at --speed 1751, where it shows 28 more
// figures. Prints figures; passes or fails nothing.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "console/screen.h"
#include "hosts/picture/indexed_resize.h"
#include "hosts/terminal/terminal_pictures.h"
#include "tools/render/render.h"

namespace {

// The screen as it stood after each of the figure counts asked for.
class Snapshots : public render::RunWatcher {
 public:
  explicit Snapshots(std::vector<std::uint64_t> at) : at_(std::move(at)) {}
  void Drawn(std::uint64_t figures) override {
    for (const std::uint64_t at : at_) {
      if (at == figures) screens_[at] = std::make_unique<console::Screen>(console::CurrentScreen());
    }
  }
  const console::Screen& At(std::uint64_t figures) const { return *screens_.at(figures); }

 private:
  std::vector<std::uint64_t> at_;
  std::map<std::uint64_t, std::unique_ptr<console::Screen>> screens_;
};

// The processor time this thread has had.
double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

}  // namespace

int main() {
  // A pseudo-terminal whose reader takes everything at once.
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return 1;
  const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  std::atomic<bool> stop{false};
  // Held while a frame is timed: what the frame writes at once then fills the terminal's buffer
  // and no more, so that the time is the encoding's, not the reader's.
  std::mutex reading;
  std::thread reader([&] {
    std::vector<char> bytes(65536);
    while (!stop) {
      pollfd ready{master, POLLIN, 0};
      if (poll(&ready, 1, 10) > 0) {
        const std::lock_guard<std::mutex> lock(reading);
        if (read(master, bytes.data(), bytes.size()) < 0) break;
      }
    }
  });

  // Figure 1000 of a batch, 28 figures later (16 ms at 1751 a second), and a screen of another
  // batch, as full speed shows it one frame later.
  constexpr std::uint64_t kFirst = 1000, kPaced = 1028, kOther = 1751 * 7 + 1500;
  Snapshots snapshots({kFirst, kPaced, kOther});
  render::Options options;
  options.clock = {12, 0, 0, 50};
  options.figures = kOther;
  render::Render(options, nullptr, &snapshots);

  constexpr int kFrames = 200;
  // The time of the encoding, and the processor's time in it, which other work on a busy
  // machine leaves as it is.
  std::printf("%-6s %-9s %-11s %12s %10s %9s\n", "", "picture", "pace", "bytes/frame", "ms/frame",
              "cpu ms");
  for (const hosts::PictureProtocol protocol :
       {hosts::PictureProtocol::kSixel, hosts::PictureProtocol::kKitty}) {
    for (const int factor : {-2, 1, 2}) {
      hosts::PictureLayout layout;
      layout.factor = factor;
      layout.width = hosts::picture::ResizedLength(console::kGraphicsWidth, factor);
      layout.height = hosts::picture::ResizedLength(console::kGraphicsHeight, factor);
      layout.cell_height = 16;
      for (const bool paced : {false, true}) {
        hosts::TerminalPictures pictures(slave, protocol);
        pictures.Resize(layout);
        pictures.Frame(snapshots.At(kFirst));
        std::size_t bytes = 0;
        double seconds = 0;
        double cpu_seconds = 0;
        for (int frame = 0; frame < kFrames; ++frame) {
          // Wait until the terminal has read the last frame: only the encoding is timed.
          while (pictures.Writing()) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            pictures.Flush();
          }
          const console::Screen& screen =
              snapshots.At(frame % 2 == 0 ? (paced ? kPaced : kOther) : kFirst);
          const std::lock_guard<std::mutex> lock(reading);
          const auto start = std::chrono::steady_clock::now();
          const double cpu_start = ThreadSeconds();
          pictures.Frame(screen);
          seconds +=
              std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
          cpu_seconds += ThreadSeconds() - cpu_start;
          bytes += pictures.FrameBytes();
        }
        std::printf("%-6s %4dx%-4d %-11s %12zu %10.2f %9.2f\n",
                    protocol == hosts::PictureProtocol::kSixel ? "sixel" : "kitty", layout.width,
                    layout.height, paced ? "speed 1751" : "full speed", bytes / kFrames,
                    seconds * 1000 / kFrames, cpu_seconds * 1000 / kFrames);
      }
    }
  }
  stop = true;
  reader.join();
  return 0;
}
