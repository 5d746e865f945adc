// The real console: a full-screen SDL window with the PC's keyboard.
//
// The console runs on the program's own thread and never waits for the display: Show hands a
// copy of the screen over at the display's refresh rate, and a display thread, the only one that
// calls SDL, turns it into pixels, presents it and translates the keyboard. Input comes back
// through a queue that WaitForInput reads; a third thread puts the quit signals there, and the
// display thread puts a quit there when the display goes away under it.
#pragma once

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "console/screen.h"
#include "hosts/common/picture_keeper.h"
#include "hosts/common/process_host.h"
#include "hosts/picture/presenting.h"
#include "hosts/picture/viewport.h"
#include "hosts/window/keys.h"
#include "hosts/window/present_observer.h"
#include "hosts/window/presenter.h"
#include "hosts/window/x11_window.h"

namespace hosts::window {

using Clock = std::chrono::steady_clock;

// How the window starts, as the command line asks.
struct WindowOptions {
  bool windowed = false;  // in a window rather than full screen
  picture::PictureScale scale = picture::PictureScale::kFit;
};

class WindowHost : public ProcessHost {
 public:
  // The options of every window opened from now on.
  static void Choose(const WindowOptions& options);

  // Opens the window when SDL finds a display that shows something (an off-screen or dummy
  // driver counts only when SDL_VIDEODRIVER names it). Otherwise nullptr, with SDL closed again
  // and SDL's reason in `why_not`.
  static std::unique_ptr<WindowHost> Open(const StandardStreams& streams,
                                          std::string* why_not = nullptr);
  // Open for the host list: SDL's reason is told only when a display was named at all.
  static std::unique_ptr<console::Host> TryOpen(const StandardStreams& streams,
                                                const std::string& earlier_failures,
                                                std::string& why_not);

  WindowHost(const WindowHost&) = delete;
  WindowHost& operator=(const WindowHost&) = delete;
  ~WindowHost() override;

  console::HostAbilities Abilities() const override;
  void Show(const console::Screen& screen) override;
  bool WaitForInput(console::InputEvent& event, console::Deadline deadline) override;
  [[noreturn]] void Exit(int status) override;
  // Saved as a PNG file in the user's pictures folder, the title naming it for a moment.
  void KeepPicture(const console::Screen& screen, const console::PictureFacts& facts) override;

  // The presenter the window chose: "framebuffer" ("framebuffer sent" without shared memory) or
  // SDL's renderer.
  std::string PresenterName();
  // Installed before the drawing starts, or nullptr; told from the console's and the display's
  // threads alike.
  void SetPresentObserver(PresentObserver* observer) { observer_.store(observer); }

 private:
  explicit WindowHost(const StandardStreams& streams) : ProcessHost(streams) {}
  // The console's side.
  bool HandOverDue(Clock::time_point now) const;
  void HandOverInTime(Clock::time_point now);
  void HandOver(const console::Screen& screen);
  void FollowSpeed();
  void ShowTitleNote(const std::string& note);
  void Stop();
  bool StartVideo(std::string& why_not);

  // The display thread's side.
  void RunDisplay();
  bool ServeDisplay();
  void HandleEvents();
  bool Create(std::string& why_not);
  void Destroy();
  void PresentFirstFrame();
  void TakeFrame();
  void Present();
  bool OpenPresenter(std::string& why_not);
  void AwaitShownSize();
  void Handle(const SDL_Event& event);
  void ToggleFullScreen();
  void PlaceWithoutManager();
  void WatchManager();
  int UntilManagerCheck() const;
  void FollowManager();
  bool ShowsAsAsked(const ShownState& shown, const SDL_Rect& screen);
  void Failed(const char* what);
  void Wake();

  // Any thread: the run is to end as when the window is closed.
  void ReportQuit();
  // The display thread, once the connection to the display is lost: it never comes back.
  [[noreturn]] static void DisplayLost();
  // The display thread, when the X server refused a request: told at the end. The run goes on,
  // as after any other failure to show, unless the window is gone: then it ends as when closed.
  static void RequestRefused(const char* reason, bool window_gone);
  // The third thread.
  void WatchQuitSignals();

  // Console thread only.
  const console::Screen* screen_ = nullptr;
  bool screen_pending_ = true;      // the screen has news the display thread has not been given
  Clock::time_point news_since_{};  // when the screen first had news not handed over
  std::uint32_t titled_speed_ = 0;  // the speed the window's title names
  bool titled_halted_ = false;      // and whether it says the run is halted
  Clock::time_point next_refresh_{};
  bool graphics_ = false;
  std::thread display_;
  std::thread signal_watch_;
  int stop_watching_ = -1;  // readable once the watch is to end

  // Shared, under mutex_.
  std::mutex mutex_;
  std::condition_variable input_arrived_;
  std::condition_variable opened_;
  std::condition_variable frame_handed_;  // the display thread waits on it for its first frame
  std::deque<console::InputEvent> input_;
  std::atomic<bool> has_input_{false};  // looked at without the lock on the common path
  // The frame handed over, and when, and its oldest drawing.
  std::unique_ptr<console::Screen> handed_ = std::make_unique<console::Screen>();
  Clock::time_point handed_at_{};
  Clock::time_point handed_news_since_{};
  std::string title_;       // the window's title, and whether the window is yet to take it
  std::string title_note_;  // what it adds for a moment: the picture just saved
  bool title_waiting_ = false;
  bool frame_waiting_ = false;
  bool stopping_ = false;
  std::atomic<bool> wake_pending_{false};
  int wake_descriptor_ = -1;  // on X, readable when woken; set before the window is open
  std::atomic<bool> display_lost_{false};  // the display thread waits for the end, never to return
  std::atomic<bool> window_gone_{false};   // another client destroyed the window
  // The display's refresh period, set by the display thread before the window is open.
  std::atomic<Clock::rep> hand_over_period_{0};
  enum class Opening : std::uint8_t { kPending, kOpen, kFailed } opening_ = Opening::kPending;
  std::string why_not_;
  std::string failure_;  // SDL's reason, told once the display is given back
  std::string presenter_name_;
  std::atomic<PresentObserver*> observer_{nullptr};
  PictureKeeper keeper_{
      [](const char* name) { return static_cast<const char*>(std::getenv(name)); },
      [this](const std::string& note) { ShowTitleNote(note); }};

  // Display thread only.
  Uint32 wake_event_ = 0;
  SDL_Window* window_ = nullptr;
  std::unique_ptr<XWait> x_wait_;  // null where SDL's own wait serves
  std::unique_ptr<Presenter> presenter_;
  // The frame on the display, and the one just taken, swapped with the hand-over's: no copies.
  std::unique_ptr<console::Screen> shown_ = std::make_unique<console::Screen>();
  std::unique_ptr<console::Screen> taken_ = std::make_unique<console::Screen>();
  bool shown_any_ = false;
  Clock::time_point shown_handed_at_{};
  Clock::time_point shown_news_since_{};
  bool lag_pending_ = false;
  InputTranslator translator_;
  std::deque<console::InputEvent> translated_;
  bool full_screen_ = true;  // what the window is to show, whatever a window manager made of it
  int windowed_width_ = 0;   // the size it is made with, then as it was last left in a window
  int windowed_height_ = 0;
  // After news of a window manager, what the window shows is looked at a few times, and asked
  // for again where it is not what the program shows.
  int manager_checks_left_ = 0;
  int manager_matches_ = 0;
  Clock::time_point next_manager_check_{};
  bool present_twice_ = false;  // the window has just been placed by the host
  bool mapping_ = false;        // the window manager is mapping the window (see MapUnderManager)
};

}  // namespace hosts::window
