#include "unicode.h"

#include "text.h"

bool is_unicode_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

bool is_control_char(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

std::string without_control_chars(std::string_view text, std::size_t max_chars) {
  std::u32string kept;
  for (const char32_t c : utf8_to_utf32(text)) {
    if (is_control_char(c)) continue;
    if (kept.size() == max_chars) break;
    kept += c;
  }
  return utf32_to_utf8(kept);
}

std::string trim_space(std::string_view text) {
  const std::u32string chars = utf8_to_utf32(text);
  size_t begin = 0, end = chars.size();
  while (begin < end && is_unicode_space(chars[begin])) ++begin;
  while (end > begin && is_unicode_space(chars[end - 1])) --end;
  return utf32_to_utf8(std::u32string_view(chars).substr(begin, end - begin));
}

namespace {

// Appends the lower case of one character: most map to one character, capital I with dot above
// to two (i and a combining dot).
void append_lower(std::u32string& out, char32_t c) {
  char32_t l = c;
  if (c >= 'A' && c <= 'Z') {
    l = c + 32;
  } else if (c < 0x80) {
    // ASCII other than capitals keeps its value.
  } else if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) {  // Latin-1 capitals, not the multiplication sign
    l = c + 32;
  } else if (c == 0x130) {  // İ
    out += U'i';
    out += char32_t(0x307);
    return;
  } else if (c >= 0x100 && c <= 0x17F) {  // Latin Extended-A: capital and small letters alternate
    const bool odd_capitals = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if (c == 0x178) {
      l = 0xFF;  // Ÿ
    } else if (c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) {
      // dotless i, kra, n preceded by apostrophe, long s: no capital pair here
    } else if (odd_capitals ? (c % 2 == 1) : (c % 2 == 0)) {
      l = c + 1;
    }
  } else if (c == 0x386) {
    l = 0x3AC;
  } else if (c >= 0x388 && c <= 0x38A) {
    l = c + 37;
  } else if (c == 0x38C) {
    l = 0x3CC;
  } else if (c == 0x38E || c == 0x38F) {
    l = c + 63;
  } else if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) {  // Greek capitals
    l = c + 32;
  } else if (c >= 0x400 && c <= 0x40F) {  // Cyrillic capitals with marks
    l = c + 80;
  } else if (c >= 0x410 && c <= 0x42F) {  // Cyrillic capitals
    l = c + 32;
  } else if (c == 0x2126) {  // OHM SIGN
    l = 0x3C9;
  } else if (c == 0x212A) {  // KELVIN SIGN
    l = U'k';
  } else if (c == 0x212B) {  // ANGSTROM SIGN
    l = 0xE5;
  }
  out += l;
}

}  // namespace

std::string lower_case(std::string_view text) {
  std::u32string out;
  for (const char32_t c : utf8_to_utf32(text)) append_lower(out, c);
  return utf32_to_utf8(out);
}

std::size_t char_count(std::string_view text) { return utf8_to_utf32(text).size(); }

std::string first_chars(std::string_view text, std::size_t n) {
  const std::u32string chars = utf8_to_utf32(text);
  if (chars.size() <= n) return std::string(text);
  return utf32_to_utf8(std::u32string_view(chars).substr(0, n));
}

std::string windows1252_to_utf8(std::string_view bytes) {
  // 0x80 to 0x9F; the rest of the code page equals Latin-1.
  static constexpr char16_t HIGH[32] = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  std::u32string chars;
  chars.reserve(bytes.size());
  for (const char b : bytes) {
    const auto u = static_cast<unsigned char>(b);
    chars += (u >= 0x80 && u <= 0x9F) ? char32_t(HIGH[u - 0x80]) : char32_t(u);
  }
  return utf32_to_utf8(chars);
}
