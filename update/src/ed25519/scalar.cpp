#include "ed25519/scalar.h"

namespace {

// L as four little-endian 64-bit words.
constexpr std::uint64_t ORDER[4] = {0x5812631a5cf5d3edULL, 0x14def9dea2f79cd6ULL, 0, 0x1000000000000000ULL};

bool at_least_order(const std::uint64_t r[4]) {
  for (int i = 3; i >= 0; --i) {
    if (r[i] != ORDER[i]) return r[i] > ORDER[i];
  }
  return true;
}

void subtract_order(std::uint64_t r[4]) {
  std::uint64_t borrow = 0;
  for (int i = 0; i < 4; ++i) {
    const std::uint64_t sub = ORDER[i] + borrow;
    borrow = (sub < borrow) || (r[i] < sub);
    r[i] -= sub;
  }
}

}  // namespace

bool scalar_below_order(const std::uint8_t scalar[32]) {
  std::uint64_t r[4];
  for (int i = 0; i < 4; ++i) {
    r[i] = 0;
    for (int j = 7; j >= 0; --j) r[i] = r[i] << 8 | scalar[8 * i + j];
  }
  return !at_least_order(r);
}

Bytes32 scalar_reduce(const std::uint8_t wide[64]) {
  // Shift the bits in from the top, subtracting L whenever the remainder reaches it. The
  // remainder stays below L < 2^253, so doubling it never leaves 256 bits.
  std::uint64_t r[4] = {0, 0, 0, 0};
  for (int bit = 511; bit >= 0; --bit) {
    r[3] = r[3] << 1 | r[2] >> 63;
    r[2] = r[2] << 1 | r[1] >> 63;
    r[1] = r[1] << 1 | r[0] >> 63;
    r[0] = r[0] << 1 | (wide[bit / 8] >> (bit % 8) & 1);
    if (at_least_order(r)) subtract_order(r);
  }
  Bytes32 out;
  for (int i = 0; i < 32; ++i) out[i] = static_cast<std::uint8_t>(r[i / 8] >> (8 * (i % 8)));
  return out;
}
