/*
 * Keeps the recent peers as a JSON array that is read from disk, edited and written back on each
 * change. recent_list_with and recent_list_without do the editing on plain values, while
 * recent_add and recent_remove wrap them in a file lock, a load and a write.
 */
#include "base/recent.h"

#include "base/identity.h"
#include "base/log.h"
#include "sys/clock.h"
#include "sys/file_lock.h"
#include "sys/folders.h"
#include "sys/text.h"
#include "sys/unicode.h"

namespace {

bool has_id(const Json& entry, std::string_view id) {
  if (!entry.is_object()) return false;
  const auto it = entry.find("id");
  // The type check must come before get_ref, which throws on a value that is not a string. An "id"
  // stored as a number therefore never matches.
  return it != entry.end() && it->is_string() && it->get_ref<const std::string&>() == id;
}

}  // namespace

fs::path recent_path() { return data_dir() / "recientes.json"; }

std::string clean_peer_name(std::string_view name) {
  return without_control_chars(name, PEER_NAME_MAX);
}

Json recent_list_without(Json list, std::string_view id) {
  Json out = Json::array();
  for (Json& entry : list) {
    if (!has_id(entry, id)) out.push_back(std::move(entry));
  }
  return out;
}

Json recent_list_with(Json list, std::string_view id, std::string_view name, std::string_view fecha) {
  Json entry = Json::object();
  entry["id"] = id;
  entry["nombre"] = clean_peer_name(name);
  entry["fecha"] = fecha;
  Json out = Json::array({std::move(entry)});
  for (Json& old : recent_list_without(std::move(list), id)) {
    // The new entry already counts, so at most 11 older ones follow: with 12 stored and a new ID,
    // the last one falls off.
    if (out.size() == RECENT_MAX) break;
    out.push_back(std::move(old));
  }
  return out;
}

Json recent_load() {
  Result<Json> file = load_json_file(recent_path());
  if (!file || !file.value->is_array()) return Json::array();
  return std::move(*file.value);
}

Json recent_add(std::string_view id, std::string_view name) {
  // Over the whole read, change and write: two peers added at once must both stay.
  const auto lock = lock_file(recent_path());
  // Returning here leaves the file as it is, and does not create it when it is missing.
  if (!is_id_form(id)) return recent_load();
  Json list = recent_list_with(recent_load(), id, name, local_time_text());
  write_json_pretty(recent_path(), list);
  return list;
}

Json recent_remove(std::string_view id) {
  const auto lock = lock_file(recent_path());
  Json list = recent_list_without(recent_load(), id);
  write_json_pretty(recent_path(), list);
  return list;
}
