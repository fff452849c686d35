// The shell routes that call Windows: the shell, the app window, the tray, PowerShell and
// process start.
#include "api/handlers.h"
#include "app_window/open_app_window.h"
#include "shell/open_target.h"
#include "shell/page_notes.h"
#include "shell/shortcuts.h"
#include "shell/uninstaller.h"
#include "sys/command.h"
#include "sys/detached.h"
#include "sys/folders.h"
#include "sys/shell.h"
#include "tray/tray.h"

namespace {

// Takes its strings by reference, so whoever starts the thread has to keep copies alive until the
// tray call returns.
void show_tray_notice_thread(const std::string& title, const std::string& text) {
  tray_notify(title, text);
}

}  // namespace

Json api_open(const RouteCall& call) { return open_target(call.body, shell_open); }

Json api_notice(const RouteCall& call) {
  // Opening the window can wait many seconds for an earlier launch, so it runs on its own thread
  // and the answer goes out without it.
  start_detached(open_app_window);
  auto [title, text] = notice_title_and_text(call.body);
  // The lambda holds its own title and text, because this function may return before the thread
  // reads them.
  start_detached([title, text] { show_tray_notice_thread(title, text); });
  return Json{{"ok", true}};
}

Json api_shortcuts(const RouteCall&) { return create_shortcuts(exe_path(), run_powershell); }

Json api_uninstall(const RouteCall&) { return start_uninstaller(exe_path()); }
