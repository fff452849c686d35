/*
 * Two questions are answered here: what kind of JSON value this is, and whether the version in it
 * beats the running one. offer_is_newer filters out bad shapes, then hands the version to
 * version_is_newer.
 */
#include "update/update_values.h"

#include "feed/canonical_json.h"
#include "feed/version.h"

bool is_truthy(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return false;
    case Json::value_t::boolean: return value.get<bool>();
    case Json::value_t::number_integer: return value.get<std::int64_t>() != 0;
    case Json::value_t::number_unsigned: return value.get<std::uint64_t>() != 0;
    // Negative zero compares equal to 0.0, so it is false too.
    case Json::value_t::number_float: return value.get<double>() != 0.0;
    case Json::value_t::string: return !value.get_ref<const std::string&>().empty();
    case Json::value_t::array:
    case Json::value_t::object: return !value.empty();
    default: return false;
  }
}

std::string json_type_name(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return "NoneType";
    case Json::value_t::boolean: return "bool";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "int";
    case Json::value_t::number_float: return "float";
    case Json::value_t::string: return "str";
    case Json::value_t::array: return "list";
    case Json::value_t::object: return "dict";
    default: return "NoneType";
  }
}

Json merge_json_objects(Json target, const Json& extra) {
  // The target came by value, so the caller's own object stays as it was.
  if (!target.is_object() || !extra.is_object()) return target;
  for (auto it = extra.begin(); it != extra.end(); ++it) target[it.key()] = it.value();
  return target;
}

bool version_is_newer(const Json& version, std::string_view current) {
  // Strictly less: an equal version is not newer, so 0.4.3 is not offered to 0.4.3.
  return parse_version(current) < parse_version(value_to_text(version));
}

bool offer_is_newer(const Json& latest, std::string_view current) {
  if (!latest.is_object() || latest.empty()) return false;
  const auto it = latest.find("version");
  // An offer without a version is compared as null, which does not beat 0.4.3.
  return version_is_newer(it != latest.end() ? *it : Json(nullptr), current);
}
