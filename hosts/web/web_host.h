// The console in a browser tab: the screens drawn onto the page's canvas, the keyboard read from
// the page, the timer and clock from the browser's.
//
// The program runs on the page's own thread and keeps it only for most of each display refresh:
// at a refresh, Show draws the frame and the program yields to the browser until the next one
// (the stack is put aside and taken up again, which Emscripten's Asyncify does). A wait for a key
// or a tick yields until one comes, with nothing running meanwhile; a screen changed before it
// goes on the page at the refresh that comes during the wait.
//
// A worker drawing into an OffscreenCanvas was tried and measured: it drew fewer figures a second
// and showed fewer refreshes. It would need Asyncify all the same, since a worker can only wait
// for the page's keys without yielding through shared memory, which takes response headers that
// a plain static server does not send. The canvas drawn through WebGL (the colour indexes as a
// texture, the palette in a shader) was measured too: where the browser renders GL in software,
// as without a graphics card, it drew fewer figures a second than the 2D canvas does.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <optional>

#include "console/host.h"
#include "console/screen.h"
#include "hosts/picture/frame.h"
#include "hosts/picture/screen_changes.h"
#include "hosts/web/keys.h"
#include "hosts/web/refresh_share.h"

namespace hosts::web {

class WebHost : public console::Host {
 public:
  // With `fixed_clock`, every reading of the time of day gives it: the run is then the same as
  // the render tool's for that reading.
  explicit WebHost(std::optional<console::TimeOfDay> fixed_clock);
  WebHost(const WebHost&) = delete;
  WebHost& operator=(const WebHost&) = delete;

  console::HostAbilities Abilities() const override { return {true, true}; }
  void Show(const console::Screen& screen) override;
  bool WaitForInput(console::InputEvent& event, console::Deadline deadline) override;
  std::uint64_t Now() override;
  console::TimeOfDay LocalTime() override;
  // A page has no standard streams: its output is its text screen, its input the keyboard.
  console::StreamRedirection Redirection() const override { return {}; }
  void WriteOutput(std::string_view text) override;
  int NextInputByte() override { return console::kInputEnded; }
  [[noreturn]] void Exit(int status) override;
  // Offered to the visitor as a file to download.
  void KeepPicture(const console::Screen& screen, const console::PictureFacts& facts) override;

  // From the page, while the program has yielded: a key going down or up (true when the key is
  // the program's, to be kept from the browser), and a canvas whose size changed.
  bool Key(const BrowserKey& key, bool down);
  void Redraw();

 private:
  void Present();
  void Queue(const console::InputEvent& event);
  void FollowSpeed();

  std::optional<console::TimeOfDay> fixed_clock_;
  const console::Screen* screen_ = nullptr;
  bool screen_pending_ = true;
  std::deque<console::InputEvent> input_;
  // The speed the title names; none at first, so that the first look sets the title.
  std::optional<std::uint32_t> titled_speed_;
  bool titled_halted_ = false;

  RefreshShare share_;
  bool drawing_ = false;       // since the last frame, without a wait
  int looks_until_clock_ = 1;  // Show's calls until it next reads the clock

  picture::ScreenChanges changes_;
  int source_width_ = 0;
  int source_height_ = 0;
  std::array<std::uint32_t, std::max(console::kGraphicsWidth* console::kGraphicsHeight,
                                     picture::kTextWidth* picture::kTextHeight)>
      pixels_{};

  std::uint64_t frames_ = 0;
};

}  // namespace hosts::web
