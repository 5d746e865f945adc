#include "hosts/terminal/terminal_host.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "hosts/common/standard_streams.h"
#include "hosts/common/system_clock.h"

namespace hosts {

namespace {

// Escape followed by nothing for this long was the Escape key, not the start of a sequence.
constexpr std::int64_t kEscapeWaitNs = 50'000'000;
// While drawing, the text screen is written at most this often, as pictures are; a wait or an
// exit writes at once.
constexpr std::int64_t kDrawIntervalNs = kFrameIntervalNs;

// Signals whose default action ends the process: each gives the terminal back first, then ends
// it as by default. (SIGTERM, SIGINT and SIGHUP are the quit input instead.)
constexpr std::array kEndingSignals = {SIGQUIT, SIGSEGV, SIGBUS,  SIGFPE,    SIGILL,
                                       SIGABRT, SIGTRAP, SIGSYS,  SIGXCPU,   SIGXFSZ,
                                       SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF};
constexpr std::array kOtherSignals = {SIGTSTP, SIGCONT, SIGWINCH};

// What a signal handler needs to give the terminal back, kept where it may safely read it.
struct Restoration {
  volatile sig_atomic_t taken = 0;
  int key_fd = -1;
  int output_fd = 1;
  bool has_modes = false;
  termios found{};
  termios raw{};
  // The bytes that leave the screen as a shell expects it; two copies, so that one can be
  // rewritten while a handler may read the other.
  std::array<std::array<char, 128>, 2> leave{};
  std::array<std::size_t, 2> leave_length{};
  volatile sig_atomic_t leave_current = 0;
  std::array<char, 512> failure{};
  std::size_t failure_length = 0;
  volatile sig_atomic_t resized = 0;
  volatile sig_atomic_t resumed = 0;
  std::array<struct sigaction, kEndingSignals.size() + kOtherSignals.size()> previous{};
};

Restoration restoration;
std::array<char, 65536> alternate_stack;
std::optional<PictureChoice> chosen_pictures;

// Safe inside a signal handler.
void GiveBackFromSignal() {
  if (!restoration.taken) return;
  restoration.taken = 0;
  const int current = restoration.leave_current;
  WriteAll(restoration.output_fd, restoration.leave[current].data(),
           restoration.leave_length[current]);
  if (restoration.has_modes) tcsetattr(restoration.key_fd, TCSANOW, &restoration.found);
  WriteAll(STDERR_FILENO, restoration.failure.data(), restoration.failure_length);
}

void OnEndingSignal(int signal) {
  GiveBackFromSignal();
  // SA_RESETHAND has put back the default action, and SA_NODEFER lets it happen now.
  raise(signal);
}

void OnStopSignal(int) {
  const int saved_errno = errno;
  if (restoration.taken) {
    const int current = restoration.leave_current;
    WriteAll(restoration.output_fd, restoration.leave[current].data(),
             restoration.leave_length[current]);
    if (restoration.has_modes) tcsetattr(restoration.key_fd, TCSANOW, &restoration.found);
  }
  // Stop as by default; the program goes on from here when continued.
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  struct sigaction ours {};
  sigaction(SIGTSTP, &stop, &ours);
  raise(SIGTSTP);
  sigset_t stopping;
  sigemptyset(&stopping);
  sigaddset(&stopping, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stopping, nullptr);
  sigaction(SIGTSTP, &ours, nullptr);
  // Continued, or never stopped at all (an orphaned process group is not): take the terminal
  // again.
  if (restoration.taken && restoration.has_modes) {
    tcsetattr(restoration.key_fd, TCSANOW, &restoration.raw);
  }
  restoration.resumed = 1;
  errno = saved_errno;
}

void OnContinue(int) {
  const int saved_errno = errno;
  // A shell puts its own modes back while a job is stopped.
  if (restoration.taken && restoration.has_modes) {
    tcsetattr(restoration.key_fd, TCSANOW, &restoration.raw);
  }
  restoration.resumed = 1;
  errno = saved_errno;
}

void OnResize(int) { restoration.resized = 1; }

void InstallHandlers() {
  stack_t stack{};
  stack.ss_sp = alternate_stack.data();
  stack.ss_size = alternate_stack.size();
  sigaltstack(&stack, nullptr);
  std::size_t slot = 0;
  for (const int signal : kEndingSignals) {
    struct sigaction action {};
    action.sa_handler = OnEndingSignal;
    action.sa_flags = SA_RESETHAND | SA_NODEFER | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    struct sigaction& previous = restoration.previous[slot++];
    sigaction(signal, &action, &previous);
    // A signal ignored from the start (under nohup, say) is meant to stay ignored.
    if (previous.sa_handler == SIG_IGN) sigaction(signal, &previous, nullptr);
  }
  void (*const others[])(int) = {OnStopSignal, OnContinue, OnResize};
  for (std::size_t i = 0; i < kOtherSignals.size(); ++i) {
    struct sigaction action {};
    action.sa_handler = others[i];
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(kOtherSignals[i], &action, &restoration.previous[slot++]);
  }
}

void RemoveHandlers() {
  std::size_t slot = 0;
  for (const int signal : kEndingSignals) sigaction(signal, &restoration.previous[slot++], nullptr);
  for (const int signal : kOtherSignals) sigaction(signal, &restoration.previous[slot++], nullptr);
}

// Keeps `leave` for a signal handler, in the copy it is not reading.
void KeepLeaving(const std::string& leave) {
  const int spare = 1 - restoration.leave_current;
  if (leave.size() <= restoration.leave[spare].size()) {
    std::memcpy(restoration.leave[spare].data(), leave.data(), leave.size());
    restoration.leave_length[spare] = leave.size();
    restoration.leave_current = spare;
  }
}

PictureChoice ChosenPictures() {
  const char* asked = std::getenv(kPicturesVariable);
  return chosen_pictures.value_or(
      ParsePictureChoice(asked != nullptr ? asked : "").value_or(PictureChoice::kAuto));
}

// Without TERM, or with TERM dumb, the terminal is taken to understand no escape sequences.
bool UnderstandsEscapes() {
  const char* type = std::getenv("TERM");
  return type != nullptr && *type != '\0' && std::string_view(type) != "dumb";
}

// Whether both descriptors are the same terminal.
bool SameTerminal(int first, int second) {
  struct stat one {};
  struct stat other {};
  return isatty(first) == 1 && isatty(second) == 1 && fstat(first, &one) == 0 &&
         fstat(second, &other) == 0 && one.st_rdev == other.st_rdev;
}

// What a change of size asks when the pixels are not told with it: the text area's size and a
// cell's, and the device attributes, which every terminal answers, to end the exchange.
constexpr std::string_view kSizeQuestions = "\x1b[14t\x1b[16t\x1b[c";

// Whether TIOCGWINSZ tells the terminal's size in pixels.
bool TellsPixels(int fd) {
  winsize size{};
  return ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_xpixel > 0 && size.ws_ypixel > 0;
}

TerminalSize SizeOf(int fd) {
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return {};
  return {size.ws_row, size.ws_col};
}

// Whether the terminal is to be asked if it draws pictures: pictures are not turned off, and
// standard input and output are the same terminal, one that understands escape sequences.
bool MayDrawPictures(const StandardStreams& streams) {
  termios modes{};
  return ChosenPictures() != PictureChoice::kOff && UnderstandsEscapes() &&
         !streams.redirection().input && SameTerminal(streams.input_fd(), streams.output_fd()) &&
         tcgetattr(streams.input_fd(), &modes) == 0;
}

}  // namespace

std::unique_ptr<console::Host> TerminalHost::TryOpen(const StandardStreams& streams,
                                                     const std::string& earlier_failures,
                                                     std::string& why_not) {
  // Without a terminal there is nothing to tell: the streams are the console.
  if (isatty(streams.output_fd()) != 1 && isatty(streams.input_fd()) != 1) return nullptr;
  // Where pictures may be drawn, their thread is had before the terminal is taken.
  std::unique_ptr<PictureThread> picture_thread;
  if (MayDrawPictures(streams)) {
    picture_thread = PictureThread::Start(KeepLeaving, why_not);
    if (!picture_thread) return nullptr;
  }
  return std::make_unique<TerminalHost>(streams, earlier_failures, std::move(picture_thread));
}

TerminalHost::TerminalHost(const StandardStreams& streams, std::string earlier_failures,
                           std::unique_ptr<PictureThread> picture_thread)
    : ProcessHost(streams),
      output_fd_(streams.output_fd()),
      draws_(isatty(output_fd_) == 1),
      plain_(!UnderstandsEscapes()),
      picture_thread_(std::move(picture_thread)) {
  // Keys typed on the terminal are the program's input unless standard input is redirected;
  // then they only end the title pause, and Ctrl+C and the like keep their usual meaning, the
  // way out of an endless pipe.
  const bool keys_are_input = !streams.redirection().input;
  if (keys_are_input && isatty(streams.input_fd()) == 1) {
    key_fd_ = streams.input_fd();
  } else {
    key_fd_ = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    own_key_fd_ = key_fd_ >= 0;
  }

  // With standard output redirected the text goes there, yet the terminal is still the console's
  // screen: cleared, its cursor hidden or shown as the console has it.
  if (draws_) {
    screen_fd_ = output_fd_;
  } else if (!plain_) {
    screen_fd_ = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    own_screen_fd_ = screen_fd_ >= 0;
  }

  restoration.key_fd = key_fd_;
  restoration.output_fd = screen_fd_;
  restoration.has_modes = key_fd_ >= 0 && tcgetattr(key_fd_, &restoration.found) == 0;
  // Why there is no window is said at once, and again once the terminal is given back where the
  // screen drawn in it has covered it.
  if (!earlier_failures.empty()) earlier_failures += '\n';
  WriteAll(STDERR_FILENO, earlier_failures);
  const bool covered = screen_fd_ >= 0 && isatty(STDERR_FILENO) == 1;
  restoration.failure_length =
      covered ? std::min(earlier_failures.size(), restoration.failure.size()) : 0;
  std::memcpy(restoration.failure.data(), earlier_failures.data(), restoration.failure_length);
  const std::string leave = Leaving(*blank_);
  std::memcpy(restoration.leave[0].data(), leave.data(), leave.size());
  restoration.leave_length[0] = leave.size();
  restoration.leave_current = 0;
  restoration.resized = 1;
  restoration.resumed = 0;

  if (restoration.has_modes) {
    termios raw = restoration.found;
    raw.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    raw.c_lflag &= ~(ECHO | ECHONL | ICANON | IEXTEN);
    if (keys_are_input) raw.c_lflag &= ~ISIG;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    restoration.raw = raw;
  }
  InstallHandlers();
  restoration.taken = 1;
  if (restoration.has_modes) tcsetattr(key_fd_, TCSANOW, &restoration.raw);
  StartProbe(streams);
}

void TerminalHost::Choose(std::optional<PictureChoice> pictures) { chosen_pictures = pictures; }

void TerminalHost::StartProbe(const StandardStreams& streams) {
  picture_choice_ = ChosenPictures();
  if (picture_thread_ == nullptr || picture_choice_ == PictureChoice::kOff || plain_ ||
      !restoration.has_modes || key_fd_ != streams.input_fd() ||
      !SameTerminal(streams.input_fd(), output_fd_)) {
    return;
  }
  winsize size{};
  if (ioctl(output_fd_, TIOCGWINSZ, &size) == 0 && size.ws_xpixel > 0 && size.ws_ypixel > 0) {
    pixel_sizes_.area_width = size.ws_xpixel;
    pixel_sizes_.area_height = size.ws_ypixel;
  }
  // Keys typed before the program started are keys, whatever comes after the queries.
  while (ReadKeys(0)) {
  }
  while (const std::optional<TerminalKey> key = decoder_.Next(false)) typed_ahead_.push_back(*key);
  decoder_.ExpectStrings(true);
  probing_ = true;
  WriteAll(output_fd_, PictureProbe::Queries(pixel_sizes_.area_width > 0));
  probe_deadline_ns_ = MonotonicNanoseconds() + kProbeWaitNs;
}

void TerminalHost::TakeAnswers() {
  if (!probing_) {
    TakeSizeAnswers(decoder_.TakeAnswers());
    return;
  }
  for (const TerminalAnswer& answer : decoder_.TakeAnswers()) probe_.Take(answer);
  if (probe_.Finished() || MonotonicNanoseconds() >= probe_deadline_ns_) {
    probing_ = false;
    decoder_.ExpectStrings(true);
    const PixelSizes& answered = probe_.Sizes();
    if (pixel_sizes_.area_width == 0) {
      pixel_sizes_.area_width = answered.area_width;
      pixel_sizes_.area_height = answered.area_height;
    }
    pixel_sizes_.cell_width = answered.cell_width;
    pixel_sizes_.cell_height = answered.cell_height;
    const PictureProtocol protocol = probe_.Protocol(picture_choice_);
    if (protocol != PictureProtocol::kNone) {
      pictures_ = std::make_unique<TerminalPictures>(output_fd_, protocol);
      // A terminal too small for even a reduced picture keeps to text.
      if (!pictures_->Usable() || CurrentLayout().factor == 0) pictures_.reset();
    }
  }
}

void TerminalHost::NoteSizesAsked() {
  if (!sizes_queued_ || !picture_thread_->TakeQuestionsSent()) return;
  sizes_queued_ = false;
  sizes_asked_ = true;
  sizes_answered_ = {};
  sizes_deadline_ns_ = MonotonicNanoseconds() + kSizesWaitNs;
}

void TerminalHost::TakeSizeAnswers(const std::vector<TerminalAnswer>& answers) {
  NoteSizesAsked();
  if (!sizes_asked_) return;
  bool finished = MonotonicNanoseconds() >= sizes_deadline_ns_;
  for (const TerminalAnswer& answer : answers) {
    const bool sized = answer.numbers.size() == 2 && answer.numbers[0] > 0 && answer.numbers[1] > 0;
    switch (answer.kind) {
      case TerminalAnswer::Kind::kAreaPixels:
        if (sized) {
          sizes_answered_.area_height = answer.numbers[0];
          sizes_answered_.area_width = answer.numbers[1];
        }
        break;
      case TerminalAnswer::Kind::kCellPixels:
        if (sized) {
          sizes_answered_.cell_height = answer.numbers[0];
          sizes_answered_.cell_width = answer.numbers[1];
        }
        break;
      case TerminalAnswer::Kind::kDeviceAttributes:
        finished = true;
        break;
      case TerminalAnswer::Kind::kGraphics:
        break;
    }
  }
  if (!finished) return;
  sizes_asked_ = false;
  relayout_ = true;
  // A cell's size wins; the area alone tells it for the cells there are now.
  if (sizes_answered_.cell_width > 0) {
    pixel_sizes_.cell_width = sizes_answered_.cell_width;
    pixel_sizes_.cell_height = sizes_answered_.cell_height;
  } else if (sizes_answered_.area_width > 0) {
    pixel_sizes_.area_width = sizes_answered_.area_width;
    pixel_sizes_.area_height = sizes_answered_.area_height;
    pixel_sizes_.cell_width = pixel_sizes_.cell_height = 0;
  }
}

PictureLayout TerminalHost::CurrentLayout() {
  size_ = SizeOf(output_fd_);
  PixelSizes sizes = pixel_sizes_;
  winsize size{};
  if (ioctl(output_fd_, TIOCGWINSZ, &size) == 0 && size.ws_xpixel > 0 && size.ws_ypixel > 0) {
    sizes.area_width = size.ws_xpixel;
    sizes.area_height = size.ws_ypixel;
  } else if (sizes.area_width > 0 && sizes.cell_width == 0) {
    // The area was told in pixels once: its cells keep their size when the terminal's changes.
    sizes.cell_width = sizes.area_width / std::max(1, size_.columns);
    sizes.cell_height = sizes.area_height / std::max(1, size_.rows);
    pixel_sizes_.cell_width = sizes.cell_width;
    pixel_sizes_.cell_height = sizes.cell_height;
    sizes.area_width = sizes.area_height = 0;
  } else {
    sizes.area_width = sizes.area_height = 0;
  }
  return LayOutPicture(size_, sizes);
}

bool TerminalHost::ShowsPictures() const {
  return pictures_ != nullptr && screen_ != nullptr &&
         screen_->mode == console::ScreenMode::kGraphics;
}

console::HostAbilities TerminalHost::Abilities() const { return {draws_, pictures_ != nullptr}; }

TerminalHost::~TerminalHost() {
  StopPictures();
  GiveBack();
}

void TerminalHost::Show(const console::Screen& screen) {
  screen_ = &screen;
  if (pictures_shown_ && screen.mode == console::ScreenMode::kGraphics) [[likely]] {
    if (restoration.resized || restoration.resumed) [[unlikely]]
      FollowPictureSize();
    picture_thread_->Show(screen);
  } else if (MonotonicNanoseconds() - last_draw_ns_ >= kDrawIntervalNs) {
    Draw();
  }
}

void TerminalHost::FollowPictures() {
  if (!pictures_shown_) {
    restoration.resized = 0;
    restoration.resumed = 0;
    relayout_ = false;
    pictures_shown_ = true;
    picture_thread_->Begin(*pictures_, CurrentLayout());
    picture_thread_->Show(*screen_);
  }
  if (restoration.resized || restoration.resumed) FollowPictureSize();
  if (relayout_) {
    relayout_ = false;
    picture_thread_->Resize(CurrentLayout());
  }
  picture_thread_->HandOverIfWanted();
}

void TerminalHost::FollowPictureSize() {
  const bool resized = restoration.resized;
  restoration.resized = 0;
  restoration.resumed = 0;
  // Sizes being asked for lay the picture out anew once answered.
  if (sizes_queued_ || sizes_asked_) return;
  if (resized && !TellsPixels(output_fd_)) {
    // Told in cells only: the frames wait for the terminal's pixels, so that no picture is laid
    // out for cells it no longer has.
    picture_thread_->AskBetweenFrames(kSizeQuestions);
    sizes_queued_ = true;
    return;
  }
  picture_thread_->Resize(CurrentLayout());
}

void TerminalHost::StopPictures() {
  if (picture_thread_ == nullptr) return;
  picture_thread_->Stop();
  NoteSizesAsked();
}

void TerminalHost::Draw() {
  if (screen_fd_ < 0 || screen_ == nullptr || given_back_) return;
  if (ShowsPictures()) {
    FollowPictures();
    return;
  }
  // Back on the text screen at the end, the picture stays until the leaving clears it.
  if (pictures_shown_) return;
  if (restoration.resized) {
    restoration.resized = 0;
    size_ = SizeOf(screen_fd_);
  }
  if (restoration.resumed) {
    restoration.resumed = 0;
    vt_.Forget();
  }
  WriteAll(screen_fd_, plain_ ? lines_.Update(*screen_) : vt_.Update(*screen_, size_));
  last_draw_ns_ = MonotonicNanoseconds();
  NoteLeaving();
}

void TerminalHost::NoteLeaving() {
  if (!pictures_shown_) KeepLeaving(Leaving(*screen_));
}

bool TerminalHost::ReadKeys(int timeout_ms) {
  // A descriptor below zero is passed over.
  const int keys = keyboard_gone_ ? -1 : key_fd_;
  const int news = pictures_shown_ ? picture_thread_->news_fd() : -1;
  pollfd ready[] = {{keys, POLLIN, 0}, {QuitSignalDescriptor(), POLLIN, 0}, {news, POLLIN, 0}};
  if (poll(ready, 3, timeout_ms) <= 0) return false;
  if (ready[1].revents != 0 && QuitSignalArrived()) quit_asked_ = true;
  if (ready[2].revents != 0) {
    // The pictures' thread waits for a screen, or has asked the terminal for its sizes.
    picture_thread_->TakeNews();
    if (ShowsPictures()) picture_thread_->HandOverIfWanted();
  }
  if (ready[0].revents == 0) return false;
  std::array<char, 256> bytes;
  const ssize_t got = read(key_fd_, bytes.data(), bytes.size());
  if (got > 0) {
    decoder_.Feed({bytes.data(), static_cast<std::size_t>(got)});
    last_byte_ns_ = MonotonicNanoseconds();
    return true;
  }
  // The terminal hung up, or was taken away.
  if (got == 0 || (errno != EINTR && errno != EAGAIN)) keyboard_gone_ = true;
  return false;
}

bool TerminalHost::WaitForInput(console::InputEvent& event, console::Deadline deadline) {
  using Kind = console::Deadline::Kind;
  if (deadline.kind != Kind::kNow) Draw();
  for (;;) {
    const bool wait_over =
        decoder_.Holding() && MonotonicNanoseconds() - last_byte_ns_ >= kEscapeWaitNs;
    std::optional<TerminalKey> key = decoder_.Next(wait_over);
    TakeAnswers();
    if (relayout_ && ShowsPictures()) Draw();
    // Keys that come before the terminal has answered wait for the answer, so that the graphics
    // screen is known when a key ends the title.
    if (key) held_keys_.push_back(*key);
    // Keys typed before the queries went out come first, and never wait for the answer.
    if (!typed_ahead_.empty() || (!probing_ && !held_keys_.empty())) {
      std::deque<TerminalKey>& keys = typed_ahead_.empty() ? held_keys_ : typed_ahead_;
      const console::KeyCodes codes = PcCodesOf(keys.front());
      keys.pop_front();
      event = {console::InputKind::kKeyDown, codes.character, codes.scan};
      return true;
    }
    if (key) continue;
    if ((keyboard_gone_ || quit_asked_) && !quit_reported_) {
      quit_reported_ = true;
      event = {console::InputKind::kQuit, 0, 0};
      return true;
    }
    int timeout_ms = -1;
    if (deadline.kind == Kind::kNow) timeout_ms = 0;
    if (deadline.kind == Kind::kAt) timeout_ms = CeilMilliseconds(NanosecondsUntil(deadline.time));
    if (decoder_.Holding()) {
      const int rest = CeilMilliseconds(
          std::max<std::int64_t>(0, kEscapeWaitNs - (MonotonicNanoseconds() - last_byte_ns_)));
      timeout_ms = timeout_ms < 0 ? rest : std::min(timeout_ms, rest);
    }
    for (const auto& [waiting, until] :
         {std::pair{probing_, probe_deadline_ns_}, std::pair{sizes_asked_, sizes_deadline_ns_}}) {
      if (!waiting) continue;
      const int rest = CeilMilliseconds(std::max<std::int64_t>(0, until - MonotonicNanoseconds()));
      timeout_ms = timeout_ms < 0 ? rest : std::min(timeout_ms, rest);
    }
    if (ReadKeys(timeout_ms) || (quit_asked_ && !quit_reported_)) continue;
    if (probing_ && MonotonicNanoseconds() >= probe_deadline_ns_) continue;
    if (sizes_asked_ && MonotonicNanoseconds() >= sizes_deadline_ns_) continue;
    if (decoder_.Holding() && MonotonicNanoseconds() - last_byte_ns_ >= kEscapeWaitNs) continue;
    if (deadline.kind == Kind::kNow) return false;
    if (deadline.kind == Kind::kAt && NanosecondsUntil(deadline.time) == 0) return false;
    // Woken by a signal, such as a change of size, or by the pictures' thread: bring the
    // terminal up to date and wait on.
    if (restoration.resized || restoration.resumed || ShowsPictures()) Draw();
  }
}

std::string TerminalHost::Leaving(const console::Screen& screen) const {
  if (screen_fd_ < 0) return "";
  if (pictures_shown_) return pictures_->Leave();
  return plain_ ? lines_.Leave() : vt_.Leave(screen, size_);
}

void TerminalHost::GiveBack() {
  if (given_back_) return;
  given_back_ = true;
  // From here on a signal finds nothing left to give back.
  restoration.taken = 0;
  WriteAll(screen_fd_, Leaving(screen_ != nullptr ? *screen_ : *blank_));
  if (restoration.has_modes) tcsetattr(key_fd_, TCSADRAIN, &restoration.found);
  WriteAll(STDERR_FILENO, restoration.failure.data(), restoration.failure_length);
  RemoveHandlers();
  if (own_key_fd_) close(key_fd_);
  if (own_screen_fd_) close(screen_fd_);
}

void TerminalHost::Exit(int status) {
  // A frame being written is cut short: the leaving ends it.
  StopPictures();
  // Sizes asked for and not yet answered would reach the shell: their answer is waited for.
  while (sizes_asked_) {
    const std::int64_t rest = sizes_deadline_ns_ - MonotonicNanoseconds();
    if (!ReadKeys(CeilMilliseconds(std::max<std::int64_t>(0, rest))) && rest <= 0) {
      TakeAnswers();
      break;
    }
    while (decoder_.Next(false)) {
    }
    TakeAnswers();
  }
  if (!pictures_shown_) Draw();
  GiveBack();
  std::exit(status);
}

}  // namespace hosts
