// The two start-up steps that may hand the start to another process: the single-instance check
// and the restart through UAC.
#include <windows.h>
#include <shlobj.h>

#include "app_window/open_app_window.h"
#include "base/app_info.h"
#include "main/elevation.h"
#include "main/local_http_get.h"
#include "main/single_instance.h"
#include "sys/folders.h"
#include "sys/json_file.h"
#include "sys/shell.h"

void check_single_instance(const Args& args) {
  const RunningCopyCalls calls{
      local_http_get,
      [](const std::string& text) { message_box(text, std::string(APP_NAME)); },
      [](const std::string& url) {
        APP_URL.set(url);
        open_app_window();
      },
  };
  if (hand_over_to_running_copy(args, read_json_file(data_dir() / "instancia.json"), calls)) {
    end_process(0);
  }
}

void restart_elevated_if_needed(const Args& args) {
  const ElevationCalls calls{[] { return IsUserAnAdmin() != FALSE; }, relaunch_elevated};
  if (restart_elevated(args, calls) == Elevation::Restarted) end_process(0);
}
