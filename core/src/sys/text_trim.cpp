/*
 * Cuts text at byte positions: trimming narrows a view from both ends, and taking characters walks
 * UTF-8 sequences without decoding them.
 */
#include "text_trim.h"

namespace {

bool is_white(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

std::string_view trim_white_space(std::string_view text) {
  size_t begin = 0, end = text.size();
  while (begin < end && is_white(text[begin])) ++begin;
  while (end > begin && is_white(text[end - 1])) --end;
  // Still points into the caller's bytes, so the result must not outlive them.
  return text.substr(begin, end - begin);
}

std::string first_chars(std::string_view text, std::size_t count) {
  size_t i = 0;
  for (size_t n = 0; i < text.size() && n < count; ++n) {
    ++i;  // past the lead byte, then past its continuation bytes
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
  }
  return std::string(text.substr(0, i));
}
