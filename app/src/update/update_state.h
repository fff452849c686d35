// The updater's state as the rest of the program sees it.
#pragma once
#include <atomic>
#include <memory>
#include <mutex>

#include "base/exit_callback.h"
#include "sys/file_io.h"
#include "sys/json.h"

struct UpdateProgress {
  Json last_check = 0;  // seconds since 1970 of the last completed check
};

struct UpdateState {
  ExitCallback on_exit;
  std::mutex progress_mutex;
  UpdateProgress progress;
};

// Set once at start-up, after the local server runs; read by request threads.
inline std::atomic<std::shared_ptr<UpdateState>> UPDATE_STATE;
std::shared_ptr<UpdateState> update_state_init(ExitCallback on_exit);

// Deletes the executable an in-app update set aside (thread body).
void old_exe_cleanup(fs::path old_exe);

// Checks for an update after 8 s (thread body).
void delayed_update_check_thread(std::shared_ptr<UpdateState> state);
