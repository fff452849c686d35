#include "lib/hex.h"

#include <algorithm>
#include <cstring>

#include "lib/unicode_chars.h"
#include "sys/text.h"

namespace {

int hex_value(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool is_hex_space(unsigned char c) {
  return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

}  // namespace

Result<std::string> from_hex(std::string_view text) {
  // Everything before a failing position is ASCII (spaces and digits), so byte positions
  // count characters too.
  auto fail = [](std::size_t position) {
    return Result<std::string>::fail("non-hexadecimal number found in fromhex() arg at position " +
                                     std::to_string(position));
  };
  std::string bytes;
  std::size_t i = 0;
  for (;;) {
    while (i < text.size() && is_hex_space(static_cast<unsigned char>(text[i]))) ++i;
    if (i == text.size()) return Result<std::string>::ok(std::move(bytes));
    const int high = hex_value(static_cast<unsigned char>(text[i]));
    if (high < 0) return fail(i);
    const int low = i + 1 < text.size() ? hex_value(static_cast<unsigned char>(text[i + 1])) : -1;
    if (low < 0) return fail(i + 1);
    bytes += static_cast<char>(high * 16 + low);
    i += 2;
  }
}

std::string to_hex(std::span<const std::uint8_t> bytes) {
  static const char DIGITS[] = "0123456789abcdef";
  std::string out;
  out.reserve(2 * bytes.size());
  for (const std::uint8_t b : bytes) {
    out += DIGITS[b >> 4];
    out += DIGITS[b & 15];
  }
  return out;
}

std::string to_hex(std::string_view bytes) {
  return to_hex(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::optional<std::array<std::uint8_t, 32>> parse_hex32(std::string_view text) {
  const std::u16string units = utf8_to_utf16(text);
  const std::u16string_view trimmed = trim_unicode_space(units);
  const Result<std::string> bytes = from_hex(utf16_to_utf8(trimmed));
  if (!bytes || bytes.value->size() != 32) return std::nullopt;
  std::array<std::uint8_t, 32> key;
  std::memcpy(key.data(), bytes.value->data(), 32);
  return key;
}
