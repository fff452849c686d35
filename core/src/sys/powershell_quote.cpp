/*
 * Doubles quote characters in one pass over the bytes, copying everything else unchanged.
 */
#include "powershell_quote.h"

namespace {

// U+2018 to U+201B are E2 80 98 to E2 80 9B in UTF-8.
bool typographic_single_quote_at(std::string_view text, size_t i) {
  // The length test comes first so that a sequence cut off at the end of the text is not read
  // past; the casts are needed because a signed char never equals 0xE2.
  return i + 2 < text.size() && static_cast<unsigned char>(text[i]) == 0xE2 &&
         static_cast<unsigned char>(text[i + 1]) == 0x80 &&
         static_cast<unsigned char>(text[i + 2]) >= 0x98 &&
         static_cast<unsigned char>(text[i + 2]) <= 0x9B;
}

}  // namespace

std::string powershell_single_quoted(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\'') {
      out += "''";
    } else if (typographic_single_quote_at(text, i)) {
      const std::string_view quote = text.substr(i, 3);
      out.append(quote).append(quote);
      // Together with the loop's own ++i this moves past all three bytes of the quote.
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}
