#include "update/feed_text.h"

#include <cstdint>

namespace {

// The range the second byte of a sequence must lie in, by its first byte.
std::pair<std::uint8_t, std::uint8_t> second_byte_range(std::uint8_t lead) {
  switch (lead) {
    case 0xE0: return {0xA0, 0xBF};
    case 0xED: return {0x80, 0x9F};
    case 0xF0: return {0x90, 0xBF};
    case 0xF4: return {0x80, 0x8F};
    default: return {0x80, 0xBF};
  }
}

// Bytes in the sequence that `lead` starts; 0 for a byte that cannot start one.
int sequence_width(std::uint8_t lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

std::string invalid(std::size_t valid_bytes, std::size_t at) {
  return "invalid utf-8 sequence of " + std::to_string(valid_bytes) + " bytes from index " + std::to_string(at);
}

std::string incomplete(std::size_t at) { return "incomplete utf-8 byte sequence from index " + std::to_string(at); }

// Line and column (both from 1) of a byte offset.
std::string position_text(std::string_view text, std::size_t offset) {
  std::size_t line = 1, column = 1;
  for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return " at line " + std::to_string(line) + " column " + std::to_string(column);
}

// The reader's own words from its message: what follows "column N: ", without the excerpt of
// the input it appends after "; last read".
std::string fault_words(const std::string& message) {
  std::string words = message;
  if (const std::size_t at = words.find(": "); at != std::string::npos) words = words.substr(at + 2);
  if (const std::size_t at = words.find("; last read"); at != std::string::npos) words.erase(at);
  return words;
}

}  // namespace

Result<std::string> decode_utf8(std::string_view bytes) {
  using R = Result<std::string>;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<std::uint8_t>(bytes[i]);
    const int width = sequence_width(lead);
    if (width == 0) return R::fail(invalid(1, i));
    for (int k = 1; k < width; ++k) {
      if (i + k >= bytes.size()) return R::fail(incomplete(i));
      const auto b = static_cast<std::uint8_t>(bytes[i + k]);
      const auto [low, high] = k == 1 ? second_byte_range(lead) : std::pair<std::uint8_t, std::uint8_t>{0x80, 0xBF};
      if (b < low || b > high) return R::fail(invalid(static_cast<std::size_t>(k), i));
    }
    i += static_cast<std::size_t>(width);
  }
  return R::ok(std::string(bytes));
}

Result<Json> parse_feed_json(std::string_view text) {
  using R = Result<Json>;
  // The reader would skip a byte-order mark; the feed's document must begin with its value.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") return R::fail("expected value" + position_text(text, 0));
  if (const auto at = json_shape(text).too_deep_at) return R::fail("recursion limit exceeded" + position_text(text, *at));
  try {
    return R::ok(Json::parse(text.begin(), text.end()));
  } catch (const Json::parse_error& e) {
    // e.byte counts from 1 and names the character the reader stopped at.
    return R::fail(fault_words(e.what()) + position_text(text, e.byte > 0 ? e.byte - 1 : 0));
  }
}
