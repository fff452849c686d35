// The updater's shared record: where an update stands (phase, message, percentage), what the
// last feed check found, which version the user chose to skip, and the outcome of an install
// that ended with the previous run. One instance, UPDATE_STATE, made at start-up; the page
// polls it through update_status (update_status.h).
#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/exit_callback.h"
#include "sys/file_io.h"
#include "sys/json.h"
#include "update/feed.h"

// Guarded by UpdateState::progress_mutex.
struct UpdateProgress {
  // "idle", "checking", "available", "uptodate", "error", "downloading", "verifying",
  // "waiting" or "installing".
  std::string phase = "idle";
  std::string msg;             // Spanish sentence for the page
  Json last_check = 0;         // seconds since 1970 of the last completed check
  Json latest = nullptr;       // the offer (LatestUpdate) of the last successful check
  Json dismissed = nullptr;    // the version the user chose to skip
  Json signed_feed = nullptr;  // {"manifest", "sig"} that `latest` was read from
  std::uint32_t pct = 0;
  bool waiting = false;  // an install was accepted and its thread still runs
};

// What the updater reaches outside itself: the program's own, or a test's.
struct UpdateHooks {
  // What runs and must end before an install (the session registry's busy_activities).
  std::function<std::vector<std::string>()> busy;
  // The running executable, the one an install replaces; empty when it cannot be found.
  std::function<fs::path()> running_exe;
  // Starts a program without waiting for it, from its own folder.
  std::function<IoStatus(const fs::path& program, const std::vector<std::string>& args)> start_program;
  std::function<void(std::chrono::milliseconds)> sleep;
  // Tests only: told when the install reaches a named step ("downloaded", "verified",
  // "unpacked").
  std::function<void(std::string_view step)> reached;
};

struct UpdateState {
  fs::path data_folder;  // the data folder at creation; the update folder lies in it
  fs::path exe_dir;      // the program's folder, for the fallback key files
  std::string current_version;
  std::string public_key_hex;  // UPDATE_PUBLIC_KEY_HEX
  ExitCallback on_exit;        // closes the app window; called after a successful install
  bool dry_run = false;        // VANTRI_UPD_DRY_RUN is "1": an install stops before replacing
  UpdateHooks hooks;

  // Lock order: progress_mutex, then result_mutex or the session registry's lock.
  std::mutex progress_mutex;
  UpdateProgress progress;
  std::mutex result_mutex;
  Json result = nullptr;  // resultado.json as found at start-up; null after "seen"

  fs::path update_folder() const { return data_folder / "actualizacion"; }
};

// Set once at start-up, after the local server runs; read by request threads.
inline std::atomic<std::shared_ptr<UpdateState>> UPDATE_STATE;

// Everything a state is made from.
struct UpdateSetup {
  fs::path data_folder;
  fs::path exe_dir;
  std::string current_version;
  std::string public_key_hex;
  ExitCallback on_exit;
  UpdateHooks hooks;
};

// The program's own: data_dir, EXE_DIR, APP_VERSION, the built-in key, the session registry,
// the running executable, real sleeps and process starts.
UpdateSetup program_update_setup(ExitCallback on_exit);

// Creates the update folder, reads estado.json (the stored offer is checked again against its
// signature, so a forged file offers nothing), reads, logs and deletes resultado.json, and
// reads VANTRI_UPD_DRY_RUN.
std::shared_ptr<UpdateState> make_update_state(UpdateSetup setup);

// make_update_state of program_update_setup: what start-up calls.
std::shared_ptr<UpdateState> update_state_init(ExitCallback on_exit);

// Under the progress mutex: phase and message, and the percentage when one is given.
void update_set_progress(UpdateState& state, std::string_view phase, std::optional<std::uint32_t> pct,
                         std::string_view msg);

// Under the progress mutex: the percentage only (the download's progress callback).
void set_download_pct(UpdateState& state, std::uint32_t pct);

// Writes estado.json: {"last_check", "latest", "dismissed", "signed_feed"}, compact, in one
// plain write. Every failure is ignored.
void update_save_state(UpdateState& state);

// What the feed is read with: the state's key (built-in, else a fallback file), its version,
// APP_ID and UPDATE_SUPPORT_PAGE.
FeedContext feed_context(const UpdateState& state);

// The offer read again from a stored {"manifest", "sig"} with the state's key: nothing when it
// is not validly signed by that key (or, without any key, when it does not read at all).
std::optional<Json> reread_offer(const UpdateState& state, const Json& signed_feed);
