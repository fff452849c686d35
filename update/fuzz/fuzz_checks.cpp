/*
 * Tests the parsers by comparing results, not by knowing the right answer for an input. Inflate
 * output is held against a second, slower decoder, JSON and hex text have to survive a round trip,
 * and each file the package reader selects is checked for its path and size. Input that a parser
 * refuses is a normal outcome, though the zip and hex checks also look at the reason given. The
 * checks keep no state, so inputs can run in any order.
 */
#include "fuzz_checks.h"

#include <cmath>

#include "feed/canonical_json.h"
#include "feed/feed_hex.h"
#include "feed/version.h"
#include "package/package_paths.h"
#include "package/package_reader.h"
#include "reference_inflate.h"
#include "zip/inflate.h"

namespace {

// Looks through arrays and objects to any depth; for an object the loop visits the values.
// Integers are always finite, so floats alone are tested.
bool has_nonfinite(const Json& v) {
  if (v.is_number_float()) return !std::isfinite(v.get<double>());
  if (v.is_array() || v.is_object()) {
    for (const Json& item : v) {
      if (has_nonfinite(item)) return true;
    }
  }
  return false;
}

}  // namespace

std::string check_inflate(std::string_view data) {
  if (data.size() < 2) return "";
  // The two bytes are read low byte first and multiplied by 4: 0x10 0x01 gives 272 * 4 = 1088. The
  // limit runs from 0 to 262140, small enough for inputs to reach it.
  const std::uint64_t limit = (static_cast<std::uint8_t>(data[0]) | static_cast<std::uint8_t>(data[1]) << 8) * 4;
  const std::string_view stream = data.substr(2);
  const Inflated got = inflate_raw(stream, limit);
  const Inflated reference = reference_inflate(stream, limit);
  if (got.error != reference.error) {
    return "error " + inflate_error_text(got.error) + " where the plain decoder gives " + inflate_error_text(reference.error);
  }
  if (got.bytes != reference.bytes) return "output differs from the plain decoder's";
  // The outputs are equal by now, so this catches both decoders passing the limit together.
  if (got.bytes.size() > limit) return "output past the limit";
  return "";
}

std::string check_zip_reader(std::string_view data) {
  const Result<std::vector<PackageFile>> files = list_package_files(data);
  if (!files) return files.error.empty() ? "refused without a reason" : "";
  for (const PackageFile& file : *files.value) {
    if (file.parts.empty()) return "a selected file without a path";
    for (const std::string& part : file.parts) {
      if (is_unsafe_path_part(part)) return "unsafe part selected: " + part;
    }
    const Result<std::string> bytes = read_package_file(data, file.entry);
    // Method 8 is DEFLATE, where the output size comes from the stream and can differ from the
    // declared one.
    if (bytes && file.entry.method == 8 && bytes.value->size() > file.entry.uncompressed_size) {
      return "inflated past the declared size";
    }
    if (!bytes && bytes.error.empty()) return "read failed without a reason";
  }
  return "";
}

std::string check_canonical_json(std::string_view data) {
  const std::optional<Json> value = parse_json(data);
  if (!value) return "";
  const std::string text = canonical_json(*value);
  (void)value_to_text(*value);
  const std::optional<Json> again = parse_json(text);
  // JSON has no text for infinity or NaN, so a value holding one is excused from parsing again.
  if (!again) return has_nonfinite(*value) ? "" : "canonical text does not parse: " + text;
  if (canonical_json(*again) != text) return "canonical text changes when read back: " + text;
  return "";
}

std::string check_text_parsers(std::string_view data) {
  if (parse_version(data).empty()) return "empty version list";
  (void)parse_int_text(data);
  const Result<std::string> bytes = from_hex(data);
  if (bytes) {
    const std::string hex = to_hex(*bytes.value);
    if (hex.size() != 2 * bytes.value->size()) return "to_hex length";
    const Result<std::string> back = from_hex(hex);
    if (!back || *back.value != *bytes.value) return "from_hex(to_hex(x)) differs";
  } else if (bytes.error.rfind("non-hexadecimal number found in fromhex() arg at position ", 0) != 0) {
    return "unexpected from_hex error: " + bytes.error;
  }
  if (const auto key = parse_hex32(data); key && to_hex(*key).size() != 64) return "parse_hex32 size";
  return "";
}

FuzzCheck fuzz_check_named(std::string_view target) {
  if (target == "inflate") return check_inflate;
  if (target == "zip_reader") return check_zip_reader;
  if (target == "canonical_json") return check_canonical_json;
  if (target == "text_parsers") return check_text_parsers;
  // Null for an unknown name; the result must not be called then.
  return nullptr;
}
