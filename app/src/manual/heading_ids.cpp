/*
 * Turns heading texts into id attributes in two steps: a slug is built from the text alone, then
 * made unique against the ids already handed out. The object remembers those ids, so one instance
 * must serve a whole document, with headings passed in document order.
 */
#include "manual/heading_ids.h"

#include <algorithm>

#include "manual/text_view.h"
#include "sys/unicode.h"

namespace {

// The letter a heading's character stands for in an id, or 0 when it only separates words.
char id_letter(char32_t c) {
  if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return static_cast<char>(c);
  switch (c) {
    case U'á': return 'a';
    case U'é': return 'e';
    case U'í': return 'i';
    case U'ó': return 'o';
    case U'ú': return 'u';
    case U'ü': return 'u';
    case U'ñ': return 'n';
    default: return 0;
  }
}

}  // namespace

std::string heading_slug(std::string_view text) {
  // Only ASCII capitals change case in ASCII text: the common case skips the Unicode tables.
  const bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  const std::string lowered = ascii ? std::string() : lower_case(text);
  const std::string_view chars = ascii ? text : std::string_view(lowered);
  std::string id;
  for (std::size_t at = 0; at < chars.size(); at += char_size(chars[at])) {
    const char32_t c = char_at(chars, at);
    const char letter = id_letter(c >= 'A' && c <= 'Z' ? c + 32 : c);
    if (letter != 0) {
      id += letter;
    } else if (id.empty() || id.back() != '-') {
      // A separator is added only after a letter, or at the start, so a run gives one "-": "¿Qué
      // es?" becomes "-que-es-" here and "que-es" once trimmed.
      id += '-';
    }
  }
  const std::size_t begin = id.find_first_not_of('-');
  if (begin == std::string::npos) return "s";
  return id.substr(begin, id.find_last_not_of('-') - begin + 1);
}

std::string HeadingIds::next(std::string_view text) {
  const std::string slug = heading_slug(text);
  if (used_.insert(slug).second) return slug;
  // Starts at 2 for the first repeat and is kept by reference, so the increment below is
  // remembered.
  unsigned long& number = next_number_.try_emplace(slug, 2).first->second;
  for (;;) {
    // A numbered id may already be another heading's slug: after "a" and "a 2", a second "a" finds
    // "a-2" taken and gets "a-3".
    std::string id = slug + "-" + std::to_string(number++);
    if (used_.insert(id).second) return id;
  }
}
