/*
 * Builds the texts and the instance record that the normal start needs, and decides whether an
 * update check is due. The functions work only on their arguments and the program's name and
 * version, and keep no state, so they can be called in any order.
 */
#include "main/start_steps.h"

#include "base/app_info.h"
#include "sys/text.h"

std::string fill_index_page(std::string_view page, std::string_view token,
                            std::string_view version) {
  // The token goes in first. A version text containing "__TOKEN__" is therefore left as it is.
  return replace_all(replace_all(std::string(page), "__TOKEN__", token), "__VERSION__", version);
}

Json instance_file(std::uint16_t port, std::uint32_t pid, std::string_view version) {
  return Json{{"port", port}, {"pid", pid}, {"version", std::string(version)}};
}

std::string startup_log_text(const StartupFacts& facts) {
  const std::string dot = " \u00B7 ";
  std::string text = std::string(APP_NAME) + " v" + std::string(APP_VERSION) + " en marcha";
  text += dot + facts.url;
  text += dot + "ID " + facts.id;
  text += dot + "servidor " + facts.server;
  text += dot + "admin " + (facts.admin ? "true" : "false");
  // The data folder is named only for a portable copy.
  text += dot + (facts.portable ? "PORTÁTIL (datos en " + facts.data_folder + ")" : "instalado");
  return text;
}

std::string tray_tooltip(std::string_view formatted_id) {
  return std::string(APP_NAME) + " v" + std::string(APP_VERSION) + " \u00B7 ID " +
         std::string(formatted_id);
}

bool update_check_due(const Json& last_check, double now, std::string_view auto_setting) {
  // Anything but a number counts as 0, the start of 1970, which makes a check overdue.
  const double last = last_check.is_number() ? last_check.get<double>() : 0.0;
  // Exactly 86400 seconds is not yet due. A last check later than now gives a negative difference,
  // so it isn't due either.
  return now - last > UPDATE_CHECK_INTERVAL_SECS && auto_setting != "no";
}
