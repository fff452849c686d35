#include "json.h"

namespace {

bool is_json_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

// Brackets, commas and the first entry of each container are counted outside strings; an
// object's members are its entries, and every entry is one value.
JsonShape json_shape(std::string_view text) {
  struct Open {
    bool object = false;
    std::size_t entries = 0;
  };
  // Counting goes on past JSON_MAX_DEPTH, but only that many containers are followed.
  Open open[JSON_MAX_DEPTH + 1];
  int depth = 0;
  JsonShape shape;
  shape.values = 1;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    if (is_json_space(c)) continue;
    const bool followed = depth > 0 && depth <= JSON_MAX_DEPTH;
    if (c == ']' || c == '}') {
      if (followed) {
        const Open& closing = open[depth];
        shape.values += closing.entries;
        if (closing.object && closing.entries > shape.widest_object) {
          shape.widest_object = closing.entries;
        }
      }
      if (depth > 0) --depth;
      continue;
    }
    // Anything else begins an entry of the open container when it has none yet.
    if (followed && open[depth].entries == 0) open[depth].entries = 1;
    if (c == ',') {
      if (followed) ++open[depth].entries;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      ++depth;
      if (depth > shape.depth) shape.depth = depth;
      if (depth == JSON_MAX_DEPTH + 1 && !shape.too_deep_at) shape.too_deep_at = i;
      if (depth <= JSON_MAX_DEPTH) open[depth] = Open{c == '{', 0};
    }
  }
  return shape;
}

std::optional<Json> parse_json(std::string_view text) { return parse_json(text, json_shape(text)); }

std::optional<Json> parse_json(std::string_view text, const JsonShape& shape) {
  // The parser would skip a byte-order mark silently; a document that starts with one is not
  // one JSON value by the program's rules.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") return std::nullopt;
  if (shape.depth > JSON_MAX_DEPTH) return std::nullopt;
  Json value = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

std::string dump_json(const Json& value, int indent) {
  return value.dump(indent, ' ', false, Json::error_handler_t::replace);
}
