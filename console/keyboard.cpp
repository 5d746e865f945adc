#include "console/keyboard.h"

#include <signal.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <string>

#include "console/pc_keys.h"
#include "console/state.h"

namespace console {

namespace detail {
ConsoleState state;
bool service_due = false;
int draws_since_service = 0;
}  // namespace detail

using detail::state;

namespace {

constexpr double kTicksPerSecond = 18.2;
// Between the prompt and the key wait, so that a key already held does not answer it.
constexpr std::uint32_t kPromptDelayTicks = 5;

constexpr std::uint32_t kRandomMultiplier = 16598013;
constexpr std::uint32_t kRandomIncrement = 12820163;
constexpr std::uint32_t kRandomMask = 0xFFFFFF;
constexpr float kRandomScale = 16777216.0f;  // 2^24

void DiscardQueuedKeys() {
  state.queue_first = 0;
  state.queue_length = 0;
}

void Enqueue(std::uint8_t character, std::uint8_t scan) {
  if (state.queue_length == kKeyQueueSize) return;
  state.queue[(state.queue_first + state.queue_length) % kKeyQueueSize] = {character, scan};
  ++state.queue_length;
}

bool Types(const InputEvent& event) {
  return !scan::TypesNothing(event.scan) && (event.character != 0 || event.scan != 0);
}

// Takes one event into the console's state. Returns true when a key went down.
bool Receive(const InputEvent& event) {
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
  }
  // Acted on at the next check between steps.
  detail::service_due = true;
  return true;
}

bool TicksReached(std::uint32_t now, std::uint32_t deadline) {
  return static_cast<std::int32_t>(now - deadline) >= 0;
}

// Waits for a key that `counts`, acting on nothing else; Ctrl+Break also ends the wait.
template <typename Counts>
void AwaitKey(Counts counts) {
  InputEvent event;
  for (;;) {
    if (!state.host->WaitForInput(event, Deadline::Never())) continue;
    if (event.kind == InputKind::kQuit) EndProgram();
    if (event.kind == InputKind::kCtrlBreak) {
      state.break_pending = true;
      detail::service_due = true;
      return;
    }
    if (event.kind == InputKind::kKeyDown && counts(event)) return;
  }
}

void HaltForPause() {
  state.pause_pending = false;
  state.host->Show(state.screen);
  AwaitKey([](const InputEvent& event) { return !scan::LeavesPauseOn(event.scan); });
}

bool BothStreamsAreTheConsole() {
  return !state.input_redirected && !state.output_redirected && state.abilities.text_screen;
}

[[noreturn]] void ErrorEnding() {
  if (BothStreamsAreTheConsole()) {
    detail::Print("\r\n");
    detail::Print(kReturnPrompt);
    state.host->Show(state.screen);
    const std::uint32_t until = state.host->Ticks() + kPromptDelayTicks;
    InputEvent event;
    while (!TicksReached(state.host->Ticks(), until)) {
      if (state.host->WaitForInput(event, Deadline::AtTick(until)) &&
          event.kind == InputKind::kQuit) {
        EndProgram();
      }
    }
    DiscardQueuedKeys();
    AwaitKey(Types);
    detail::Print("\r\n");
  }
  EndProgram();
}

[[noreturn]] void BreakEnding() {
  DiscardQueuedKeys();
  detail::Print(kBreakMessage);
  state.break_pending = false;
  ErrorEnding();
}

}  // namespace

void detail::ServiceHost() {
  service_due = false;
  draws_since_service = 0;
  state.input_may_have_more = true;
  state.host->Show(state.screen);
  InputEvent event;
  while (state.host->WaitForInput(event, Deadline::Now())) Receive(event);
  while (state.quit_pending || state.break_pending || state.pause_pending) {
    if (state.quit_pending) EndProgram();
    if (state.break_pending) BreakEnding();
    HaltForPause();
  }
}

void StartConsole(Host& host, StandardStreams streams) {
  state.host = &host;
  state.abilities = host.Abilities();
  state.input_redirected = streams.input_redirected;
  state.output_redirected = streams.output_redirected;
  state.input.emplace(streams.input_fd);
  state.input_may_have_more = true;
  state.output_fd = streams.output_fd;
  // A reader that went away (a closed pipe or socket) must not end the run.
  signal(SIGPIPE, SIG_IGN);
  detail::ResetScreen();
  state.observer = nullptr;
  DiscardQueuedKeys();
  state.break_pending = state.pause_pending = state.quit_pending = false;
  state.random_state = kInitialRandomState;
  detail::service_due = false;
  detail::draws_since_service = 0;
}

StandardStreams StandardStreams::OfProcess() {
  StandardStreams streams;
  streams.input_redirected = IsRedirected(streams.input_fd);
  streams.output_redirected = IsRedirected(streams.output_fd);
  return streams;
}

void QueueKey(std::uint8_t character, std::uint8_t scan) { Enqueue(character, scan); }

std::string PollKey() {
  if (state.input_redirected) {
    if (!state.input_may_have_more) return {};
    const int byte = state.input->NextByte();
    if (byte == InputReader::kEnded) EndProgram();
    if (byte == InputReader::kNothingYet) {
      state.input_may_have_more = false;
      return {};
    }
    return std::string(1, static_cast<char>(byte));
  }
  if (state.queue_length == 0) return {};
  const detail::QueuedKey key = state.queue[state.queue_first];
  state.queue_first = (state.queue_first + 1) % kKeyQueueSize;
  --state.queue_length;
  if (key.character != 0) return std::string(1, static_cast<char>(key.character));
  return std::string{'\0', static_cast<char>(key.scan)};
}

void PauseSeconds(double seconds) {
  const auto ticks =
      static_cast<std::uint32_t>(std::lround(std::max(0.0, kTicksPerSecond * seconds)));
  const std::uint32_t until = state.host->Ticks() + ticks;
  // What was drawn so far stays in view while the pause waits.
  state.host->Show(state.screen);
  InputEvent event;
  while (!TicksReached(state.host->Ticks(), until)) {
    if (state.host->WaitForInput(event, Deadline::AtTick(until)) && Receive(event)) return;
  }
}

float SecondsSinceMidnight() {
  const TimeOfDay now = state.host->LocalTime();
  const int hundredths = ((now.hour * 60 + now.minute) * 60 + now.second) * 100 + now.hundredths;
  // Below 2^24, so exact as a float; the division then rounds once.
  return static_cast<float>(hundredths) / 100.0f;
}

void SeedRandom(double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const auto mixed = static_cast<std::uint32_t>(((bits >> 32) ^ (bits >> 48)) & 0xFFFF);
  state.random_state = (state.random_state & 0xFF) | (mixed << 8);
}

float NextRandom() {
  state.random_state = (state.random_state * kRandomMultiplier + kRandomIncrement) & kRandomMask;
  return static_cast<float>(state.random_state) / kRandomScale;
}

void EndProgram() {
  if (state.screen.mode == ScreenMode::kGraphics) {
    state.screen.mode = ScreenMode::kText;
    state.screen.text.fill(TextCell{});
    state.screen.cursor_row = 1;
    state.screen.cursor_column = 1;
  }
  state.screen.cursor_visible = true;
  state.host->Show(state.screen);
  state.host->Exit(0);
  std::abort();  // a host's Exit does not return
}

void FailWith(std::string_view message, std::string_view where) {
  detail::Print("\r\n");
  detail::Print(message);
  detail::Print(" in ");
  detail::Print(where);
  detail::Print("\r\n");
  ErrorEnding();
}

}  // namespace console
