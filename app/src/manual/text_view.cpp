/*
 * Decodes and trims UTF-8 in place: trim_view steps forward by char_size and backward over
 * continuation bytes, tests the character at either end through char_at, and returns a view into
 * the caller's buffer.
 */
#include "manual/text_view.h"

#include "sys/unicode.h"

namespace {

bool is_continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

}  // namespace

std::size_t char_size(char lead) {
  const auto byte = static_cast<unsigned char>(lead);
  return byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
}

char32_t char_at(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) return lead;
  if (lead < 0xC0) return 0xFFFD;  // a continuation byte without its lead
  const int extra = static_cast<int>(char_size(text[at])) - 1;
  // The mask keeps the lead byte's value bits: for E2 82 AC, extra is 2, 0x0F leaves 2, and the
  // loop builds 0x20AC.
  char32_t c = lead & (0x3F >> extra);
  for (int i = 1; i <= extra && at + i < text.size(); ++i) c = (c << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
  return c;
}

std::string_view trim_view(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size() && is_unicode_space(char_at(text, begin))) begin += char_size(text[begin]);
  std::size_t end = text.size();
  while (end > begin) {
    std::size_t last = end - 1;
    while (last > begin && is_continuation(text[last])) --last;
    if (!is_unicode_space(char_at(text, last))) break;
    end = last;
  }
  return text.substr(begin, end - begin);
}
