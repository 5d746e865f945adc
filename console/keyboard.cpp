#include "console/keyboard.h"

#include <array>
#include <string>

#include "console/endings.h"
#include "console/endings_internal.h"
#include "console/keyboard_internal.h"
#include "console/pc_keys.h"
#include "console/screen.h"
#include "console/speed.h"
#include "console/speed_internal.h"
#include "console/start.h"
#include "console/start_internal.h"

namespace console {

namespace detail {
bool service_due = false;
}  // namespace detail

using detail::session;

namespace {

struct QueuedKey {
  std::uint8_t character;
  std::uint8_t scan;
};

struct KeyboardState {
  std::array<QueuedKey, kKeyQueueSize> queue{};
  int queue_first = 0;
  int queue_length = 0;
  bool break_pending = false;
  bool pause_pending = false;
  bool halted = false;
  bool quit_pending = false;
  bool picture_asked = false;
  // An empty pipe is asked again only after the host has been looked at.
  bool input_may_have_more = true;
};

KeyboardState state;

void Enqueue(std::uint8_t character, std::uint8_t scan) {
  if (state.queue_length == kKeyQueueSize) return;
  state.queue[(state.queue_first + state.queue_length) % kKeyQueueSize] = {character, scan};
  ++state.queue_length;
}

void HaltForPause() {
  state.pause_pending = false;
  state.halted = true;
  session.host->Show(CurrentScreen());
  detail::AwaitKey([](const InputEvent& event) { return !scan::LeavesPauseOn(event.scan); });
  state.halted = false;
}

}  // namespace

bool Halted() { return state.halted; }

void detail::ResetKeyboard() {
  DiscardQueuedKeys();
  state.break_pending = state.pause_pending = state.quit_pending = state.halted = false;
  state.picture_asked = false;
  state.input_may_have_more = true;
  service_due = false;
}

void detail::DiscardQueuedKeys() {
  state.queue_first = 0;
  state.queue_length = 0;
}

bool detail::Receive(const InputEvent& event) {
  switch (event.kind) {
    case InputKind::kKeyDown:
      if (Types(event)) Enqueue(event.character, event.scan);
      return true;
    case InputKind::kKeyUp:
      return false;
    case InputKind::kCtrlBreak:
      state.break_pending = true;
      break;
    case InputKind::kPause:
      state.pause_pending = true;
      break;
    case InputKind::kQuit:
      state.quit_pending = true;
      break;
    case InputKind::kHalveSpeed:
      HalveSpeed();
      break;
    case InputKind::kDoubleSpeed:
      DoubleSpeed();
      break;
    case InputKind::kKeepPicture:
      state.picture_asked = true;
      service_due = true;
      return false;
  }
  // Acted on at the next check between steps.
  service_due = true;
  return true;
}

bool detail::Types(const InputEvent& event) {
  return !scan::TypesNothing(event.scan) && (event.character != 0 || event.scan != 0);
}

void detail::AwaitKey(bool (*counts)(const InputEvent& event)) {
  InputEvent event;
  for (;;) {
    if (!session.host->WaitForInput(event, Deadline::Never())) continue;
    if (event.kind == InputKind::kQuit) EndProgram();
    if (event.kind == InputKind::kCtrlBreak) {
      state.break_pending = true;
      service_due = true;
      return;
    }
    if (event.kind == InputKind::kHalveSpeed) HalveSpeed();
    if (event.kind == InputKind::kDoubleSpeed) DoubleSpeed();
    if (event.kind == InputKind::kKeepPicture) {
      state.picture_asked = true;
      KeepAskedPicture();
    }
    if (event.kind == InputKind::kKeyDown && counts(event)) return;
  }
}

bool detail::SleepUntil(std::uint64_t time) {
  InputEvent event;
  for (;;) {
    if (session.host->Now() >= time) return true;
    if (service_due) return false;
    if (session.host->WaitForInput(event, Deadline::At(time))) detail::Receive(event);
  }
}

void detail::KeepAskedPicture() {
  if (!state.picture_asked) return;
  state.picture_asked = false;
  PictureFacts facts;
  facts.figures = console::FiguresDrawn();
  facts.clock_read = session.clock_read;
  facts.clock = session.clock;
  session.host->KeepPicture(CurrentScreen(), facts);
}

void detail::ServiceHost() {
  service_due = false;
  state.input_may_have_more = true;
  session.host->Show(CurrentScreen());
  InputEvent event;
  while (session.host->WaitForInput(event, Deadline::Now())) detail::Receive(event);
  while (state.quit_pending || state.break_pending || state.pause_pending) {
    if (state.quit_pending) EndProgram();
    if (state.break_pending) {
      state.break_pending = false;
      BreakEnding();
    }
    HaltForPause();
  }
  PaceDrawing();
  // Between two figures: the picture is what the render tool draws for its count.
  KeepAskedPicture();
}

void QueueKey(std::uint8_t character, std::uint8_t scan) { Enqueue(character, scan); }

std::string PollKey() {
  if (session.redirection.input) {
    if (!state.input_may_have_more) return {};
    const int byte = session.host->NextInputByte();
    if (byte == kInputEnded) EndProgram();
    if (byte == kNoInputYet) {
      state.input_may_have_more = false;
      return {};
    }
    return std::string(1, static_cast<char>(byte));
  }
  if (state.queue_length == 0) return {};
  const QueuedKey key = state.queue[state.queue_first];
  state.queue_first = (state.queue_first + 1) % kKeyQueueSize;
  --state.queue_length;
  if (key.character != 0) return std::string(1, static_cast<char>(key.character));
  return std::string{'\0', static_cast<char>(key.scan)};
}

}  // namespace console
