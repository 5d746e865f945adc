#include "hosts/window/window_host.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "console/keyboard.h"
#include "console/speed.h"
#include "hosts/common/system_clock.h"
#include "hosts/common/title.h"
#include "hosts/host_choice.h"
#include "hosts/picture/icon.h"
#include "hosts/window/x11_window.h"

namespace hosts::window {

namespace {

constexpr int kDefaultRefreshHertz = 60;
// How much of a refresh early a frame may go over (one eighth).
constexpr int kEarlyHandOverShare = 8;
// How long the window manager may take to make the new window full-screen.
constexpr std::chrono::milliseconds kFullScreenPatience{250};
// How long the new window waits for the title before it reads its events.
constexpr std::chrono::milliseconds kFirstFramePatience{250};
// The resizable window starts at the largest whole multiple of 640 x 480 that leaves a margin.
constexpr int kWindowShareOfDesktop = 90;  // percent
constexpr int kEventBatch = 64;
// A window manager that has just started, or taken the window over, may still be settling it, or
// not hear the first ask: what the window shows is looked at this often, until it has shown what
// the program shows this many times in a row, or the checks run out.
constexpr std::chrono::milliseconds kManagerCheckInterval{200};
constexpr int kManagerChecks = 30;
constexpr int kManagerMatchesToSettle = 5;
constexpr const char* kDisplayLost = "the connection to the display was lost";

WindowOptions chosen;

// The one window, for the display thread to find when Xlib tells it the display is lost.
std::atomic<WindowHost*> the_window{nullptr};
// Set on the display thread alone.
thread_local bool on_display_thread = false;

// SDL falls back on drivers that show nothing when there is no display; those count only when
// asked for by name.
bool ShowsSomething(std::string_view driver) {
  if (driver != "offscreen" && driver != "dummy" && driver != "evdev") return true;
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if (asked == nullptr) return false;
  std::string_view names = asked;
  while (!names.empty()) {
    const std::size_t comma = names.find(',');
    const std::string_view name = names.substr(0, comma);
    if (name.size() == driver.size() &&
        SDL_strncasecmp(name.data(), driver.data(), driver.size()) == 0) {
      return true;
    }
    names = comma == std::string_view::npos ? std::string_view{} : names.substr(comma + 1);
  }
  return false;
}

// The icon the desktop's theme has, at the size that window managers scale down from.
void GiveIcon(SDL_Window* window) {
  const std::vector<std::uint32_t> pixels = picture::DrawIcon(picture::kWindowIconSize);
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<std::uint32_t*>(pixels.data()), picture::kWindowIconSize, picture::kWindowIconSize,
      32, picture::kWindowIconSize * 4, SDL_PIXELFORMAT_ARGB8888);
  if (icon == nullptr) return;  // the window goes without
  SDL_SetWindowIcon(window, icon);
  SDL_FreeSurface(icon);
}

// Whether two frames show the same: the screen's mode, its text, pixels and cursor.
bool SameScreen(const console::Screen& a, const console::Screen& b) {
  const auto same_cells = [](const auto& x, const auto& y) {
    return std::memcmp(x.data(), y.data(), sizeof x) == 0;
  };
  return a.mode == b.mode && a.cursor_row == b.cursor_row && a.cursor_column == b.cursor_column &&
         a.cursor_visible == b.cursor_visible && a.pixels == b.pixels &&
         same_cells(a.text, b.text) && same_cells(a.graphics_text, b.graphics_text);
}

// Starts `thread` on `body`. A process may be refused another thread (a user's process limit
// reached, no room left for its stack): then false, and why in `why_not`.
template <typename Body>
bool StartThread(std::thread& thread, Body body, const char* name, std::string* why_not) {
  try {
    thread = std::thread(std::move(body));
    return true;
  } catch (const std::system_error& error) {
    if (why_not != nullptr) {
      *why_not = std::string("cannot start ") + name + ": " + error.code().message();
    }
    return false;
  }
}

}  // namespace

// ---- The console's side -------------------------------------------------------------------

std::unique_ptr<WindowHost> WindowHost::Open(const StandardStreams& streams, std::string* why_not) {
  std::unique_ptr<WindowHost> host(new WindowHost(streams));
  host->screen_ = &console::CurrentScreen();
  host->titled_speed_ = console::Speed();
  host->title_ = TitleOf(host->titled_speed_, false);
  // Xlib takes a window's title in the locale's encoding: a UTF-8 one carries the title's dash
  // (in the C locale it would reach the window manager as Latin-1, and garbled). Nothing else in
  // the program depends on the character type.
  const std::string character_type = std::setlocale(LC_CTYPE, nullptr);
  std::setlocale(LC_CTYPE, "C.UTF-8");
  the_window = host.get();
  std::string reason;
  if (!host->StartVideo(reason)) {
    // What stands in the way first is told: a process that can have no second thread would have
    // no display's thread either.
    std::thread trial;
    if (StartThread(
            trial, [] {}, "the display's thread", why_not)) {
      trial.join();
      if (why_not != nullptr) *why_not = reason;
    }
    std::setlocale(LC_CTYPE, character_type.c_str());
    return nullptr;
  }
  if (!StartThread(
          host->display_, [raw = host.get()] { raw->RunDisplay(); }, "the display's thread",
          why_not)) {
    SDL_Quit();
    std::setlocale(LC_CTYPE, character_type.c_str());
    return nullptr;
  }
  std::unique_lock lock(host->mutex_);
  host->opened_.wait(lock, [&] { return host->opening_ != Opening::kPending; });
  // A display lost while the window was being made leaves a host whose first input is the quit:
  // the run ends as when the window is closed, and no other host runs on the libraries the loss
  // left locked.
  if (host->opening_ == Opening::kFailed && !host->display_lost_) {
    if (why_not != nullptr) *why_not = host->why_not_;
    lock.unlock();
    host->display_.join();
    std::setlocale(LC_CTYPE, character_type.c_str());
    return nullptr;
  }
  lock.unlock();
  host->next_refresh_ = host->news_since_ = Clock::now();
  host->stop_watching_ = eventfd(0, EFD_CLOEXEC);
  // Without it the window would not hear the quit signals: the window closes again.
  if (!StartThread(
          host->signal_watch_, [raw = host.get()] { raw->WatchQuitSignals(); },
          "the quit signals' thread", why_not)) {
    host.reset();
    std::setlocale(LC_CTYPE, character_type.c_str());
    return nullptr;
  }
  return host;
}

std::unique_ptr<console::Host> WindowHost::TryOpen(const StandardStreams& streams,
                                                   const std::string&, std::string& why_not) {
  std::string reason;
  std::unique_ptr<WindowHost> host = Open(streams, &reason);
  // With no display named at all, there is no failure to tell.
  const bool display_named =
      std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
  if (!host && display_named) why_not = reason;
  return host;
}

WindowHost::~WindowHost() {
  Stop();
  if (stop_watching_ >= 0) close(stop_watching_);
  if (wake_descriptor_ >= 0) close(wake_descriptor_);
  WindowHost* self = this;
  the_window.compare_exchange_strong(self, nullptr);
}

console::HostAbilities WindowHost::Abilities() const {
  return {true, graphics_,
          static_cast<std::uint64_t>(hand_over_period_.load(std::memory_order_relaxed))};
}

void WindowHost::Choose(const WindowOptions& options) { chosen = options; }

void WindowHost::Show(const console::Screen& screen) {
  const Clock::time_point now = Clock::now();
  if (!screen_pending_) {
    screen_pending_ = true;
    news_since_ = now;
  }
  screen_ = &screen;
  FollowSpeed();
  if (HandOverDue(now)) HandOverInTime(now);
}

// A frame goes over once a refresh. The paced drawing wakes once a refresh on a clock of its
// own, a little before or after the cadence here: a frame is taken that little early rather
// than waking the drawing again for it, and the cadence keeps the frames to one a refresh.
bool WindowHost::HandOverDue(Clock::time_point now) const {
  const Clock::duration period(hand_over_period_.load(std::memory_order_relaxed));
  return now + period / kEarlyHandOverShare >= next_refresh_;
}

// Keeps to the display's cadence; after a long stop, starts it again from now.
void WindowHost::HandOverInTime(Clock::time_point now) {
  const Clock::duration period(hand_over_period_.load(std::memory_order_relaxed));
  next_refresh_ += period;
  if (next_refresh_ <= now) next_refresh_ = now + period;
  HandOver(*screen_);
  if (PresentObserver* observer = observer_.load(std::memory_order_relaxed)) [[unlikely]] {
    observer->HandedOver(Clock::now() - now);
  }
}

void WindowHost::HandOver(const console::Screen& screen) {
  {
    std::lock_guard lock(mutex_);
    *handed_ = screen;
    handed_at_ = Clock::now();
    handed_news_since_ = news_since_;
    frame_waiting_ = true;
  }
  frame_handed_.notify_one();
  screen_pending_ = false;
  Wake();
}

// A new speed (Ctrl+F11, Ctrl+F12) and a halt by Pause go into the title.
void WindowHost::FollowSpeed() {
  const std::uint32_t speed = console::Speed();
  const bool halted = console::Halted();
  if (speed == titled_speed_ && halted == titled_halted_) return;
  titled_speed_ = speed;
  titled_halted_ = halted;
  {
    std::lock_guard lock(mutex_);
    title_ = TitleOf(speed, halted);
    title_waiting_ = true;
  }
  Wake();
}

void WindowHost::KeepPicture(const console::Screen& screen, const console::PictureFacts& facts) {
  keeper_.Keep(screen, facts);
}

// From the thread that saved a picture.
void WindowHost::ShowTitleNote(const std::string& note) {
  {
    std::lock_guard lock(mutex_);
    title_note_ = note;
    title_waiting_ = true;
  }
  Wake();
}

// Wakes the display thread from its wait for events; one wake-up at a time is enough.
void WindowHost::Wake() {
  if (display_lost_ || wake_pending_.exchange(true)) return;
  if (wake_descriptor_ >= 0) {
    const std::uint64_t one = 1;
    // Full only after 2^64 - 2 wake-ups unread: the display thread is woken either way.
    [[maybe_unused]] const ssize_t written = write(wake_descriptor_, &one, sizeof one);
    return;
  }
  SDL_Event wake{};
  wake.type = wake_event_;
  SDL_PushEvent(&wake);
}

bool WindowHost::WaitForInput(console::InputEvent& event, console::Deadline deadline) {
  using Kind = console::Deadline::Kind;
  if (deadline.kind == Kind::kNow && !has_input_.load(std::memory_order_acquire)) return false;
  if (deadline.kind != Kind::kNow) FollowSpeed();
  // Before a wait without end the screen goes over at once. A timed wait, such as the paced
  // drawing's many short ones, keeps to the display's cadence and wakes up for it.
  if (deadline.kind == Kind::kNever && screen_pending_) HandOver(*screen_);
  const Clock::time_point until{
      std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(deadline.time))};
  const auto arrived = [&] { return !input_.empty(); };
  for (;;) {
    if (deadline.kind == Kind::kAt && screen_pending_) {
      const Clock::time_point now = Clock::now();
      if (HandOverDue(now)) HandOverInTime(now);
    }
    std::unique_lock lock(mutex_);
    if (deadline.kind == Kind::kAt) {
      input_arrived_.wait_until(lock, screen_pending_ ? std::min(until, next_refresh_) : until,
                                arrived);
    } else if (deadline.kind == Kind::kNever) {
      input_arrived_.wait(lock, arrived);
    }
    if (!input_.empty()) {
      event = input_.front();
      input_.pop_front();
      has_input_.store(!input_.empty(), std::memory_order_release);
      return true;
    }
    if (deadline.kind != Kind::kAt || Clock::now() >= until) return false;
  }
}

void WindowHost::Exit(int status) {
  // A picture being saved is finished first.
  keeper_.Finish();
  Stop();
  if (!failure_.empty()) std::fprintf(stderr, "quibel-tanvor: %s\n", failure_.c_str());
  if (display_lost_) {
    // The libraries' own endings (GLX's, for one) would wait on the lost display's lock, which
    // Xlib left held on the display thread: the process ends without them.
    std::fflush(nullptr);
    _exit(status);
  }
  std::exit(status);
}

// The display thread closes the window and SDL.
void WindowHost::Stop() {
  if (signal_watch_.joinable()) {
    const std::uint64_t one = 1;
    if (write(stop_watching_, &one, sizeof one) == sizeof one) {
      signal_watch_.join();
    } else {
      signal_watch_.detach();
    }
  }
  if (!display_.joinable()) return;
  // Xlib's default ending for an error runs on the display thread; a lost display leaves that
  // thread waiting where Xlib cannot go on.
  if (display_lost_ || display_.get_id() == std::this_thread::get_id()) {
    display_.detach();
    return;
  }
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  frame_handed_.notify_one();
  wake_pending_ = false;
  Wake();
  display_.join();
}

void WindowHost::ReportQuit() {
  {
    std::lock_guard lock(mutex_);
    input_.push_back({console::InputKind::kQuit, 0, 0});
    has_input_.store(true, std::memory_order_release);
  }
  input_arrived_.notify_all();
}

// SDL's own handlers would turn only SIGINT and SIGTERM into its quit event, and only when they
// interrupt its wait; these are read as they come.
void WindowHost::WatchQuitSignals() {
  pthread_setname_np(pthread_self(), "signals");
  pollfd watched[] = {{QuitSignalDescriptor(), POLLIN, 0}, {stop_watching_, POLLIN, 0}};
  for (;;) {
    if (poll(watched, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (watched[1].revents != 0) return;
    if (watched[0].revents != 0 && QuitSignalArrived()) ReportQuit();
  }
}

void WindowHost::DisplayLost() {
  if (WindowHost* host = the_window.load()) {
    host->display_lost_ = true;
    {
      std::lock_guard lock(host->mutex_);
      if (host->opening_ == Opening::kPending) host->opening_ = Opening::kFailed;
      if (host->failure_.empty()) host->failure_ = kDisplayLost;
    }
    host->opened_.notify_all();
    host->ReportQuit();
    // The console's thread meets the loss too when its wake-up reaches the display through SDL:
    // Xlib cannot return to it either, so the run ends here, as the quit would end it.
    if (!on_display_thread) host->Exit(0);
  }
  // Xlib cannot go on, and SDL may be halfway through something: this thread waits here, holding
  // nothing of the host's, while the console's thread ends the run.
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
  for (;;) pause();
}

void WindowHost::RequestRefused(const char* reason, bool window_gone) {
  WindowHost* host = the_window.load();
  if (host == nullptr) return;
  {
    std::lock_guard lock(host->mutex_);
    if (host->failure_.empty()) {
      host->failure_ = std::string("the X server refused a request: ") + reason;
    }
  }
  if (window_gone) {
    host->window_gone_ = true;
    host->ReportQuit();
  }
}

std::string WindowHost::PresenterName() {
  std::lock_guard lock(mutex_);
  return presenter_name_;
}

// ---- The display thread ---------------------------------------------------------------------

void WindowHost::RunDisplay() {
  pthread_setname_np(pthread_self(), "display");
  on_display_thread = true;
  std::string why_not;
  bool created = false;
  // The display's libraries, short of memory, mostly say so; what the program itself cannot get
  // leaves no window either.
  try {
    created = Create(why_not);
  } catch (const std::bad_alloc&) {
    why_not = kNoMemory;
  }
  {
    std::lock_guard lock(mutex_);
    opening_ = created ? Opening::kOpen : Opening::kFailed;
    why_not_ = why_not;
  }
  opened_.notify_all();
  if (!created) {
    Destroy();
    return;
  }
  bool first = true;
  for (;;) {
    try {
      if (std::exchange(first, false)) PresentFirstFrame();
      if (!ServeDisplay()) break;
    } catch (const std::bad_alloc&) {
      // The run ends as when the window is closed, and says why once the display is given back.
      {
        std::lock_guard lock(mutex_);
        if (failure_.empty()) failure_ = kNoMemory;
      }
      ReportQuit();
    }
  }
  Destroy();
}

// One round of the display thread: the events that have come, then the frame. False once the
// window is to close.
bool WindowHost::ServeDisplay() {
  if (x_wait_) {
    const int timeout = SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) ? 0 : UntilManagerCheck();
    if (x_wait_->Wait(timeout)) WatchManager();
    wake_pending_ = false;
    SDL_PumpEvents();
    HandleEvents();
  } else {
    SDL_Event event;
    if (SDL_WaitEvent(&event) != 0) {
      Handle(event);
      HandleEvents();
    }
  }
  bool stopping = false;
  std::string title;
  {
    std::lock_guard lock(mutex_);
    if (!translated_.empty()) {
      if (PresentObserver* observer = observer_.load(std::memory_order_relaxed)) [[unlikely]] {
        observer->KeysQueued(Clock::now());
      }
      input_.insert(input_.end(), translated_.begin(), translated_.end());
      translated_.clear();
      has_input_.store(true, std::memory_order_release);
      input_arrived_.notify_all();
    }
    stopping = stopping_;
    if (title_waiting_) title = title_ + title_note_;
    title_waiting_ = false;
  }
  // The window closes at once: a last frame would never be seen.
  if (stopping) return false;
  FollowManager();
  if (!title.empty()) SDL_SetWindowTitle(window_, title.c_str());
  TakeFrame();
  return true;
}

// The window is made ready for its first frame while the console draws the title, which goes
// out before SDL reads the window's first events: on the way SDL may wait for the window manager
// (see MapUnderManager).
void WindowHost::PresentFirstFrame() {
  if (const char* failed = presenter_->Prepare()) Failed(failed);
  if (mapping_) AwaitMapped(window_);
  {
    std::unique_lock lock(mutex_);
    frame_handed_.wait_for(lock, kFirstFramePatience, [&] { return frame_waiting_ || stopping_; });
    if (stopping_) return;
  }
  TakeFrame();
  if (!chosen.windowed) SDL_ShowCursor(SDL_DISABLE);
}

// The events that have come, in batches.
void WindowHost::HandleEvents() {
  SDL_Event events[kEventBatch];
  int count = 0;
  while ((count = SDL_PeepEvents(events, kEventBatch, SDL_GETEVENT, SDL_FIRSTEVENT,
                                 SDL_LASTEVENT)) > 0) {
    for (int i = 0; i < count; ++i) Handle(events[i]);
  }
}

// Takes the frame the console handed over, if there is one, and presents it unless it shows
// what the display shows already.
void WindowHost::TakeFrame() {
  {
    std::lock_guard lock(mutex_);
    if (!frame_waiting_) return;
    std::swap(handed_, taken_);
    shown_handed_at_ = handed_at_;
    shown_news_since_ = handed_news_since_;
    frame_waiting_ = false;
  }
  if (shown_any_ && SameScreen(*taken_, *shown_)) return;
  std::swap(taken_, shown_);
  lag_pending_ = true;
  Present();
}

// SDL's video starts on the program's thread while it is the only one: Xlib reads its input
// method's tables a character at a time, each read locked once a second thread runs.
bool WindowHost::StartVideo(std::string& why_not) {
  // The figure cycle never waits for the display.
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  // The quit signals are the host's (see WatchQuitSignals).
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  // Left to itself, SDL tries every driver it has, and some complain on standard error (Wayland's
  // library without XDG_RUNTIME_DIR) before SDL settles on one that shows nothing. Unless the user
  // names drivers, only those the environment points at are tried: X11 or Wayland where their
  // display is named, else the Linux console's KMS/DRM.
  if (SDL_getenv("SDL_VIDEODRIVER") == nullptr) {
    std::string drivers;
    if (SDL_getenv("DISPLAY") != nullptr) drivers += "x11,";
    if (SDL_getenv("WAYLAND_DISPLAY") != nullptr) drivers += "wayland,";
    if (drivers.empty()) drivers = "kmsdrm,";
    drivers.pop_back();
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
  }
  // From the first connection SDL makes to an X server on.
  OnXFailures(DisplayLost, RequestRefused);
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    why_not = SDL_GetError();
    SDL_Quit();
    return false;
  }
  wake_event_ = SDL_RegisterEvents(1);
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || !ShowsSomething(driver)) {
    why_not = std::string("SDL's video driver '") + (driver ? driver : "") + "' shows nothing";
    SDL_Quit();
    return false;
  }
  return true;
}

bool WindowHost::Create(std::string& why_not) {
  const char* driver = SDL_GetCurrentVideoDriver();
  SDL_DisplayMode desktop{};
  int refresh_hertz = kDefaultRefreshHertz;
  int window_width = console::kGraphicsWidth;
  int window_height = console::kGraphicsHeight;
  if (SDL_GetDesktopDisplayMode(0, &desktop) == 0) {
    if (desktop.refresh_rate > 0) refresh_hertz = desktop.refresh_rate;
    SDL_Rect usable{0, 0, desktop.w, desktop.h};
    SDL_GetDisplayUsableBounds(0, &usable);
    const int factor =
        std::max(1, std::min(usable.w * kWindowShareOfDesktop / 100 / console::kGraphicsWidth,
                             usable.h * kWindowShareOfDesktop / 100 / console::kGraphicsHeight));
    window_width *= factor;
    window_height *= factor;
  }
  // At most one frame a refresh: a second would never be seen.
  hand_over_period_ = std::chrono::duration_cast<Clock::duration>(
                          std::chrono::nanoseconds(std::chrono::seconds(1)) / refresh_hertz)
                          .count();
  picture::DisplayFacts facts = {SDL_GetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION),
                                 std::string_view(driver) == "x11", true};
  std::optional<picture::PresentPath> path = picture::PathBeforeOpenGl(facts);
  if (!path && facts.has_framebuffer) {
    facts.has_direct_rendering = XServerOffersDirectRendering();
    path = picture::PathBeforeOpenGl(facts);
  }
  // Hidden until full-screen (or in its window). Made for OpenGL from the start where it may be
  // used, so that SDL's renderer need not make the window again (a second window flashing up,
  // and time lost).
  const Uint32 flags = (chosen.windowed ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) |
                       SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
  const bool opengl = path != picture::PresentPath::kFramebuffer;
  std::string title;
  {
    std::lock_guard lock(mutex_);
    title = title_;
    title_waiting_ = false;
  }
  windowed_width_ = window_width;
  windowed_height_ = window_height;
  // Full-screen, the window is made where and as large as it is shown, so that its first frame
  // is drawn at that size; the size and place it comes back to are given it after.
  SDL_Rect made{SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, window_width, window_height};
  if (!chosen.windowed && SDL_GetDisplayBounds(0, &made) != 0) {
    made = {SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, window_width, window_height};
  }
  window_ = SDL_CreateWindow(title.c_str(), made.x, made.y, made.w, made.h,
                             opengl ? flags | SDL_WINDOW_OPENGL : flags);
  if (window_ == nullptr && opengl) {
    window_ = SDL_CreateWindow(title.c_str(), made.x, made.y, made.w, made.h, flags);
  }
  if (window_ == nullptr) {
    why_not = SDL_GetError();
    return false;
  }
  if (!chosen.windowed) {
    SDL_SetWindowSize(window_, window_width, window_height);
    SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
  }
  GiveIcon(window_);
  WatchWindow(window_);
  // On X, the other threads wake this one through a descriptor of its own, not through SDL.
  wake_descriptor_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  x_wait_ = XWait::For(window_, wake_descriptor_);
  if (!x_wait_ && wake_descriptor_ >= 0) {
    close(wake_descriptor_);
    wake_descriptor_ = -1;
  }
  full_screen_ = !chosen.windowed;
  if (full_screen_) AskFullScreenFromTheStart(window_);
  // Full-screen under a window manager, the window has its full size as it is mapped; its
  // pixels are made ready while the manager maps it.
  const bool mapping = full_screen_ && MapUnderManager(window_);
  if (!mapping) {
    SDL_ShowWindow(window_);
    AwaitShownSize();
  }
  // The renderer is made at the window's full-screen size: OpenGL drawn by the processor keeps
  // the size its window had when it started drawing into it.
  if (path != picture::PresentPath::kFramebuffer) {
    presenter_ = MakeRendererPresenter(window_, chosen.scale, why_not);
    if (!presenter_) return false;
    // OpenGL, now running, names its renderer: one drawn by the processor gives way.
    if (!path) path = picture::PathForRenderer(facts, CurrentGlRenderer());
    if (path == picture::PresentPath::kFramebuffer) presenter_.reset();
  }
  if (!presenter_) {
    presenter_ = MakeFramebufferPresenter(window_, chosen.scale, why_not);
    if (!presenter_) presenter_ = MakeRendererPresenter(window_, chosen.scale, why_not);
    if (!presenter_) return false;
  }
  {
    std::lock_guard lock(mutex_);
    presenter_name_ = presenter_->name();
  }
  // Without the graphics screen the title still shows, and entering graphics is the error ending.
  graphics_ = presenter_->ShowsGraphics();
  if (!graphics_) Failed("the graphics screen cannot be shown");
  mapping_ = mapping;
  return true;
}

// The first frame is drawn at the size it is shown: the window manager makes the window
// full-screen (or places it at its size) as it maps it, and SDL hears of the size a moment later.
void WindowHost::AwaitShownSize() {
  SDL_Rect bounds{0, 0, windowed_width_, windowed_height_};
  const int display = SDL_GetWindowDisplayIndex(window_);
  if (!chosen.windowed && (display < 0 || SDL_GetDisplayBounds(display, &bounds) != 0)) return;
  const Clock::time_point until = Clock::now() + kFullScreenPatience;
  for (;;) {
    SDL_PumpEvents();
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window_, &width, &height);
    if ((width == bounds.w && height == bounds.h) || Clock::now() >= until) return;
    SDL_Delay(1);
  }
}

void WindowHost::Destroy() {
  // SDL, closing a window that is gone, would wait for ever for the server to say it has gone:
  // the process ends with the window and SDL as they are.
  if (window_gone_) return;
  if (window_ != nullptr) Withdraw(window_);
  x_wait_.reset();
  presenter_.reset();
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  window_ = nullptr;
  SDL_Quit();
}

void WindowHost::Failed(const char* what) {
  std::lock_guard lock(mutex_);
  if (failure_.empty()) failure_ = std::string(what) + ": " + SDL_GetError();
}

void WindowHost::Present() {
  const Clock::time_point start = Clock::now();
  if (const char* failed = presenter_->Present(*shown_)) {
    Failed(failed);
    return;
  }
  if (present_twice_) {
    present_twice_ = false;
    if (const char* failed = presenter_->Present(*shown_)) Failed(failed);
  }
  const Clock::time_point end = Clock::now();
  shown_any_ = true;
  const bool new_frame = lag_pending_;
  lag_pending_ = false;
  if (PresentObserver* observer = observer_.load(std::memory_order_relaxed)) [[unlikely]] {
    observer->Presented({shown_->mode, start, end, new_frame, shown_handed_at_, shown_news_since_,
                         Clock::duration(hand_over_period_.load(std::memory_order_relaxed))});
  }
}

void WindowHost::Handle(const SDL_Event& event) {
  if (event.type == wake_event_) {
    wake_pending_ = false;
    return;
  }
  switch (translator_.Translate(event, translated_)) {
    case WindowAction::kNone:
      break;
    case WindowAction::kToggleFullScreen:
      ToggleFullScreen();
      break;
    case WindowAction::kRedraw:
      PlaceWithoutManager();
      presenter_->OutputChanged();
      if (shown_any_) Present();
      break;
  }
}

void WindowHost::ToggleFullScreen() {
  const bool full = full_screen_;
  if (!full) SDL_GetWindowSize(window_, &windowed_width_, &windowed_height_);
  if (SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
    Failed("SDL_SetWindowFullscreen");
    return;
  }
  full_screen_ = !full;
  // SDL asks only when its own record differs, and a window manager that came since may have
  // made its own of the window: it is asked here too, and the window given back its size.
  AskFullScreen(window_, full_screen_);
  if (full) SDL_SetWindowSize(window_, windowed_width_, windowed_height_);
  WatchManager();
  SDL_ShowCursor(full ? SDL_ENABLE : SDL_DISABLE);
  PlaceWithoutManager();
  presenter_->OutputChanged();
  Present();
}

// Full screen is the window manager's to give: with none, SDL lays the picture out for the whole
// screen while the window keeps the size it was made with, and a window larger than the screen
// hangs off it. Then the window is placed here, and SDL follows the size the server reports.
void WindowHost::PlaceWithoutManager() {
  const std::optional<Geometry> found = UnmanagedGeometry(window_);
  if (!found) return;
  SDL_Rect screen{};
  if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &screen) != 0) return;
  Geometry wanted{screen.x, screen.y, screen.w, screen.h};
  if (!full_screen_) {
    // Its own size (no one can have resized it since), as much of it as the screen holds, in the
    // middle.
    wanted.width = std::clamp(windowed_width_, 1, screen.w);
    wanted.height = std::clamp(windowed_height_, 1, screen.h);
    wanted.x = screen.x + (screen.w - wanted.width) / 2;
    wanted.y = screen.y + (screen.h - wanted.height) / 2;
  }
  if (*found == wanted) return;
  Place(window_, wanted);
  // A driver may learn of the new size only at the next frame's end: that frame is drawn twice.
  present_twice_ = true;
}

// From news of a window manager on (or a switch by Alt+Enter), what the window shows is looked at
// a while: a new manager frames the window as it finds it, and may not hear the first ask.
void WindowHost::WatchManager() {
  if (!x_wait_) return;
  manager_checks_left_ = kManagerChecks;
  manager_matches_ = 0;
  next_manager_check_ = Clock::now() + kManagerCheckInterval;
}

// How long the display thread may wait for events: until the next look, if one is due; else
// without end.
int WindowHost::UntilManagerCheck() const {
  if (manager_checks_left_ == 0) return -1;
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(next_manager_check_ - Clock::now());
  return static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, left.count()));
}

void WindowHost::FollowManager() {
  if (manager_checks_left_ == 0 || Clock::now() < next_manager_check_) return;
  --manager_checks_left_;
  next_manager_check_ = Clock::now() + kManagerCheckInterval;
  const std::optional<ShownState> shown = ShownStateOf(window_);
  SDL_Rect screen{};
  if (!shown ||
      SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &screen) != 0) {
    manager_checks_left_ = 0;
    return;
  }
  if (ShowsAsAsked(*shown, screen)) {
    if (++manager_matches_ >= kManagerMatchesToSettle) manager_checks_left_ = 0;
    return;
  }
  manager_matches_ = 0;
  // A manager that believes the window full-screen already would not hear the same ask again.
  if (shown->full_screen) AskFullScreen(window_, false);
  if (full_screen_) {
    AskFullScreen(window_, true);
    return;
  }
  // In its window: at its own size, in the middle of the screen.
  const int width = std::min(windowed_width_, screen.w);
  const int height = std::min(windowed_height_, screen.h);
  Place(window_,
        {screen.x + (screen.w - width) / 2, screen.y + (screen.h - height) / 2, width, height});
}

// Full screen: the state says so, and the window covers the screen. In a window: the state says
// not, and the window lies on the screen. With no manager, the window marks its state for the
// next one and places itself.
bool WindowHost::ShowsAsAsked(const ShownState& shown, const SDL_Rect& screen) {
  if (!shown.managed) {
    AskFullScreen(window_, full_screen_);
    PlaceWithoutManager();
    return true;
  }
  const Geometry& at = shown.at;
  if (full_screen_) {
    return shown.full_screen && at == Geometry{screen.x, screen.y, screen.w, screen.h};
  }
  return !shown.full_screen && at.x >= screen.x && at.y >= screen.y &&
         at.x + at.width <= screen.x + screen.w && at.y + at.height <= screen.y + screen.h;
}

}  // namespace hosts::window
