/*
 * Lower-cases UTF-8 text by way of UTF-16 and whole code points, because towlower_l maps one
 * character at a time and half a surrogate pair has no case.
 */
#include <locale.h>
#include <wctype.h>

#include "lower_case.h"
#include "text.h"

namespace {

// The C.UTF-8 locale's case table covers every Unicode letter; made once, never freed.
locale_t utf8_locale() {
  static const locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  return loc;
}

}  // namespace

std::string lower_case(std::string_view text) {
  const std::u16string units = utf8_to_utf16(text);
  std::u32string points;
  for (size_t i = 0; i < units.size(); ++i) {
    char32_t cp = units[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < units.size()) {
      // Joins a surrogate pair: D801 DC00 gives 0x10000 + 0x400 + 0 = 0x10400. The extra ++i steps
      // over the second half.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    }
    points += cp;
  }
  std::u16string out;
  for (char32_t cp : points) {
    // newlocale returns null when it fails; the characters then pass through unchanged.
    if (const locale_t loc = utf8_locale()) cp = static_cast<char32_t>(towlower_l(static_cast<wint_t>(cp), loc));
    if (cp >= 0x10000) {
      // Splits a code point back into a pair: 0x10428 becomes D801 DC28.
      out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return utf16_to_utf8(out);
}
