#include "console/endings.h"

#include <cstdlib>

#include "console/endings_internal.h"
#include "console/keyboard_internal.h"
#include "console/screen_internal.h"
#include "console/start_internal.h"
#include "console/timer_internal.h"

namespace console {

using detail::session;

namespace {

// Between the prompt and the key wait, so that a key already held does not answer it.
constexpr std::uint32_t kPromptDelayTicks = 5;

bool BothStreamsAreTheConsole() {
  return !session.redirection.input && !session.redirection.output && session.abilities.text_screen;
}

[[noreturn]] void ErrorEnding() {
  if (BothStreamsAreTheConsole()) {
    detail::Print("\r\n");
    detail::Print(kReturnPrompt);
    session.host->Show(CurrentScreen());
    const std::uint64_t until = detail::TicksFromNow(kPromptDelayTicks);
    InputEvent event;
    while (session.host->Now() < until) {
      if (session.host->WaitForInput(event, Deadline::At(until)) &&
          event.kind == InputKind::kQuit) {
        EndProgram();
      }
    }
    detail::DiscardQueuedKeys();
    detail::AwaitKey(detail::Types);
    detail::Print("\r\n");
  }
  EndProgram();
}

}  // namespace

void detail::BreakEnding() {
  DiscardQueuedKeys();
  Print(kBreakMessage);
  ErrorEnding();
}

void detail::IllegalFunctionCall(std::string_view where) { FailWith(kIllegalFunctionCall, where); }

void EndProgram() {
  detail::ReturnToTextScreen();
  session.host->Show(CurrentScreen());
  session.host->Exit(0);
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
