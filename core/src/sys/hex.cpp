/*
 * Converts bytes to hexadecimal text and back, with hex_digit_value as the decoder's check on each
 * character.
 */
#include "hex.h"

int hex_digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string hex_encode(std::string_view bytes) {
  static constexpr char DIGITS[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const char b : bytes) {
    // Where char is signed, a byte such as 0x9f is negative and would index outside DIGITS; as
    // unsigned it gives 9 and 15, so "9f".
    const auto u = static_cast<unsigned char>(b);
    out += DIGITS[u >> 4];
    out += DIGITS[u & 15];
  }
  return out;
}

std::optional<std::string> hex_decode(std::string_view text) {
  if (text.size() % 2 != 0) return std::nullopt;
  std::string out;
  out.reserve(text.size() / 2);
  for (size_t i = 0; i < text.size(); i += 2) {
    const int hi = hex_digit_value(text[i]), lo = hex_digit_value(text[i + 1]);
    // Both digits are checked before they are combined, so -1 never reaches the sum.
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>(hi * 16 + lo);
  }
  return out;
}
