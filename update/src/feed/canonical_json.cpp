/*
 * Turns JSON values into text. canonical_json walks a value recursively through write, which
 * appends every piece to one output string, with strings and object keys going through json_escape
 * and doubles through format_float. value_to_text is the separate, looser form: it handles scalars
 * itself and passes containers to dump_json, so the member sorting done here does not apply to it.
 */
#include "feed/canonical_json.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Keys compare by their bytes as unsigned values; a prefix sorts first.
bool key_less(const std::string* a, const std::string* b) {
  // Only the common length is compared, so "a" and "ab" tie on one byte and the sizes decide.
  // Comparing unsigned bytes puts "é" (first byte C3) after "z" (7A).
  const std::size_t n = std::min(a->size(), b->size());
  const int c = std::memcmp(a->data(), b->data(), n);
  return c != 0 ? c < 0 : a->size() < b->size();
}

void write(const Json& v, std::string& out) {
  switch (v.type()) {
    case Json::value_t::null: out += "null"; return;
    case Json::value_t::boolean: out += v.get<bool>() ? "true" : "false"; return;
    case Json::value_t::number_integer: out += std::to_string(v.get<std::int64_t>()); return;
    // Unsigned values need their own case: 18446744073709551615 does not fit std::int64_t.
    case Json::value_t::number_unsigned: out += std::to_string(v.get<std::uint64_t>()); return;
    case Json::value_t::number_float: out += format_float(v.get<double>()); return;
    case Json::value_t::string: json_escape(v.get_ref<const std::string&>(), out); return;
    case Json::value_t::array: {
      out += '[';
      bool first = true;
      for (const Json& element : v) {
        if (!first) out += ',';
        first = false;
        write(element, out);
      }
      out += ']';
      return;
    }
    case Json::value_t::object: {
      // Pointers are sorted so that no key or value is copied. They refer into v, which must stay
      // unchanged until the loop below has finished.
      std::vector<std::pair<const std::string*, const Json*>> members;
      members.reserve(v.size());
      for (auto it = v.begin(); it != v.end(); ++it) members.emplace_back(&it.key(), &it.value());
      std::sort(members.begin(), members.end(),
                [](const auto& a, const auto& b) { return key_less(a.first, b.first); });
      out += '{';
      bool first = true;
      for (const auto& [key, value] : members) {
        if (!first) out += ',';
        first = false;
        json_escape(*key, out);
        out += ':';
        write(*value, out);
      }
      out += '}';
      return;
    }
    default:
      // Binary values and discarded parses never come from the JSON reader.
      out += "null";
      return;
  }
}

}  // namespace

std::string canonical_json(const Json& value) {
  std::string out;
  write(value, out);
  return out;
}

void json_escape(std::string_view text, std::string& out) {
  static const char HEX[] = "0123456789abcdef";
  out += '"';
  for (const char ch : text) {
    // Where char is signed, a byte from 0x80 up would be negative without this cast, pass the test
    // for control characters and be escaped instead of copied.
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += HEX[c >> 4];
          out += HEX[c & 15];
        } else {
          out += ch;
        }
    }
  }
  out += '"';
}

std::string value_to_text(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return "None";
    case Json::value_t::boolean: return value.get<bool>() ? "True" : "False";
    case Json::value_t::number_integer: return std::to_string(value.get<std::int64_t>());
    case Json::value_t::number_unsigned: return std::to_string(value.get<std::uint64_t>());
    case Json::value_t::number_float: return format_float(value.get<double>());
    // No quotes are added, so the string "True" and the boolean true give the same text.
    case Json::value_t::string: return value.get<std::string>();
    default: return dump_json(value);
  }
}
