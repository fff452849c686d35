/*
 * Builds the status the page polls as one snapshot under progress_mutex, which a caller must not
 * already hold. Whether the offer is newer is worked out again on each call, and the phase, the
 * offer shown and can_install follow from it.
 */
#include "update/update_status.h"

#include <chrono>

#include "base/settings.h"
#include "base/app_info.h"  // PORTABLE
#include "update/update_values.h"
#include "web/update_site.h"

Json update_status(UpdateState& state) {
  std::lock_guard lock(state.progress_mutex);
  const UpdateProgress& p = state.progress;
  const bool newer = offer_is_newer(p.latest, state.current_version);
  const fs::path exe = state.hooks.running_exe ? state.hooks.running_exe() : fs::path();

  Json status = Json::object();
  status["current"] = state.current_version;
  // An offer equal to the running version, such as one saved before an update, reads as
  // "uptodate"; the stored phase is not changed.
  status["phase"] = p.phase == "available" && !newer ? "uptodate" : p.phase;
  status["pct"] = p.pct;
  status["msg"] = p.msg;
  status["auto"] = settings_get(settings_load(), "general", "buscar_actualizaciones") != "no";
  status["last_check"] = p.last_check;
  status["available"] = newer;
  status["latest"] = newer ? p.latest : Json(nullptr);
  status["dismissed"] = p.dismissed;
  status["can_install"] = newer && is_truthy(p.latest.value("signed", Json(nullptr))) && !exe.empty() &&
                          is_plain_file(exe);
  status["portable"] = PORTABLE.load();
  status["busy"] = state.hooks.busy ? state.hooks.busy() : std::vector<std::string>{};
  status["waiting"] = p.waiting;
  {
    // Taken inside progress_mutex, the order other code must keep to avoid a deadlock.
    std::lock_guard result_lock(state.result_mutex);
    status["result"] = state.result;
  }
  status["page"] = UPDATE_SUPPORT_PAGE;
  return status;
}
