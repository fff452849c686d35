/*
 * Builds the status reply by asking each part of the program for its present value. The identity
 * and the settings are loaded once and serve several keys; the others are fetched as their key is
 * set, so the reply is not one snapshot: a session may end between two of them.
 */
#include <windows.h>
#include <shlobj.h>

#include "api/status.h"
#include "base/app_info.h"
#include "base/identity.h"
#include "base/recent.h"
#include "base/settings.h"
#include "session/session_history.h"
#include "session/session_registry.h"
#include "sys/autostart.h"
#include "update/update_status.h"

Json status_json() {
  const Identity identity = load_or_create_identity();
  const Settings settings = settings_load();  // makes the settings file when it is missing

  Json reply = Json::object();
  reply["app"] = APP_ID;
  reply["version"] = APP_VERSION;
  reply["id"] = identity.id;
  reply["id_bonito"] = format_id(identity.id);
  reply["nombre"] = display_name();
  reply["servidor"] = server_url();
  // IsUserAnAdmin gives a BOOL, an integer type; the comparison makes the JSON value true or
  // false.
  reply["admin"] = IsUserAnAdmin() != FALSE;
  reply["portatil"] = PORTABLE.load();
  reply["monitores"] = monitors_json();
  reply["idioma"] = settings_get(settings, "general", "idioma");
  reply["disponible"] = is_available(settings_get(settings, "recibir", "disponible"));
  reply["sesion"] = session_summary();
  reply["llamada"] = call_active();
  reply["recientes"] = recent_load();
  reply["sesiones"] = read_session_history();
  reply["inicio_windows"] = autostart_enabled();
  reply["actualizacion"] = get_update_status();
  return reply;
}
