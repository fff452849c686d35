/*
 * Stores and reads back the one JSON document that remembers a monitor's starting mode. Reading is
 * split in two: the document counts as present once its monitor name is text, and its mode is
 * checked separately, so a caller can still act on the name when the mode is unusable.
 */
#include "display/resolution_file.h"

#include <limits>

#include "base/json_numbers.h"
#include "base/log.h"
#include "sys/clock.h"
#include "sys/folders.h"

fs::path resolution_file_path() { return data_dir() / "resolucion.json"; }

std::optional<Json> read_resolution_file() {
  Result<Json> loaded = load_json_file(resolution_file_path());
  if (!loaded) return std::nullopt;
  Json& document = *loaded.value;
  if (!document.is_object() || !document.contains("monitor") || !document["monitor"].is_string()) {
    return std::nullopt;
  }
  // Moved because the reference names a value inside the local result, which would otherwise be
  // copied.
  return std::move(document);
}

namespace {

std::optional<std::uint32_t> member_u32(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end()) return std::nullopt;
  const auto v = non_negative_whole(*it);
  // Larger values are refused, not truncated: 4294967296 would otherwise become 0.
  if (!v || *v > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return static_cast<std::uint32_t>(*v);
}

}  // namespace

std::optional<DisplayMode> saved_starting_mode(const Json& document) {
  if (!document.is_object()) return std::nullopt;
  const auto orig = document.find("orig");
  if (orig == document.end() || !orig->is_object()) return std::nullopt;
  const auto w = member_u32(*orig, "w"), h = member_u32(*orig, "h");
  if (!w || !h) return std::nullopt;
  // A bad rate does not discard the size: 59.94 is not whole, so it reads as 60.
  return DisplayMode{*w, *h, member_u32(*orig, "hz").value_or(60)};
}

IoStatus write_resolution_file(const std::string& monitor, const DisplayMode& starting) {
  Json document = Json::object();
  document["monitor"] = monitor;
  document["orig"] = display_mode_json(starting);
  document["fecha"] = local_time_text();
  return write_json_pretty(resolution_file_path(), document);
}
