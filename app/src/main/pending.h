// Calls the program makes into parts that are not built yet: single instance and elevation,
// display-mode restore, the app-window launcher, the tray, start with Windows, the orderly exit,
// the updater's state, the PC-sound stream and the control guard. Each is defined in
// pending.cpp as a temporary stand-in and moves to its own file when its part is built.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "http/request.h"
#include "main/options.h"
#include "sys/file_io.h"
#include "sys/json.h"

#ifdef _WIN32
#include <windows.h>
#endif

// A text behind its own mutex, written by one thread and read by others.
class GuardedText {
 public:
  void set(std::string text) {
    std::lock_guard lock(mutex_);
    text_ = std::move(text);
  }
  std::string get() const {
    std::lock_guard lock(mutex_);
    return text_;
  }

 private:
  mutable std::mutex mutex_;
  std::string text_;
};

// ---- Single instance and elevation
// Ends the process when another copy answers on the port of instancia.json.
void check_single_instance(const Args& args);
// Restarts through UAC with "--no-elevate" unless asked not to or already an administrator.
void restart_elevated_if_needed(const Args& args);

// ---- Display modes
// Puts back a display mode left changed; false when there was nothing to restore.
bool restore_resolution();

// ---- App window launcher
// The page address the app window opens, and the title prefix it is recognised by.
inline GuardedText APP_URL;
inline GuardedText APP_TITLE;
// Shows the app window, starting the browser when needed; blocks for up to 12 s.
void open_app_window();
#ifdef _WIN32
// The app window, visible or hidden; null when there is none.
HWND find_app_window();
#endif

// ---- Tray
struct TrayConfig {
  std::string name;
  std::string tooltip;
  fs::path icon_path;
  std::function<void()> on_show;
  std::function<void()> on_hide;
  std::function<bool()> is_window_visible;
  std::function<bool()> autostart_enabled;
  std::function<std::string(bool)> set_autostart;
  std::function<void()> on_quit;
};
void tray_start(TrayConfig config);
void tray_notify(const std::string& title, const std::string& text);

// ---- Start with Windows
// {"supported", "enabled", "msg"}
Json autostart_status();
// {"ok", "msg", "enabled"}
Json autostart_set(bool on);

// ---- Orderly exit
// Ends the program through the orderly exit; never returns.
using ExitCallback = std::function<void()>;
[[noreturn]] void exit_app_keep_window();
[[noreturn]] void exit_app_close_window();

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
  std::uint32_t rate = 0;               // the device's sample rate, on success
  std::unique_ptr<ByteSource> stream;   // 16-bit stereo PCM until the capture ends
  std::string error;                    // set on failure
};
PcAudioStart start_pc_audio();

// ---- Session registry
// True while a registered host session lets the technician control this PC.
bool has_control_permission();
