// The program's JSON values: ordered documents (object keys keep their insertion order), read
// and written without exceptions.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

using Json = nlohmann::ordered_json;

// Deepest nesting of arrays and objects that parse_json accepts. Deeper documents are refused
// before parsing: copying or destroying a very deep value exhausts a thread's stack.
constexpr int JSON_MAX_DEPTH = 128;

// What a document's text holds, counted in one pass without parsing it. For text that is not
// JSON the counts mean nothing, but counting never fails.
struct JsonShape {
  int depth = 0;                   // deepest nesting of arrays and objects
  std::size_t values = 0;          // values in all: the document, every member and element
  std::size_t widest_object = 0;   // the most members of any one object
  // Where nesting first goes past JSON_MAX_DEPTH (a byte offset); nothing when it never does.
  std::optional<std::size_t> too_deep_at;
};
JsonShape json_shape(std::string_view text);

// Parses exactly one JSON value; only spaces, tabs, CR and LF may surround it. Refuses text
// that is not valid UTF-8, that begins with a byte-order mark, or that nests too deeply.
// Never throws.
std::optional<Json> parse_json(std::string_view text);
// The same for text whose shape has been counted already.
std::optional<Json> parse_json(std::string_view text, const JsonShape& shape);

// Compact JSON (no spaces or line breaks) with keys in insertion order. indent > 0 gives the
// indented style instead. Invalid UTF-8 inside strings is written as U+FFFD. Never throws.
std::string dump_json(const Json& value, int indent = -1);
