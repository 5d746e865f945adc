#include "hosts/saver/saver_host.h"

#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/timer.h"
#include "hosts/common/quit_signals.h"

namespace hosts::saver {

namespace {

constexpr const char* kName = "quibel-tanvor";
// Most displays refresh at least this often; the screen goes out no more often than that.
constexpr std::uint64_t kRefreshNanoseconds = console::kNanosecondsPerSecond / 60;
// While the drawing goes on without waiting, the window and the quit signals are looked at this
// often: an ending comes well within a tenth of a second.
constexpr std::uint64_t kLookNanoseconds = console::kNanosecondsPerSecond / 100;

// What Xlib's error handler saw since it was last asked.
struct XErrors {
  bool window_gone = false;  // a request on the window failed: it is no more
  bool any = false;
};
XErrors x_errors;

int OnXError(Display*, XErrorEvent* error) {
  x_errors.any = true;
  if (error->error_code == BadWindow || error->error_code == BadDrawable) {
    x_errors.window_gone = true;
  }
  return 0;
}

// Xlib cannot go on once the connection is lost; the daemon is gone with its display, and the
// segment was marked for removal when it was made, so nothing is left behind.
int OnIoError(Display*) {
  std::fprintf(stderr, "%s: the connection to the display was lost\n", kName);
  std::fflush(nullptr);
  _exit(0);
}

}  // namespace

SaverHost::SaverHost(Display* display, Window window)
    : ProcessHost(StandardStreams(0, 1, {})), display_(display), window_(window) {
  text_ = {picture::kTextWidth, picture::kTextHeight, {}, {}};
  graphics_ = {console::kGraphicsWidth, console::kGraphicsHeight, {}, {}};
  for (Source* source : {&text_, &graphics_}) {
    source->pixels.assign(static_cast<std::size_t>(source->width) * source->height, 0);
  }
}

std::unique_ptr<SaverHost> SaverHost::Open(const SaverCommandLine& command_line,
                                           OpenFailure& failure) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    const char* name = std::getenv("DISPLAY");
    failure = {std::string("cannot open the display '") + (name ? name : "") + "'", 1};
    return nullptr;
  }
  XSetErrorHandler(OnXError);
  XSetIOErrorHandler(OnIoError);
  const Window window =
      command_line.drawn_window != 0 ? command_line.drawn_window : DefaultRootWindow(display);
  std::unique_ptr<SaverHost> host(new SaverHost(display, window));
  if (!host->TakeWindow(failure)) {
    failure.why = command_line.window_source + " names no window on the display";
    failure.status = 2;
    return nullptr;
  }
  return host;
}

bool SaverHost::TakeWindow(OpenFailure& failure) {
  XWindowAttributes attributes{};
  x_errors = {};
  if (XGetWindowAttributes(display_, window_, &attributes) == 0 || x_errors.any) return false;
  if (attributes.visual->c_class != TrueColor || attributes.depth < 15) {
    failure = {"the window's visual has no true colour", 1};
    return false;
  }
  visual_ = attributes.visual;
  depth_ = attributes.depth;
  width_ = attributes.width;
  height_ = attributes.height;
  viewable_ = attributes.map_state != IsUnmapped;
  // Ours alone among the window's watchers: its size, its end, and what needs drawing again.
  XSelectInput(display_, window_, StructureNotifyMask | ExposureMask);
  gc_ = XCreateGC(display_, window_, 0, nullptr);
  XSync(display_, False);
  if (x_errors.window_gone) return false;
  // Asked by name first: Xlib warns on standard error of an extension the server lacks.
  int opcode = 0, first_event = 0, first_error = 0;
  int major = 0, minor = 0;
  Bool pixmaps = False;
  shm_refused_ = !XQueryExtension(display_, "MIT-SHM", &opcode, &first_event, &first_error) ||
                 !XShmQueryVersion(display_, &major, &minor, &pixmaps);
  if (!shm_refused_) completion_event_ = XShmGetEventBase(display_) + ShmCompletion;
  next_present_ = next_look_ = Now();
  return true;
}

SaverHost::~SaverHost() { Close(); }

// The paced drawing wakes once a frame, and draws what fell due since in one go.
console::HostAbilities SaverHost::Abilities() const { return {true, true, kRefreshNanoseconds}; }

void SaverHost::Close() {
  if (closed_) return;
  closed_ = true;
  DropImage();
  if (gc_ != nullptr) XFreeGC(display_, gc_);
  XCloseDisplay(display_);
}

void SaverHost::Exit(int status) {
  Close();
  std::fflush(nullptr);
  std::exit(status);
}

// ---- The window's image ---------------------------------------------------------------------

void SaverHost::DropImage() {
  if (image_ == nullptr) return;
  // The server may still read the shared image: it has, once it answers.
  if (shared_) {
    XShmDetach(display_, &segment_);
    XSync(display_, False);
    XDestroyImage(image_);
    shmdt(segment_.shmaddr);
  } else {
    XDestroyImage(image_);
  }
  image_ = nullptr;
  shared_ = false;
  in_flight_ = false;
}

void SaverHost::MakeImage() {
  const auto width = static_cast<unsigned>(width_);
  const auto height = static_cast<unsigned>(height_);
  if (!shm_refused_) {
    image_ = XShmCreateImage(display_, visual_, static_cast<unsigned>(depth_), ZPixmap, nullptr,
                             &segment_, width, height);
    if (image_ != nullptr) {
      const std::size_t bytes = static_cast<std::size_t>(image_->bytes_per_line) * height;
      segment_.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
      void* address =
          segment_.shmid < 0 ? reinterpret_cast<void*>(-1) : shmat(segment_.shmid, nullptr, 0);
      bool attached = address != reinterpret_cast<void*>(-1);
      if (attached) {
        segment_.shmaddr = image_->data = static_cast<char*>(address);
        segment_.readOnly = False;
        x_errors = {};
        attached = XShmAttach(display_, &segment_) != 0;
        XSync(display_, False);
        attached = attached && !x_errors.any;
      }
      // Gone with the last process that has it attached, however this one ends.
      if (segment_.shmid >= 0) shmctl(segment_.shmid, IPC_RMID, nullptr);
      if (attached) {
        shared_ = true;
      } else {
        // A server on another machine, or one that may not see this process's memory.
        if (address != reinterpret_cast<void*>(-1)) shmdt(address);
        image_->data = nullptr;
        XDestroyImage(image_);
        image_ = nullptr;
        shm_refused_ = true;
      }
    }
  }
  if (image_ == nullptr) {
    image_ = XCreateImage(display_, visual_, static_cast<unsigned>(depth_), ZPixmap, 0, nullptr,
                          width, height, 32, 0);
    if (image_ == nullptr) return;
    image_->data = static_cast<char*>(
        std::calloc(static_cast<std::size_t>(image_->bytes_per_line) * height, 1));
    if (image_->data == nullptr) {
      XDestroyImage(image_);
      image_ = nullptr;
      return;
    }
  }
  // True colour's black is 0 in every layout.
  std::memset(image_->data, 0, static_cast<std::size_t>(image_->bytes_per_line) * height);
  const bool native_order =
      (image_->byte_order == LSBFirst) == (std::endian::native == std::endian::little);
  direct_ = image_->bits_per_pixel == 32 && native_order && image_->red_mask == 0xFF0000 &&
            image_->green_mask == 0xFF00 && image_->blue_mask == 0xFF;
}

// The window's size is taken at the first frame and after each resize.
void SaverHost::Prepare() {
  needs_prepare_ = false;
  DropImage();
  if (width_ <= 0 || height_ <= 0) return;
  MakeImage();
  if (image_ == nullptr) return;
  for (Source* source : {&text_, &graphics_}) {
    source->scaler =
        picture::RegionScaler(source->width, source->height,
                              picture::FitPicture(width_, height_, source->width, source->height));
  }
  const picture::Rect& picture = graphics_.scaler.viewport().picture;
  if (!direct_) converted_.assign(static_cast<std::size_t>(picture.width) * picture.height, 0);
  changes_.Forget();
  whole_window_ = true;
}

// ---- Presenting -----------------------------------------------------------------------------

void SaverHost::Show(const console::Screen& screen) {
  screen_ = &screen;
  news_ = true;
  if (quit_) return;
  const std::uint64_t now = Now();
  if (now >= next_look_) Look(0);
  if (now >= next_present_) Present();
}

void SaverHost::Present() {
  if (!WantsPresent() || screen_ == nullptr) return;
  const std::uint64_t now = Now();
  next_present_ += kRefreshNanoseconds;
  if (next_present_ <= now) next_present_ = now + kRefreshNanoseconds;
  if (needs_prepare_) Prepare();
  news_ = false;
  if (image_ == nullptr) return;
  const bool graphics = screen_->mode == console::ScreenMode::kGraphics;
  Source& source = graphics ? graphics_ : text_;
  const std::vector<picture::Rect>& parts = changes_.Take(*screen_);
  for (const picture::Rect& part : parts) {
    picture::ComposePart(*screen_, part, source.pixels.data(), source.width);
  }
  const picture::Rect& picture = source.scaler.viewport().picture;
  if (picture.width <= 0 || picture.height <= 0) return;
  std::vector<picture::Rect> reached;
  reached.reserve(parts.size());
  for (const picture::Rect& part : parts) {
    const picture::Rect reach = source.scaler.Reach(part);
    if (reach.width <= 0) continue;
    PutPicturePart(reach, picture);
    reached.push_back(reach);
  }
  if (whole_window_) {
    whole_window_ = false;
    Put(0, 0, width_, height_, true);
  } else {
    for (std::size_t i = 0; i < reached.size(); ++i) {
      const picture::Rect& reach = reached[i];
      Put(picture.x + reach.x, picture.y + reach.y, reach.width, reach.height,
          i + 1 == reached.size());
    }
  }
  XFlush(display_);
}

// Scales `part` of the picture into the image, in the image's own pixel format.
void SaverHost::PutPicturePart(const picture::Rect& part, const picture::Rect& picture) {
  Source& source = screen_->mode == console::ScreenMode::kGraphics ? graphics_ : text_;
  if (direct_) {
    auto* origin = reinterpret_cast<std::uint32_t*>(
        image_->data + static_cast<std::ptrdiff_t>(picture.y) * image_->bytes_per_line +
        static_cast<std::ptrdiff_t>(picture.x) * 4);
    source.scaler.Scale(source.pixels.data(), source.width, origin, image_->bytes_per_line / 4,
                        part);
    return;
  }
  source.scaler.Scale(source.pixels.data(), source.width, converted_.data(), picture.width, part);
  const auto channel = [](std::uint32_t level, unsigned long mask) {
    // The 8-bit level into the mask's bits, its highest bits kept.
    const int width = std::popcount(mask);
    const int shift = std::countr_zero(mask);
    return static_cast<unsigned long>(level >> (8 - std::min(width, 8))) << shift;
  };
  for (int y = part.y; y < part.y + part.height; ++y) {
    const std::uint32_t* row = converted_.data() + static_cast<std::ptrdiff_t>(y) * picture.width;
    for (int x = part.x; x < part.x + part.width; ++x) {
      const std::uint32_t argb = row[x];
      XPutPixel(image_, picture.x + x, picture.y + y,
                channel(argb >> 16 & 0xFF, image_->red_mask) |
                    channel(argb >> 8 & 0xFF, image_->green_mask) |
                    channel(argb & 0xFF, image_->blue_mask));
    }
  }
}

void SaverHost::Put(int x, int y, int width, int height, bool last) {
  if (width <= 0 || height <= 0) return;
  if (shared_) {
    // The server tells when it has read the image, after the frame's last part.
    XShmPutImage(display_, window_, gc_, image_, x, y, x, y, static_cast<unsigned>(width),
                 static_cast<unsigned>(height), last ? True : False);
    if (last) in_flight_ = true;
  } else {
    XPutImage(display_, window_, gc_, image_, x, y, x, y, static_cast<unsigned>(width),
              static_cast<unsigned>(height));
  }
}

// ---- Input: the window's events and the quit signals ----------------------------------------

void SaverHost::HandleEvents() {
  while (XPending(display_) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
    if (event.type == completion_event_) {
      in_flight_ = false;
      continue;
    }
    switch (event.type) {
      case ConfigureNotify:
        if (event.xconfigure.window == window_ &&
            (event.xconfigure.width != width_ || event.xconfigure.height != height_)) {
          width_ = event.xconfigure.width;
          height_ = event.xconfigure.height;
          needs_prepare_ = true;
          news_ = true;
        }
        break;
      case Expose:
        // Drawn again from the image, which holds what was last put.
        if (image_ != nullptr && !needs_prepare_) {
          Put(event.xexpose.x, event.xexpose.y, std::min(event.xexpose.width, width_),
              std::min(event.xexpose.height, height_), false);
          XFlush(display_);
        }
        break;
      case MapNotify:
        viewable_ = true;
        changes_.Forget();
        whole_window_ = true;
        news_ = true;
        break;
      case UnmapNotify:
        viewable_ = false;
        break;
      case DestroyNotify:
        if (event.xdestroywindow.window == window_) x_errors.window_gone = true;
        break;
      default:
        break;
    }
  }
  if (x_errors.window_gone) quit_ = true;
}

// Waits until `timeout_nanoseconds` have passed (0: not at all, negative: without end) for the
// window's events or a quit signal, and takes what came.
void SaverHost::Look(std::int64_t timeout_nanoseconds) {
  next_look_ = Now() + kLookNanoseconds;
  pollfd watched[] = {{ConnectionNumber(display_), POLLIN, 0}, {QuitSignalDescriptor(), POLLIN, 0}};
  // Events already read off the connection wait in Xlib's queue, not on the socket.
  const bool queued = XEventsQueued(display_, QueuedAlready) > 0;
  if (queued) timeout_nanoseconds = 0;
  const timespec timeout{static_cast<time_t>(timeout_nanoseconds / 1'000'000'000),
                         static_cast<long>(timeout_nanoseconds % 1'000'000'000)};
  const nfds_t count = watched[1].fd >= 0 ? 2 : 1;
  const int ready = ppoll(watched, count, timeout_nanoseconds < 0 ? nullptr : &timeout, nullptr);
  if (queued || (ready > 0 && watched[0].revents != 0)) HandleEvents();
  if (ready > 0 && count == 2 && watched[1].revents != 0 && QuitSignalArrived()) quit_ = true;
}

bool SaverHost::WantsPresent() const { return news_ && !in_flight_ && viewable_ && !quit_; }

bool SaverHost::WaitForInput(console::InputEvent& event, console::Deadline deadline) {
  using Kind = console::Deadline::Kind;
  for (;;) {
    const std::uint64_t now = Now();
    if (quit_) {
      // Told once: the console ends the run at once, drawing nothing more.
      if (quit_told_) return false;
      quit_told_ = true;
      event = {console::InputKind::kQuit, 0, 0};
      return true;
    }
    if (deadline.kind == Kind::kNow) {
      if (now >= next_look_) Look(0);
      if (!quit_) return false;
      continue;
    }
    if (WantsPresent() && now >= next_present_) Present();
    // Until the deadline, or the next frame when there is one to put out.
    std::int64_t wait = -1;
    if (deadline.kind == Kind::kAt) {
      wait = deadline.time > now ? static_cast<std::int64_t>(deadline.time - now) : 0;
    }
    if (WantsPresent()) {
      const auto to_frame =
          next_present_ > now ? static_cast<std::int64_t>(next_present_ - now) : 0;
      wait = wait < 0 ? to_frame : std::min(wait, to_frame);
    }
    Look(wait);
    if (quit_) continue;
    if (deadline.kind == Kind::kAt && Now() >= deadline.time) return false;
  }
}

}  // namespace hosts::saver
