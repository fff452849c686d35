// The capture window and the mailbox between the app page and the capture page.
#include <algorithm>

#include "api/handlers.h"
#include "capture/capture_window.h"
#include "capture/mailbox.h"
#include "http/server_state.h"
#include "sys/json_fields.h"

namespace {

// The screens a capture window can be asked for.
constexpr std::uint64_t FIRST_SCREEN = 1;
constexpr std::uint64_t LAST_SCREEN = 16;

}  // namespace

unsigned capture_screen(const Json& body) {
  return static_cast<unsigned>(
      std::clamp(count_field(body, "pantalla", FIRST_SCREEN), FIRST_SCREEN, LAST_SCREEN));
}

Json api_capture(const RouteCall& call) {
  if (flag_field(call.body, "off")) {
    stop_capture();
    return Json{{"ok", true}};
  }
  return start_capture(capture_screen(call.body), call.state.port, call.state.token);
}

Json api_mailbox_post(const RouteCall& call) {
  return mailbox_post(text_field(call.body, "a"), value_field(call.body, "m"));
}

Json api_mailbox_read(const RouteCall& call) { return mailbox_read(text_field(call.body, "de")); }
