/*
 * Reads integers and versions by converting UTF-8 to UTF-16 and parsing the units. parse_int_units
 * serves both public functions: parse_int_text gives it the whole text, parse_version one dotted
 * part at a time. One bad part discards the parts already read, so "1.2-beta" becomes [0] and
 * compares lower than 0.4.3.
 */
#include "feed/version.h"

#include <string>

#include "feed/unicode_chars.h"
#include "sys/text.h"

namespace {

// Computed unsigned, since 2^127 itself does not fit Int128.
constexpr unsigned __int128 INT128_MAX_VALUE = (static_cast<unsigned __int128>(1) << 127) - 1;

std::optional<Int128> parse_int_units(std::u16string_view text) {
  text = trim_unicode_space(text);
  if (text.empty()) return std::nullopt;
  bool negative = false;
  if (text.front() == u'+' || text.front() == u'-') {
    negative = text.front() == u'-';
    text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
  }
  // Underscores only between digits: not first (also right after the sign), not last, never
  // two together.
  if (text.front() == u'_' || text.back() == u'_') return std::nullopt;
  if (text.find(u"__") != std::u16string_view::npos) return std::nullopt;

  unsigned __int128 magnitude = 0;
  for (const char16_t c : text) {
    if (c == u'_') continue;
    const int digit = decimal_digit_value(c);
    if (digit < 0) return std::nullopt;
    // Tested before multiplying, so the next line cannot pass the limit. If the limit were 127, 12
    // followed by 8 would be refused, as 12 > (127 - 8) / 10 = 11.
    if (magnitude > (INT128_MAX_VALUE - static_cast<unsigned>(digit)) / 10) return std::nullopt;
    magnitude = magnitude * 10 + static_cast<unsigned>(digit);
  }
  const Int128 value = static_cast<Int128>(magnitude);
  // The magnitude is at most 2^127 - 1, so negating cannot overflow; -2^127 is refused along the
  // way.
  return negative ? -value : value;
}

}  // namespace

std::optional<Int128> parse_int_text(std::string_view text) {
  return parse_int_units(utf8_to_utf16(text));
}

VersionList parse_version(std::string_view text) {
  const std::u16string units = utf8_to_utf16(text);
  // rest is a view into units, which must therefore outlive the loop below.
  std::u16string_view rest = trim_unicode_space(units);
  while (!rest.empty() && rest.front() == u'v') rest.remove_prefix(1);

  VersionList parts;
  for (;;) {
    const std::size_t dot = rest.find(u'.');
    // Without a further dot this takes all that is left. "1." leaves an empty last part, which
    // fails.
    const std::optional<Int128> value = parse_int_units(rest.substr(0, dot));
    if (!value) return VersionList{0};
    parts.push_back(*value);
    if (dot == std::u16string_view::npos) return parts;
    rest.remove_prefix(dot + 1);
  }
}
