#include "feed/unicode_chars.h"

#include "sys/unicode.h"

namespace {

// The code point of digit zero of each block; the nine digits after it follow in order.
constexpr char16_t DIGIT_ZEROS[] = {
    u'0',     0x0660, 0x06F0, 0x07C0, 0x0966, 0x09E6, 0x0A66, 0x0AE6, 0x0B66, 0x0BE6, 0x0C66,
    0x0CE6, 0x0D66, 0x0DE6, 0x0E50, 0x0ED0, 0x0F20, 0x1040, 0x1090, 0x17E0, 0x1810, 0xFF10};

}  // namespace

int decimal_digit_value(char16_t c) {
  for (const char16_t zero : DIGIT_ZEROS) {
    if (c >= zero && c <= zero + 9) return c - zero;
  }
  return -1;
}

std::u16string_view trim_unicode_space(std::u16string_view text) {
  while (!text.empty() && is_unicode_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_unicode_space(text.back())) text.remove_suffix(1);
  return text;
}
