/*
 * Joins the JSON routes for this PC's identity, password, settings, sessions, calls and recent
 * peers to the modules that do the work. Handlers take what they need from the request body and
 * shape the module's result into the answer; nothing is kept here between calls. The control guard
 * and its refusal are here too, shared by the guarded routes and the clipboard read.
 */
#include "api/handlers.h"
#include "api/settings_doc.h"
#include "base/identity.h"
#include "base/log.h"
#include "base/password.h"
#include "base/random.h"
#include "base/recent.h"
#include "base/settings.h"
#include "session/session_registry.h"
#include "sys/json_fields.h"

Json api_settings(const RouteCall&) { return settings_json(); }

Json api_settings_save(const RouteCall& call) { return settings_update(call.body); }

Json api_identity(const RouteCall&) {
  const Identity identity = load_or_create_identity();
  return Json{{"id", identity.id},       {"id_bonito", format_id(identity.id)},
              {"llave", identity.llave}, {"clave", get_password()},
              {"nombre", display_name()}, {"servidor", server_url()}};
}

Json api_new_id(const RouteCall&) {
  // Peers know this PC by its ID: it cannot change under a running support session. Calls
  // do not count.
  if (session_count() > 0) {
    return Json{{"ok", false}, {"msg", "Termina las sesiones antes de cambiar tu ID"}};
  }
  const Identity identity = new_id();
  return Json{{"ok", true},
              {"id", identity.id},
              {"id_bonito", format_id(identity.id)},
              {"llave", identity.llave},
              {"clave", get_password()}};
}

Json api_check_password(const RouteCall& call) {
  // A wrong password is still a normal answer, {"ok": false}; the log line notes the attempt
  // without the text that was tried.
  const bool ok = check_password(text_field(call.body, "clave"));
  if (!ok) log_line("[SESION] alguien intentó entrar con una contraseña equivocada");
  return Json{{"ok", ok}};
}

Json api_new_password(const RouteCall&) {
  return Json{{"ok", true}, {"clave", regenerate_password()}};
}

Json api_set_password(const RouteCall& call) {
  const Result<std::string> stored = set_password(text_field(call.body, "clave"));
  if (!stored) return Json{{"ok", false}, {"msg", stored.error}};
  // Gives back the text set_password returned, not the one in the request, so the answer follows
  // the module's result.
  return Json{{"ok", true}, {"clave", *stored.value}};
}

Json api_call_code(const RouteCall&) { return Json{{"codigo", new_call_code()}}; }

Json api_session(const RouteCall& call) { return session_update(call.body); }

Json api_call(const RouteCall& call) { return call_update(call.body); }

Json api_recent_add(const RouteCall& call) {
  return recent_add(text_field(call.body, "id"), text_field(call.body, "nombre"));
}

Json api_recent_remove(const RouteCall& call) {
  return recent_remove(text_field(call.body, "id"));
}

Json refused_without_control() {
  return Json{{"ok", false}, {"msg", "sin permiso de control"}};
}

std::optional<Json> control_guard() {
  // No value lets the guarded route go on; a value is the answer sent in its place.
  if (has_control_permission()) return std::nullopt;
  return refused_without_control();
}
