// The screensaver's console: the screens drawn into a window that someone else made (a
// screensaver daemon's, or the root window), through Xlib, with shared-memory images where the X
// server takes them. It makes no window, grabs nothing and reads no keys: the user's activity
// is the daemon's, and the run ends when the daemon asks (SIGTERM), the window goes away or the
// display is lost.
//
// All of it runs on the console's thread. The screen goes out at most once a display refresh,
// and only what changed since the last time: the drawing sleeps most of the time at a
// screensaver's speed, and the frames go out while it does.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "console/screen.h"
#include "hosts/common/process_host.h"
#include "hosts/picture/region_scaler.h"
#include "hosts/picture/screen_changes.h"
#include "hosts/saver/saver_command_line.h"

namespace hosts::saver {

// Why the host did not open: the message and the exit status to end with.
struct OpenFailure {
  std::string why;
  int status = 1;
};

class SaverHost : public ProcessHost {
 public:
  // Opens the display and takes the window that `command_line` names; nullptr with the reason
  // when there is no display, or the window does not exist (status 2: bad input).
  static std::unique_ptr<SaverHost> Open(const SaverCommandLine& command_line,
                                         OpenFailure& failure);

  SaverHost(const SaverHost&) = delete;
  SaverHost& operator=(const SaverHost&) = delete;
  ~SaverHost() override;

  console::HostAbilities Abilities() const override;
  // The daemon's process has no say in what the console does with its streams.
  console::StreamRedirection Redirection() const override { return {}; }
  void Show(const console::Screen& screen) override;
  bool WaitForInput(console::InputEvent& event, console::Deadline deadline) override;
  [[noreturn]] void Exit(int status) override;

 private:
  SaverHost(Display* display, Window window);

  bool TakeWindow(OpenFailure& failure);
  void Prepare();
  void MakeImage();
  void DropImage();
  void Present();
  void Put(int x, int y, int width, int height, bool last);
  void PutPicturePart(const picture::Rect& part, const picture::Rect& picture);
  void Look(std::int64_t timeout_nanoseconds);
  bool WantsPresent() const;
  void HandleEvents();
  void Close();

  Display* display_;
  Window window_;
  GC gc_ = nullptr;
  Visual* visual_ = nullptr;
  int depth_ = 0;
  int width_ = 0;
  int height_ = 0;
  bool viewable_ = true;

  // The window's pixels as last put, the size of the window.
  XImage* image_ = nullptr;
  XShmSegmentInfo segment_{};
  bool shared_ = false;        // the image is in shared memory
  bool shm_refused_ = false;   // the server took no shared memory: plain images from now on
  int completion_event_ = -1;  // the shared-memory extension's completion event
  bool in_flight_ = false;     // the server may still be reading the shared image
  bool direct_ = false;        // the image takes 0xAARRGGBB pixels as they are
  bool needs_prepare_ = true;  // the window is new or has a new size
  bool whole_window_ = true;   // the bars too

  // Each screen's source pixels and their scaling to the window's picture.
  struct Source {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    picture::RegionScaler scaler;
  };
  Source text_;
  Source graphics_;
  picture::ScreenChanges changes_;
  std::vector<std::uint32_t> converted_;  // the picture, for images of another pixel format

  const console::Screen* screen_ = nullptr;
  bool news_ = true;  // Show was called since the last present
  std::uint64_t next_present_ = 0;
  std::uint64_t next_look_ = 0;
  bool quit_ = false;
  bool quit_told_ = false;
  bool closed_ = false;
};

}  // namespace hosts::saver
