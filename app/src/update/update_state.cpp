/*
 * Builds the updater's shared record at start-up and keeps estado.json in step with it. The paths,
 * key and version are copied in first, because rereading the stored offer depends on them; then
 * the saved progress and the last install's outcome are loaded. Later changes and saves take
 * progress_mutex themselves, so a caller must not already hold it.
 */
#include "update/update_state.h"

#include "base/log.h"
#include "feed/canonical_json.h"
#include "package/safe_files.h"
#include "base/app_info.h"
#include "sys/folders.h"
#include "update/feed.h"
#include "web/update_site.h"

namespace {

// The fallback covers a non-object or an absent key; a key present with null gives null, not the
// fallback.
Json member_or(const Json& object, const char* key, Json fallback) {
  if (!object.is_object()) return fallback;
  const auto it = object.find(key);
  return it != object.end() ? *it : fallback;
}

// The folders of the update work lie under the data folder's parent: no link is followed
// from there down.
fs::path guarded_top(const UpdateState& state) { return state.data_folder.parent_path(); }

void create_update_folder(const UpdateState& state) {
  if (link_on_the_way(guarded_top(state), state.update_folder())) return;
  create_folders(state.update_folder());
}

// estado.json as it was saved, the offer in it only when its signed feed still reads.
void load_saved_state(UpdateState& state) {
  const Result<Json> saved = load_json_file(state.update_folder() / "estado.json");
  // A missing or unreadable file counts as an empty object, so each field takes its default. Types
  // are not checked: a last_check of "ayer" is kept as that string.
  const Json stored = saved ? *saved.value : Json::object();
  UpdateProgress& p = state.progress;
  p.last_check = member_or(stored, "last_check", 0);
  p.dismissed = member_or(stored, "dismissed", nullptr);
  const Json signed_feed = member_or(stored, "signed_feed", nullptr);
  // The saved "latest" is ignored: the offer is rebuilt from the signed feed. A feed that gives no
  // offer is not kept either, so the next save writes null for both.
  if (std::optional<Json> offer = reread_offer(state, signed_feed)) {
    p.latest = std::move(*offer);
    p.signed_feed = signed_feed;
  }
}

// resultado.json of an install that ended with the previous run: logged once, then deleted.
void take_install_result(UpdateState& state) {
  const fs::path file = state.update_folder() / "resultado.json";
  const Result<Json> read = load_json_file(file);
  // An unreadable file is left in place and tried again at the next start.
  if (!read) return;
  remove_file(file);
  const Json& result = *read.value;
  const auto text = [&](const char* key) { return value_to_text(member_or(result, key, nullptr)); };
  // Only JSON true counts as success; a 1 is logged as a failure.
  if (member_or(result, "ok", nullptr) == Json(true)) {
    log_line("[ACTUALIZAR] Instalada la v" + text("version") + " (antes v" + text("from") + ")");
  } else {
    log_line("[ACTUALIZAR] La instalación falló y se regresó todo: " + text("error"));
  }
  state.result = result;
}

}  // namespace

std::shared_ptr<UpdateState> make_update_state(UpdateSetup setup) {
  auto state = std::make_shared<UpdateState>();
  state->data_folder = std::move(setup.data_folder);
  state->exe_dir = std::move(setup.exe_dir);
  state->current_version = std::move(setup.current_version);
  state->public_key_hex = std::move(setup.public_key_hex);
  state->on_exit = std::move(setup.on_exit);
  state->hooks = std::move(setup.hooks);
  state->dry_run = get_env("VANTRI_UPD_DRY_RUN") == "1";
  create_update_folder(*state);
  load_saved_state(*state);
  take_install_result(*state);
  return state;
}

std::shared_ptr<UpdateState> update_state_init(ExitCallback on_exit) {
  return make_update_state(program_update_setup(std::move(on_exit)));
}

void update_set_progress(UpdateState& state, std::string_view phase, std::optional<std::uint32_t> pct,
                         std::string_view msg) {
  std::lock_guard lock(state.progress_mutex);
  state.progress.phase = phase;
  state.progress.msg = msg;
  // Without a percentage the earlier one stays.
  if (pct) state.progress.pct = *pct;
}

void set_download_pct(UpdateState& state, std::uint32_t pct) {
  std::lock_guard lock(state.progress_mutex);
  state.progress.pct = pct;
}

void update_save_state(UpdateState& state) {
  std::lock_guard lock(state.progress_mutex);
  create_update_folder(state);
  const fs::path file = state.update_folder() / "estado.json";
  // Checked again with the file itself included, since a link could stand at estado.json inside a
  // plain folder.
  if (link_on_the_way(guarded_top(state), file)) return;
  Json saved = Json::object();
  saved["last_check"] = state.progress.last_check;
  saved["latest"] = state.progress.latest;
  saved["dismissed"] = state.progress.dismissed;
  saved["signed_feed"] = state.progress.signed_feed;
  write_file_no_follow(file, dump_json(saved));
}

FeedContext feed_context(const UpdateState& state) {
  return FeedContext{update_key(state.public_key_hex, state.exe_dir), state.current_version, std::string(APP_ID),
                     std::string(UPDATE_SUPPORT_PAGE)};
}

std::optional<Json> reread_offer(const UpdateState& state, const Json& signed_feed) {
  if (signed_feed.is_null()) return std::nullopt;
  FeedReading reading = read_feed_document(signed_feed, feed_context(state));
  // A reading that carries an error gives no offer, whatever else it holds.
  if (!reading.error.empty()) return std::nullopt;
  return std::move(reading.latest);
}
