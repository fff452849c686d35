/*
 * Decides whether to start an elevated copy, and reports the outcome without ending this process
 * itself.
 */
#include "main/elevation.h"

#include "base/log.h"

Args elevated_restart_args(const Args& args) {
  Args out;
  for (const std::string& a : args) {
    if (a != "--no-elevate") out.push_back(a);
  }
  // Added even if it was absent before, since the elevated copy receives these arguments and must
  // not ask again.
  out.push_back("--no-elevate");
  return out;
}

Elevation restart_elevated(const Args& args, const ElevationCalls& calls) {
  // The option is tested first, so with it is_admin is not called.
  if (has_option(args, "--no-elevate") || calls.is_admin()) return Elevation::NotAsked;
  if (calls.relaunch(elevated_restart_args(args))) return Elevation::Restarted;
  log_line(
      "Aviso: sin permisos de administrador. El técnico no podrá usar ventanas que corren como "
      "administrador.");
  return Elevation::Refused;
}
