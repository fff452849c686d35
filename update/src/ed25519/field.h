// Arithmetic modulo p = 2^255 - 19 for the signature check: five limbs of 51 bits, products
// folded back by 19 (2^255 = 19 modulo p). Nothing here needs constant time: every input of a
// signature check is public.
#pragma once
#include <array>
#include <cstdint>

// A field element. Every function returns limbs below 2^52, the bound every function accepts.
struct Fe {
  std::uint64_t limb[5];
};

using Bytes32 = std::array<std::uint8_t, 32>;

Fe fe_from_u64(std::uint64_t small);  // small < 2^51
// The low 255 bits of the little-endian bytes; bit 255 is ignored.
Fe fe_from_bytes(const std::uint8_t bytes[32]);
// The fully reduced value (below p), little-endian.
Bytes32 fe_to_bytes(const Fe& a);

Fe fe_add(const Fe& a, const Fe& b);
Fe fe_sub(const Fe& a, const Fe& b);
Fe fe_neg(const Fe& a);
Fe fe_mul(const Fe& a, const Fe& b);
Fe fe_sq(const Fe& a);

bool fe_equal(const Fe& a, const Fe& b);
bool fe_is_zero(const Fe& a);
bool fe_is_odd(const Fe& a);  // lowest bit of the fully reduced value

Fe fe_invert(const Fe& a);            // a^(p-2): 1/a, and 0 for 0
Fe fe_pow_p_minus_5_over_8(const Fe& a);  // a^((p-5)/8), for square roots of fractions
// a raised to a 256-bit little-endian exponent (square and multiply; for constants).
Fe fe_pow(const Fe& a, const std::uint8_t exponent[32]);
