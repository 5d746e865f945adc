#include "console/start.h"

#include "console/drawing_internal.h"
#include "console/generator.h"
#include "console/keyboard_internal.h"
#include "console/screen_internal.h"
#include "console/speed_internal.h"
#include "console/start_internal.h"

namespace console {

namespace detail {
Session session;
}  // namespace detail

using detail::session;

void StartConsole(Host& host) {
  session = {};
  session.host = &host;
  session.abilities = host.Abilities();
  session.redirection = host.Redirection();
  detail::ResetScreen();
  detail::ResetDrawing();
  detail::ResetKeyboard();
  detail::ResetSpeed();
  SetGeneratorState(kInitialRandomState);
}

}  // namespace console
