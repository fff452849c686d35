/*
 * Converts between bytes and hexadecimal text. from_hex is the only decoder and reports where it
 * failed; parse_hex32 builds on it for keys and turns every failure into an empty optional. Both
 * to_hex forms pass their bytes to hex_encode.
 */
#include "feed/feed_hex.h"

#include <algorithm>
#include <cstring>

#include "sys/hex.h"
#include "sys/unicode.h"

namespace {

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
    const int high = hex_digit_value(text[i]);
    if (high < 0) return fail(i);
    // A missing second digit counts as a wrong one, so "abc" fails at position 3, just past its
    // end, and "a b" at 1.
    const int low = i + 1 < text.size() ? hex_digit_value(text[i + 1]) : -1;
    if (low < 0) return fail(i + 1);
    bytes += static_cast<char>(high * 16 + low);
    i += 2;
  }
}

std::string to_hex(std::span<const std::uint8_t> bytes) {
  return hex_encode(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string to_hex(std::string_view bytes) { return hex_encode(bytes); }

std::optional<std::array<std::uint8_t, 32>> parse_hex32(std::string_view text) {
  // Trimming comes first because from_hex itself skips only five ASCII space characters and would
  // fail on a U+3000 before the key.
  const Result<std::string> bytes = from_hex(trim_space(text));
  // The size must be checked before the memcpy, which reads exactly 32 bytes.
  if (!bytes || bytes.value->size() != 32) return std::nullopt;
  std::array<std::uint8_t, 32> key;
  std::memcpy(key.data(), bytes.value->data(), 32);
  return key;
}
