// The updater as the program runs it: its folders, version and key, the session registry to
// wait on, the running executable, real pauses and process starts.
#include <thread>

#include "session/session_registry.h"
#include "base/app_info.h"
#include "base/build_settings.h"  // UPDATE_PUBLIC_KEY_HEX
#include "sys/folders.h"
#include "sys/process_control.h"
#include "update/update_state.h"

UpdateSetup program_update_setup(ExitCallback on_exit) {
  UpdateSetup setup;
  setup.data_folder = data_dir();
  setup.exe_dir = exe_dir();
  setup.current_version = std::string(APP_VERSION);
  setup.public_key_hex = std::string(UPDATE_PUBLIC_KEY_HEX);
  setup.on_exit = std::move(on_exit);
  setup.hooks.busy = [] { return busy_activities(); };
  setup.hooks.running_exe = exe_path;
  setup.hooks.start_program = [](const fs::path& program, const std::vector<std::string>& args) {
    return start_detached_program(program, args, program.parent_path());
  };
  setup.hooks.sleep = [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); };
  return setup;
}
