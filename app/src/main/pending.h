// Calls the program makes into parts that are not built yet: the updater's state, the PC-sound
// stream and the capture window. Each is defined in pending.cpp as a temporary stand-in and moves
// to its own file when its part is built.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "http/request.h"
#include "main/exit.h"  // ExitCallback
#include "sys/file_io.h"
#include "sys/json.h"

// ---- Updater state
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

// ---- PC-sound stream
struct PcAudioStart {
  std::uint32_t rate = 0;              // the device's sample rate, on success
  std::unique_ptr<ByteSource> stream;  // 16-bit stereo PCM until the capture ends
  std::string error;                   // set on failure
};
PcAudioStart start_pc_audio();

// ---- Capture window
// Closes the off-screen capture window and clears the mailbox.
void stop_capture();
