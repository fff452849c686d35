#include "api/handlers.h"
#include "api/status.h"
#include "app_window/open_app_window.h"
#include "clipboard/clipboard.h"
#include "display/resolution.h"
#include "input/inject.h"
#include "input/input_event.h"
#include "session/session_registry.h"
#include "sys/autostart.h"
#include "sys/detached.h"
#include "sys/json_fields.h"
#include "sys/unicode.h"

namespace {

// Longest text put on the clipboard, in characters.
constexpr std::size_t CLIPBOARD_TEXT_MAX = 1000000;

std::size_t monitor_index(const RouteCall& call) {
  return static_cast<std::size_t>(count_field(call.body, "mon", 0));
}

}  // namespace

Json api_status(const RouteCall&) { return status_json(); }

Json api_monitors(const RouteCall&) { return monitors_json(); }

Json api_show(const RouteCall&) {
  // The launch may wait for a browser for seconds; the page gets its answer at once. Without a
  // thread the window stays as it is.
  start_detached(open_app_window);
  return Json{{"ok", true}};
}

Json api_input(const RouteCall& call) {
  const InputBatch batch = read_input_batch(call.body);
  // The guard ran before; it is asked again under the input lock so that control withdrawn in
  // between (its held input already released) cannot be followed by this batch.
  const auto performed = inject_input_events_if([] { return has_control_permission(); }, batch.ev, batch.mon);
  if (!performed) return refused_without_control();
  return Json{{"ok", true}, {"n", *performed}};
}

Json api_resolution(const RouteCall& call) { return resolution_info(monitor_index(call)); }

Json api_resolution_set(const RouteCall& call) {
  const auto fit_w = resolution_param(call.body, "ajustar_w");
  const auto fit_h = resolution_param(call.body, "ajustar_h");
  std::optional<ModeSize> fit;
  if (fit_w && fit_h) fit = ModeSize{*fit_w, *fit_h};
  if (flag_field(call.body, "original")) {
    restore_resolution();  // nothing to restore is no failure
    return Json{{"ok", true}};
  }
  return set_resolution(monitor_index(call), resolution_param(call.body, "w"),
                        resolution_param(call.body, "h"), fit);
}

Json api_resolution_restore(const RouteCall&) { return Json{{"ok", restore_resolution()}}; }

Json api_clipboard_read(const RouteCall& call) {
  // "propio": the page copies from this PC's clipboard for its own use; anything else reads it
  // for the technician, which control permission must allow.
  if (!flag_field(call.body, "propio") && !has_control_permission()) {
    return refused_without_control();
  }
  return Json{{"ok", true}, {"texto", read_clipboard_text().value_or("")}};
}

Json api_clipboard_write(const RouteCall& call) {
  const std::string text = first_chars(text_field(call.body, "texto"), CLIPBOARD_TEXT_MAX);
  return Json{{"ok", write_clipboard_text(text)}};
}

Json api_start_with_windows(const RouteCall& call) {
  const Json result = autostart_set(flag_field(call.body, "on"));
  const auto ok = result.find("ok");
  const auto msg = result.find("msg");
  return Json{{"ok", ok != result.end() && ok->is_boolean() && ok->get<bool>()},
              {"msg", msg != result.end() ? *msg : Json(nullptr)},
              {"on", autostart_enabled()}};
}
