/*
 * Turns the logon task on and off by running schtasks and PowerShell, and reports the outcome as
 * JSON. The exit code decides success; the output serves just for the failure messages. After a
 * change, autostart_set asks the system again instead of assuming the result.
 */
#include "autostart.h"

#include <string>

#include "app_name.h"
#include "autostart_script.h"
#include "command.h"
#include "folders.h"

AutostartResult autostart_status() {
  const CommandOutput r = run_schtasks({"/Query", "/TN", std::string(APP_NAME)});
  AutostartResult out = Json::object();
  out["supported"] = true;
  // A query that fails for any reason reads as not enabled.
  out["enabled"] = r.code == 0;
  out["msg"] = "";
  return out;
}

bool autostart_enabled() { return autostart_status()["enabled"] == true; }

AutostartResult autostart_remove() {
  const CommandOutput r = run_schtasks({"/Delete", "/TN", std::string(APP_NAME), "/F"});
  // The second query runs only when the deletion failed.
  AutostartResult out = Json::object();
  // A failure with no task left means there was none to remove: that is the wanted state.
  if (r.code != 0 && autostart_status()["enabled"] == true) {
    out["ok"] = false;
    out["msg"] = autostart_remove_failed_message(r.output);
    return out;
  }
  out["ok"] = true;
  out["msg"] = autostart_off_message(APP_NAME);
  return out;
}

AutostartResult autostart_register(const fs::path& exe, const fs::path& folder) {
  const std::string script = autostart_script(path_to_utf8(exe), path_to_utf8(folder), APP_NAME);
  const CommandOutput r = run_powershell("-Command", script);
  AutostartResult out = Json::object();
  out["ok"] = r.code == 0;
  out["msg"] = r.code == 0 ? autostart_on_message(APP_NAME) : autostart_refused_message(APP_NAME, r.output);
  return out;
}

AutostartResult autostart_set(bool on) {
  // The change must come before the query below, or `enabled` would show the old state.
  AutostartResult out = on ? autostart_register(exe_path(), exe_dir()) : autostart_remove();
  const AutostartResult status = autostart_status();
  out["enabled"] = status.contains("enabled") ? status["enabled"] : Json();
  return out;
}
