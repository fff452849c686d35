/*
 * Reads single members of a JSON document, checking the type before each conversion so that a
 * mismatch gives a default instead of an exception. The readers share one lookup, whose null
 * pointer stands both for an absent key and for a document that is not an object.
 */
#include "json_fields.h"

namespace {

const Json* member(const Json& doc, std::string_view key) {
  if (!doc.is_object()) return nullptr;
  const auto it = doc.find(key);
  return it == doc.end() ? nullptr : &*it;
}

}  // namespace

std::string text_field(const Json& doc, std::string_view key, std::string_view fallback) {
  const Json* m = member(doc, key);
  if (m && m->is_string()) return m->get<std::string>();
  return std::string(fallback);
}

bool flag_field(const Json& doc, std::string_view key) {
  const Json* m = member(doc, key);
  return m && m->is_boolean() && m->get<bool>();
}

std::uint64_t count_field(const Json& doc, std::string_view key, std::uint64_t fallback) {
  const Json* m = member(doc, key);
  if (!m) return fallback;
  if (m->is_number_unsigned()) return m->get<std::uint64_t>();
  // The parser stores 7 as unsigned, but a Json built from a signed int stays signed; this branch
  // accepts it when it is not negative.
  if (m->is_number_integer() && m->get<std::int64_t>() >= 0) {
    return static_cast<std::uint64_t>(m->get<std::int64_t>());
  }
  return fallback;
}

Json value_field(const Json& doc, std::string_view key) {
  const Json* m = member(doc, key);
  return m ? *m : Json(nullptr);
}
