/*
 * Logs the request, then starts the program in uninstall mode and answers whether it started.
 */
#include "shell/uninstaller.h"

#include "base/log.h"
#include "sys/command.h"

Json start_uninstaller(const fs::path& exe) {
  if (exe.empty()) return Json{{"ok", false}};
  log_line("[DESINSTALAR] Se abrió el desinstalador desde Ajustes");
  return Json{{"ok", start_program(exe, {"--uninstall"})}};
}
