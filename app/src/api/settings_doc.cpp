/*
 * Turns the stored settings into the page's JSON document and back. Both directions walk
 * SETTINGS_KEYS, so a section or key outside that list is neither shown nor saved, and a completed
 * save reads the settings again for its answer.
 */
#include "api/settings_doc.h"

#include <string>

#include "base/log.h"
#include "base/settings.h"

std::string setting_text(const Json& value) {
  if (value.is_boolean()) return value.get<bool>() ? "si" : "no";
  if (value.is_string()) return value.get<std::string>();
  return dump_json(value);
}

Json settings_json() {
  const Settings settings = settings_load();
  Json doc = Json::object();
  for (const SettingsKey& pair : SETTINGS_KEYS) {
    doc[pair.section][pair.key] = settings_get(settings, pair.section, pair.key);
  }
  return doc;
}

Json settings_update(const Json& request) {
  int saved = 0;
  for (const SettingsKey& pair : SETTINGS_KEYS) {
    if (!request.is_object()) break;
    const auto section = request.find(pair.section);
    if (section == request.end() || !section->is_object()) continue;
    const auto value = section->find(pair.key);
    if (value == section->end() || value->is_null()) continue;

    const std::string text = setting_text(*value);
    // Empty text is let through, so the address can be cleared. The early return also skips the
    // log line below.
    if (pair.key == "servidor" && !text.empty() && !valid_server_url(text)) {
      return Json{{"ok", false}, {"msg", "El servidor debe empezar con https://"}};
    }
    if (settings_set(pair.section, pair.key, text).ok()) ++saved;
  }
  log_line("[AJUSTES] " + std::to_string(saved) + " valores guardados");
  return Json{{"ok", true}, {"msg", "Ajustes guardados"}, {"ajustes", settings_json()}};
}
