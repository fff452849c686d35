#include "ed25519/field.h"

namespace {

using u128 = unsigned __int128;
constexpr std::uint64_t MASK51 = (std::uint64_t(1) << 51) - 1;

// Moves every limb's excess above 51 bits into the next limb, the top one's times 19 into the
// lowest. Limbs below 2^63 come out below 2^51, the lowest below 2^51 + 19 * 2^12.
void carry(Fe& h) {
  std::uint64_t c = 0;
  for (int i = 0; i < 5; ++i) {
    h.limb[i] += c;
    c = h.limb[i] >> 51;
    h.limb[i] &= MASK51;
  }
  h.limb[0] += 19 * c;
}

// Carries five 128-bit column sums into limbs. With factors below 2^52 every column is below
// 2^111, so each carry fits 64 bits and the top one times 19 still does.
inline Fe carry_wide(u128 r0, u128 r1, u128 r2, u128 r3, u128 r4) {
  Fe h;
  r1 += static_cast<std::uint64_t>(r0 >> 51);
  h.limb[0] = static_cast<std::uint64_t>(r0) & MASK51;
  r2 += static_cast<std::uint64_t>(r1 >> 51);
  h.limb[1] = static_cast<std::uint64_t>(r1) & MASK51;
  r3 += static_cast<std::uint64_t>(r2 >> 51);
  h.limb[2] = static_cast<std::uint64_t>(r2) & MASK51;
  r4 += static_cast<std::uint64_t>(r3 >> 51);
  h.limb[3] = static_cast<std::uint64_t>(r3) & MASK51;
  h.limb[4] = static_cast<std::uint64_t>(r4) & MASK51;
  h.limb[0] += 19 * static_cast<std::uint64_t>(r4 >> 51);
  h.limb[1] += h.limb[0] >> 51;
  h.limb[0] &= MASK51;
  return h;
}

// a^(2^250 - 1), the common trunk of the inversion and the square-root exponent. Also gives
// a^11, which the inversion needs.
Fe pow_2_250_minus_1(const Fe& a, Fe& a11) {
  auto sq_n = [](Fe x, int n) {
    for (int i = 0; i < n; ++i) x = fe_sq(x);
    return x;
  };
  const Fe a2 = fe_sq(a);
  const Fe a9 = fe_mul(sq_n(a2, 2), a);
  a11 = fe_mul(a9, a2);
  const Fe e5 = fe_mul(fe_sq(a11), a9);           // a^(2^5 - 1)
  const Fe e10 = fe_mul(sq_n(e5, 5), e5);         // a^(2^10 - 1)
  const Fe e20 = fe_mul(sq_n(e10, 10), e10);      // a^(2^20 - 1)
  const Fe e40 = fe_mul(sq_n(e20, 20), e20);      // a^(2^40 - 1)
  const Fe e50 = fe_mul(sq_n(e40, 10), e10);      // a^(2^50 - 1)
  const Fe e100 = fe_mul(sq_n(e50, 50), e50);     // a^(2^100 - 1)
  const Fe e200 = fe_mul(sq_n(e100, 100), e100);  // a^(2^200 - 1)
  return fe_mul(sq_n(e200, 50), e50);             // a^(2^250 - 1)
}

}  // namespace

Fe fe_from_u64(std::uint64_t small) { return Fe{{small, 0, 0, 0, 0}}; }

Fe fe_from_bytes(const std::uint8_t bytes[32]) {
  std::uint64_t w[4];
  for (int i = 0; i < 4; ++i) {
    w[i] = 0;
    for (int j = 7; j >= 0; --j) w[i] = w[i] << 8 | bytes[8 * i + j];
  }
  return Fe{{w[0] & MASK51, (w[0] >> 51 | w[1] << 13) & MASK51, (w[1] >> 38 | w[2] << 26) & MASK51,
             (w[2] >> 25 | w[3] << 39) & MASK51, (w[3] >> 12) & MASK51}};
}

Bytes32 fe_to_bytes(const Fe& a) {
  // Three carries leave every limb below 2^51, so the value is below 2^255; then p is
  // subtracted once when the value reaches it (value + 19 reaches 2^255).
  Fe h = a;
  carry(h);
  carry(h);
  carry(h);
  std::uint64_t q = (h.limb[0] + 19) >> 51;
  for (int i = 1; i < 5; ++i) q = (h.limb[i] + q) >> 51;
  h.limb[0] += 19 * q;
  for (int i = 0; i < 4; ++i) {
    h.limb[i + 1] += h.limb[i] >> 51;
    h.limb[i] &= MASK51;
  }
  h.limb[4] &= MASK51;

  const std::uint64_t w[4] = {h.limb[0] | h.limb[1] << 51, h.limb[1] >> 13 | h.limb[2] << 38,
                              h.limb[2] >> 26 | h.limb[3] << 25, h.limb[3] >> 39 | h.limb[4] << 12};
  Bytes32 out;
  for (int i = 0; i < 32; ++i) out[i] = static_cast<std::uint8_t>(w[i / 8] >> (8 * (i % 8)));
  return out;
}

Fe fe_add(const Fe& a, const Fe& b) {
  Fe h;
  for (int i = 0; i < 5; ++i) h.limb[i] = a.limb[i] + b.limb[i];
  carry(h);
  return h;
}

Fe fe_sub(const Fe& a, const Fe& b) {
  // Adding 4p first keeps every limb positive for b's limbs below 2^53.
  constexpr std::uint64_t FOUR_P_LOW = 4 * (MASK51 - 18), FOUR_P = 4 * MASK51;
  Fe h;
  h.limb[0] = a.limb[0] + FOUR_P_LOW - b.limb[0];
  for (int i = 1; i < 5; ++i) h.limb[i] = a.limb[i] + FOUR_P - b.limb[i];
  carry(h);
  return h;
}

Fe fe_neg(const Fe& a) { return fe_sub(fe_from_u64(0), a); }

Fe fe_mul(const Fe& a, const Fe& b) {
  const std::uint64_t* x = a.limb;
  const std::uint64_t* y = b.limb;
  const std::uint64_t y1_19 = 19 * y[1], y2_19 = 19 * y[2], y3_19 = 19 * y[3], y4_19 = 19 * y[4];
  const u128 r0 = (u128)x[0] * y[0] + (u128)x[1] * y4_19 + (u128)x[2] * y3_19 + (u128)x[3] * y2_19 +
         (u128)x[4] * y1_19;
  const u128 r1 = (u128)x[0] * y[1] + (u128)x[1] * y[0] + (u128)x[2] * y4_19 + (u128)x[3] * y3_19 +
         (u128)x[4] * y2_19;
  const u128 r2 = (u128)x[0] * y[2] + (u128)x[1] * y[1] + (u128)x[2] * y[0] + (u128)x[3] * y4_19 +
         (u128)x[4] * y3_19;
  const u128 r3 = (u128)x[0] * y[3] + (u128)x[1] * y[2] + (u128)x[2] * y[1] + (u128)x[3] * y[0] +
         (u128)x[4] * y4_19;
  const u128 r4 = (u128)x[0] * y[4] + (u128)x[1] * y[3] + (u128)x[2] * y[2] + (u128)x[3] * y[1] +
         (u128)x[4] * y[0];
  return carry_wide(r0, r1, r2, r3, r4);
}

Fe fe_sq(const Fe& a) {
  const std::uint64_t* x = a.limb;
  const std::uint64_t x0_2 = 2 * x[0], x1_2 = 2 * x[1];
  const std::uint64_t x1_38 = 38 * x[1], x2_38 = 38 * x[2], x3_19 = 19 * x[3], x3_38 = 38 * x[3];
  const std::uint64_t x4_19 = 19 * x[4];
  const u128 r0 = (u128)x[0] * x[0] + (u128)x1_38 * x[4] + (u128)x2_38 * x[3];
  const u128 r1 = (u128)x0_2 * x[1] + (u128)x2_38 * x[4] + (u128)x3_19 * x[3];
  const u128 r2 = (u128)x0_2 * x[2] + (u128)x[1] * x[1] + (u128)x3_38 * x[4];
  const u128 r3 = (u128)x0_2 * x[3] + (u128)x1_2 * x[2] + (u128)x4_19 * x[4];
  const u128 r4 = (u128)x0_2 * x[4] + (u128)x1_2 * x[3] + (u128)x[2] * x[2];
  return carry_wide(r0, r1, r2, r3, r4);
}

bool fe_equal(const Fe& a, const Fe& b) { return fe_to_bytes(a) == fe_to_bytes(b); }

bool fe_is_zero(const Fe& a) { return fe_to_bytes(a) == Bytes32{}; }

bool fe_is_odd(const Fe& a) { return fe_to_bytes(a)[0] & 1; }

Fe fe_invert(const Fe& a) {
  // p - 2 = 2^255 - 21 = (2^250 - 1) * 2^5 + 11
  Fe a11;
  Fe t = pow_2_250_minus_1(a, a11);
  for (int i = 0; i < 5; ++i) t = fe_sq(t);
  return fe_mul(t, a11);
}

Fe fe_pow_p_minus_5_over_8(const Fe& a) {
  // (p - 5) / 8 = 2^252 - 3 = (2^250 - 1) * 2^2 + 1
  Fe a11;
  Fe t = pow_2_250_minus_1(a, a11);
  t = fe_sq(fe_sq(t));
  return fe_mul(t, a);
}

Fe fe_pow(const Fe& a, const std::uint8_t exponent[32]) {
  Fe result = fe_from_u64(1);
  for (int bit = 255; bit >= 0; --bit) {
    result = fe_sq(result);
    if (exponent[bit / 8] >> (bit % 8) & 1) result = fe_mul(result, a);
  }
  return result;
}
