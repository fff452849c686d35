// The shell routes that need no system call of their own.
#include "api/handlers.h"
#include "base/log.h"
#include "http/server_state.h"
#include "shell/page_notes.h"
#include "sys/detached.h"

Json api_diag(const RouteCall& call) {
  log_line(diag_log_text(call.body));
  return Json{{"ok", true}};
}

Json api_quit(const RouteCall&) { return Json{{"ok", true}}; }

void exit_after_answer(const RouteCall& call) {
  const ExitCallback on_exit = call.state.on_exit;
  // Without a thread the answer is out already: this request's thread does the exit itself.
  if (!start_detached(on_exit)) on_exit();
}
