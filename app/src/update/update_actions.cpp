/*
 * Carries out update requests given as JSON and answers with the status of the shared UpdateState.
 * A request goes from post_update_action, which loads UPDATE_STATE, to update_action, and an
 * install goes on to install(). Checks and installs run on detached threads that share ownership
 * of the state, so the caller does not wait for them to end. progress_mutex guards the progress
 * and result_mutex the stored result, and both are released before update_status is called.
 */
#include <chrono>
#include <thread>

#include "base/settings.h"
#include "sys/detached.h"
#include "sys/json_fields.h"
#include "update/update_check.h"
#include "update/update_install.h"
#include "update/update_status.h"
#include "update/update_values.h"
#include "web/update_site.h"

namespace {

using namespace std::chrono_literals;

void sleep_for(UpdateState& state, std::chrono::milliseconds pause) {
  if (state.hooks.sleep) {
    state.hooks.sleep(pause);
  } else {
    std::this_thread::sleep_for(pause);
  }
}

// "vantrisupport.com/support": the support page without its scheme and its final slash.
std::string support_page_short() {
  std::string_view page = UPDATE_SUPPORT_PAGE;
  page.remove_prefix(std::string_view("https://").size());
  if (page.ends_with('/')) page.remove_suffix(1);
  return std::string(page);
}

std::string joined(const std::vector<std::string>& texts, std::string_view separator) {
  std::string out;
  for (const std::string& t : texts) {
    if (!out.empty()) out += separator;
    out += t;
  }
  return out;
}

Json install(const std::shared_ptr<UpdateState>& state) {
  const Json status = update_status(*state);
  // Only the JSON value true passes; a number or null does not.
  if (status["can_install"] != Json(true)) {
    return merge_json_objects(status, {{"ok", false},
                                       {"msg", "Esta versión no se puede instalar desde la app: descárgala de " +
                                                   support_page_short() + "."}});
  }
  const std::vector<std::string> busy = state->hooks.busy ? state->hooks.busy() : std::vector<std::string>{};
  if (!busy.empty()) {
    return merge_json_objects(status, {{"ok", false}, {"busy", true},
                                       {"msg", "Primero termina " + joined(busy, " y ") +
                                                   " (una actualización la cortaría)."}});
  }
  {
    // The test and the claim below share one lock, so of two requests at the same moment only one
    // starts an install. The other gets the running progress with ok true.
    std::lock_guard lock(state->progress_mutex);
    UpdateProgress& p = state->progress;
    if (p.phase == "downloading" || p.phase == "verifying" || p.phase == "installing" || p.waiting) {
      Json running = Json::object();
      running["phase"] = p.phase;
      running["pct"] = p.pct;
      running["msg"] = p.msg;
      running["waiting"] = p.waiting;
      running["ok"] = true;
      return running;
    }
    // Claimed before the thread starts; set afterwards, these values could overwrite progress the
    // thread had already recorded.
    p.waiting = true;
    p.phase = "downloading";
    p.pct = 0;
    p.msg = "Descargando…";
  }
  if (!start_detached(update_install, state)) {
    // No thread will ever end this install: the state must not stay taken.
    std::lock_guard lock(state->progress_mutex);
    state->progress.waiting = false;
    state->progress.phase = "error";
    state->progress.msg = "No se pudo actualizar: no se pudo iniciar la instalación";
  }
  return merge_json_objects(update_status(*state), {{"ok", true}});
}

}  // namespace

Json update_action(const std::shared_ptr<UpdateState>& state, const Json& request) {
  const std::string action = text_field(request, "action");
  if (action == "check") {
    start_detached(update_check_thread, state);
    // Gives the new thread a moment to make progress before the status is read below; it does not
    // wait for the check to finish.
    sleep_for(*state, 150ms);
  } else if (action == "dismiss") {
    {
      std::lock_guard lock(state->progress_mutex);
      const Json& latest = state->progress.latest;
      // Without an offer, or with one that has no version, null is stored. latest refers into the
      // shared progress, so it is read under the lock.
      state->progress.dismissed = latest.is_object() ? latest.value("version", Json(nullptr)) : Json(nullptr);
    }
    update_save_state(*state);
  } else if (action == "auto") {
    settings_set("general", "buscar_actualizaciones", is_truthy(value_field(request, "on")) ? "si" : "no");
  } else if (action == "seen") {
    std::lock_guard lock(state->result_mutex);
    state->result = nullptr;
  } else if (action == "install") {
    return install(state);
  }
  return update_status(*state);
}

Json get_update_status() {
  const std::shared_ptr<UpdateState> state = UPDATE_STATE.load();
  return state ? update_status(*state) : Json(nullptr);
}

Json post_update_action(const Json& request) {
  const std::shared_ptr<UpdateState> state = UPDATE_STATE.load();
  // Before a state exists the answer is only ok false, with no status members.
  return state ? update_action(state, request) : Json{{"ok", false}};
}

// Taking the pointer by value keeps the state alive until the check ends.
void update_check_thread(std::shared_ptr<UpdateState> state) { update_check(*state); }

void delayed_update_check_thread(std::shared_ptr<UpdateState> state) {
  sleep_for(*state, 8s);
  update_check(*state);
}

void old_exe_cleanup(fs::path old_exe) {
  // Windows does not delete an executable that is still running, so the removal is tried up to 20
  // times, half a second apart, about 10 seconds in all. It then gives up silently.
  for (int attempt = 0; attempt < 20; ++attempt) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(old_exe, error);
    // Stops when the file is gone and also when its status cannot be read.
    if (error || !fs::exists(status)) return;
    if (remove_file(old_exe).ok()) return;
    std::this_thread::sleep_for(500ms);
  }
}
