/*
 * Converts between UTF-8, UTF-16 and UTF-32, quotes Windows arguments and does ASCII-only text
 * work. The conversions from UTF-8, the repair and the validity check share decode_utf8, so they
 * agree on what is invalid, while append_utf8 writes UTF-8 and relies on its callers for a valid
 * code point. Quoting and case folding can go byte by byte because a multi-byte UTF-8 sequence
 * holds no byte below 0x80.
 */
#include "text.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr char32_t REPLACEMENT = 0xFFFD;

// Decodes one UTF-8 sequence at text[i]. Returns the code point and advances i; an invalid
// sequence clears ok, gives REPLACEMENT and advances past its maximal invalid subpart.
char32_t decode_utf8(std::string_view text, size_t& i, bool& ok) {
  // Stays false on each early return below; only a complete sequence sets it.
  ok = false;
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) {
    ++i;
    ok = true;
    return lead;
  }
  size_t need;
  char32_t cp;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the first continuation byte
  // 0xC0 and 0xC1 could only start overlong forms, and 0xF5 and up only values above U+10FFFF, so
  // they end in the last branch together with stray continuation bytes.
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2;
    cp = lead & 0x0F;
    if (lead == 0xE0) lo = 0xA0;  // no overlongs
    if (lead == 0xED) hi = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3;
    cp = lead & 0x07;
    if (lead == 0xF0) lo = 0x90;  // no overlongs
    if (lead == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
  } else {
    ++i;
    return REPLACEMENT;
  }
  size_t k = i + 1;
  for (size_t n = 0; n < need; ++n, ++k) {
    if (k >= text.size()) {
      i = k;
      return REPLACEMENT;
    }
    const unsigned char c = byte(k);
    const unsigned char min = n == 0 ? lo : 0x80, max = n == 0 ? hi : 0xBF;
    if (c < min || c > max) {
      // The offending byte is not consumed, since it may start the next character: E2 82 41 gives
      // one U+FFFD and then "A".
      i = k;
      return REPLACEMENT;
    }
    // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    cp = (cp << 6) | (c & 0x3F);
  }
  i = k;
  ok = true;
  return cp;
}

void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

std::u16string utf8_to_utf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  bool ok;
  for (size_t i = 0; i < text.size();) {
    const char32_t cp = decode_utf8(text, i, ok);
    if (cp >= 0x10000) {
      // For U+1F600 the offset 0xF600 splits into 0x3D and 0x200, which gives the pair D83D DE00.
      out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

std::string utf16_to_utf8(std::u16string_view units) {
  std::string out;
  out.reserve(units.size());
  for (size_t i = 0; i < units.size(); ++i) {
    char32_t cp = units[i];
    // A high surrogate counts only with a low one right after it; at the end of the text it falls
    // to the replacement below.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = REPLACEMENT;
    }
    append_utf8(out, cp);
  }
  return out;
}

std::string utf8_replace_invalid(std::string_view bytes) {
  if (is_valid_utf8(bytes)) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size() + 8);
  bool ok;
  for (size_t i = 0; i < bytes.size();) append_utf8(out, decode_utf8(bytes, i, ok));
  return out;
}

std::u32string utf8_to_utf32(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  bool ok;
  for (size_t i = 0; i < text.size();) out += decode_utf8(text, i, ok);
  return out;
}

std::string utf32_to_utf8(std::u32string_view chars) {
  std::string out;
  out.reserve(chars.size());
  for (const char32_t c : chars) {
    // Checked here because append_utf8 would encode a surrogate or an oversized value as it
    // stands.
    const bool scalar = c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
    append_utf8(out, scalar ? c : REPLACEMENT);
  }
  return out;
}

bool is_valid_utf8(std::string_view bytes) {
  bool ok = true;
  size_t i = 0;
  while (i < bytes.size() && ok) {
    // ASCII, nearly all of a request body, is passed over eight bytes at a time.
    if (i + 8 <= bytes.size()) {
      std::uint64_t word;
      // Copied, as the address may not be aligned for a 64-bit read.
      std::memcpy(&word, bytes.data() + i, 8);
      // The mask picks the top bit of each byte, so byte order does not matter. If one is set,
      // decode_utf8 takes a single character and the test is tried again from there.
      if ((word & 0x8080808080808080ull) == 0) {
        i += 8;
        continue;
      }
    }
    decode_utf8(bytes, i, ok);
  }
  return ok;
}

std::string quote_windows_arg(std::string_view arg, bool always_quote) {
  if (!always_quote && !arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string_view::npos) {
    return std::string(arg);
  }
  std::string out = "\"";
  // Backslashes are held back until the next character shows whether they must be doubled: one
  // backslash before a quote is written as three, then the quote.
  size_t backslashes = 0;
  for (const char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      // Every backslash before a quote is doubled, and the quote itself escaped.
      out.append(backslashes * 2 + 1, '\\');
    } else {
      out.append(backslashes, '\\');
    }
    backslashes = 0;
    out += c;
  }
  // Backslashes before the closing quote are doubled so they do not escape it.
  out.append(backslashes * 2, '\\');
  out += '"';
  return out;
}

std::string join_windows_args(const std::vector<std::string>& args, bool always_quote) {
  std::string out;
  for (const auto& a : args) {
    // An empty argument is written as two quotes, so the text is empty only before the first
    // argument.
    if (!out.empty()) out += ' ';
    out += quote_windows_arg(a, always_quote);
  }
  return out;
}

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  // An empty text is found at every position, so the loop below would not end with a non-empty
  // replacement.
  if (from.empty()) return text;
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// Unlike std::tolower, this does not depend on the locale and accepts negative char values.
char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  // Folding maps one byte to one byte, so texts of different lengths cannot be equal.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

bool all_ascii_digits(std::string_view text) {
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}
