// The seam between the console services and the real world.
//
// The console owns the screens, the key queue and all other state as plain memory. A host only
// shows that memory, reports input, keeps time, carries standard input and output, and ends the
// process. The window, the terminal, the plain streams and the test double each implement this
// one interface.
#pragma once

#include <cstdint>
#include <string_view>

namespace console {

struct Screen;

enum class InputKind : std::uint8_t {
  kKeyDown,      // a key went down, or repeats while held; modifiers and lock keys included
  kKeyUp,        // a key was released
  kCtrlBreak,    // Ctrl+Break: never queued, acted on between steps
  kPause,        // Pause: never queued, halts the run until the next key
  kQuit,         // the window was closed or the process was asked to end
  kHalveSpeed,   // the machine's speed halved (console/speed.h): never queued
  kDoubleSpeed,  // and doubled
  kKeepPicture,  // the user asks for a picture of the screen (Host::KeepPicture): never queued
};

// Keys are reported in PC terms: the character code (0 for keys without one) and the scan code.
// A key the PC lacks (the Super keys, say), or a combination that gives nothing on it, still goes
// down, as kUncodedKey: it ends the title's pause and types nothing.
struct InputEvent {
  InputKind kind = InputKind::kKeyDown;
  std::uint8_t character = 0;
  std::uint8_t scan = 0;
};

inline constexpr InputEvent kUncodedKey{InputKind::kKeyDown, 0, 0};

// How long WaitForInput may wait for an event to arrive.
struct Deadline {
  enum class Kind : std::uint8_t { kNow, kAt, kNever };
  Kind kind = Kind::kNow;
  std::uint64_t time = 0;  // for kAt, on the host's clock (Host::Now)

  static constexpr Deadline Now() { return {Kind::kNow, 0}; }
  static constexpr Deadline At(std::uint64_t time) { return {Kind::kAt, time}; }
  static constexpr Deadline Never() { return {Kind::kNever, 0}; }
};

struct TimeOfDay {
  int hour = 0;
  int minute = 0;
  int second = 0;
  int hundredths = 0;
};

// What a picture of the screen kept at the user's asking records besides its pixels.
struct PictureFacts {
  std::uint64_t figures = 0;  // drawn since the graphics screen came up, across batches
  bool clock_read = false;    // whether the run has read the time of day it is seeded from
  TimeOfDay clock;            // and what it read
};

// What a host can show. Without a text screen, text goes to standard output instead.
struct HostAbilities {
  bool text_screen = false;
  bool graphics_screen = false;
  // Nanoseconds between two refreshes of the display the screen is shown on, or 0 where no
  // frames are shown: the paced drawing need not wake more often than frames are shown.
  std::uint64_t refresh_period = 0;
};

// Whether standard input and output are redirected away from the console (to a file or a pipe).
struct StreamRedirection {
  bool input = false;
  bool output = false;
};

// What NextInputByte gives besides a byte.
inline constexpr int kNoInputYet = -1;  // an empty pipe: more may come
inline constexpr int kInputEnded = -2;

class Host {
 public:
  virtual ~Host() = default;

  virtual HostAbilities Abilities() const = 0;

  // The screen may have changed. Called often while drawing: a host shows it at its own refresh
  // rate and otherwise returns at once. A host also shows the screen as it last received it while
  // it waits in WaitForInput (at its refresh rate: the paced drawing waits often and briefly), and
  // before Exit.
  virtual void Show(const Screen& screen) = 0;

  // Takes the oldest input event that has arrived. Waits, without using the processor, until one
  // arrives or until the clock reaches the deadline's time; false when there was none.
  virtual bool WaitForInput(InputEvent& event, Deadline deadline) = 0;

  // A monotonic clock in nanoseconds since some fixed start. The console counts the system
  // timer's ticks (console/timer.h) and paces the drawing by it.
  virtual std::uint64_t Now() = 0;

  virtual TimeOfDay LocalTime() = 0;

  virtual StreamRedirection Redirection() const = 0;

  // Writes `text` to standard output; when the reader has gone away, the run goes on regardless.
  virtual void WriteOutput(std::string_view text) = 0;

  // The next byte of standard input (0 to 255) without waiting for one, kNoInputYet while none
  // has arrived, or kInputEnded at its end.
  virtual int NextInputByte() = 0;

  // Keeps a picture of `screen` at the user's asking (InputKind::kKeepPicture), taken between two
  // figures; a host that has nowhere to keep one does nothing. Must not keep the drawing waiting.
  virtual void KeepPicture(const Screen& screen, const PictureFacts& facts) {
    static_cast<void>(screen), static_cast<void>(facts);
  }

  // Gives the display and the keyboard back as they were and ends the process with `status`.
  [[noreturn]] virtual void Exit(int status) = 0;
};

}  // namespace console
