/*
 * Splits a request URL into its path and its query values without copying until a value is
 * decoded. Names are compared as sent; only the value of the matching pair is decoded.
 */
#include "http/query.h"

#include "sys/hex.h"
#include "sys/text.h"

namespace {

std::string decode_query_value(std::string_view value) {
  std::string bytes;
  bytes.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (c == '+') {
      // Both digits must lie inside the value: for "%4", i + 2 is 2 and the size is 2, so the "%"
      // is kept.
      bytes += ' ';
    } else if (c == '%' && i + 2 < value.size() && hex_digit_value(value[i + 1]) >= 0 &&
               hex_digit_value(value[i + 2]) >= 0) {
      bytes += static_cast<char>(hex_digit_value(value[i + 1]) * 16 + hex_digit_value(value[i + 2]));
      i += 2;
    } else {
      bytes += c;
    }
  }
  // Checked only once all bytes are joined, since one character may span several escapes, as in
  // "%e2%82%AC".
  return utf8_replace_invalid(bytes);
}

}  // namespace

std::string_view url_path(std::string_view url) { return url.substr(0, url.find('?')); }

std::optional<std::string> query_param(std::string_view url, std::string_view name) {
  const std::size_t mark = url.find('?');
  if (mark == std::string_view::npos) return std::nullopt;
  std::string_view rest = url.substr(mark + 1);
  while (true) {
    const std::size_t amp = rest.find('&');
    const std::string_view pair = rest.substr(0, amp);
    const std::size_t eq = pair.find('=');
    if (pair.substr(0, eq) == name) {
      // Without the npos test, eq + 1 would wrap to 0 and a bare "t" would return its own name.
      return decode_query_value(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1));
    }
    if (amp == std::string_view::npos) return std::nullopt;
    rest = rest.substr(amp + 1);
  }
}
