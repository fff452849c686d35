/*
 * Expands text into press and release records, walking its UTF-16 units while counting whole
 * characters against the cap.
 */
#include "input/text_records.h"

#include "sys/text.h"

namespace {

constexpr std::uint16_t ENTER_SCAN_CODE = 0x1C;

bool is_high_surrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool is_low_surrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

std::vector<InputRecord> text_input_records(std::string_view text) {
  // The conversion turns invalid UTF-8 into U+FFFD, so the units hold whole characters only.
  const std::u16string units = utf8_to_utf16(text);
  std::vector<InputRecord> records;
  std::size_t chars = 0;
  // The index counts units and the other counter counts characters. A dropped carriage return
  // still uses up one of the allowed characters.
  for (std::size_t i = 0; i < units.size() && chars < MAX_TYPED_CHARS; ++i, ++chars) {
    const char16_t unit = units[i];
    if (unit == u'\r') continue;
    if (unit == u'\n') {
      records.push_back(key_record(0, ENTER_SCAN_CODE, KEY_SCANCODE));
      records.push_back(key_record(0, ENTER_SCAN_CODE, KEY_SCANCODE | KEY_UP));
      continue;
    }
    const bool pair = is_high_surrogate(unit) && i + 1 < units.size() && is_low_surrogate(units[i + 1]);
    // A surrogate pair gives four records: high unit down and up, then low unit down and up.
    for (std::size_t n = 0; n < (pair ? 2u : 1u); ++n) {
      records.push_back(key_record(0, units[i + n], KEY_UNICODE));
      records.push_back(key_record(0, units[i + n], KEY_UNICODE | KEY_UP));
    }
    // Skips the low unit, so the pair counts as one character.
    if (pair) ++i;
  }
  return records;
}
