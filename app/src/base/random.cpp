/*
 * Builds text from raw system bytes in steps: four bytes make a 32-bit draw, random_below turns
 * draws into an even index, and random_text picks one alphabet character per index.
 */
#include "base/random.h"

namespace {

// Four random bytes read as a little-endian number.
std::uint32_t random_u32() {
  const std::string b = random_bytes(4);
  std::uint32_t v = 0;
  // The unsigned cast keeps a byte of 0x80 or more from sign-extending over the higher bits.
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[static_cast<size_t>(i)]);
  return v;
}

std::string random_text(std::string_view alphabet, int length) {
  std::string out;
  for (int i = 0; i < length; ++i) {
    out += alphabet[random_below(static_cast<std::uint32_t>(alphabet.size()))];
  }
  return out;
}

}  // namespace

std::uint32_t random_below(std::uint32_t n, const std::function<std::uint32_t()>& draw) {
  if (n == 0) return 0;
  constexpr std::uint32_t MAX = 0xFFFFFFFFu;
  // For n = 31, MAX % 31 is 3, so the limit is 4294967292 and the top four draws are redrawn.
  const std::uint32_t limit = MAX - MAX % n;
  while (true) {
    const std::uint32_t v = draw();
    if (v < limit) return v % n;
  }
}

std::uint32_t random_below(std::uint32_t n) { return random_below(n, random_u32); }

std::string new_password() { return random_text(PASSWORD_ALPHABET, 8); }

std::string new_call_code() { return random_text(CALL_CODE_ALPHABET, 6); }
