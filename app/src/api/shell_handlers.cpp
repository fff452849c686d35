// The shell routes that need no system call of their own.
#include <system_error>
#include <thread>

#include "api/handlers.h"
#include "base/log.h"
#include "http/server_state.h"
#include "shell/page_notes.h"

Json api_diag(const RouteCall& call) {
  log_line(diag_log_text(call.body));
  return Json{{"ok", true}};
}

Json api_salir(const RouteCall&) { return Json{{"ok", true}}; }

void exit_after_answer(const RouteCall& call) {
  const ExitCallback on_exit = call.state.on_exit;
  try {
    std::thread([on_exit] { on_exit(); }).detach();
  } catch (const std::system_error&) {
    on_exit();  // the answer is out already: this request's thread does the exit itself
  }
}
