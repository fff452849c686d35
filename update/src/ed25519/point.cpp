#include "ed25519/point.h"

namespace {

bool y_below_p(const std::uint8_t bytes[32]) {
  // p = 2^255 - 19: y reaches it only as 0x7fff...ffed to 0x7fff...ffff.
  if ((bytes[31] & 0x7f) != 0x7f) return true;
  for (int i = 30; i >= 1; --i) {
    if (bytes[i] != 0xff) return true;
  }
  return bytes[0] < 0xed;
}

// x for a given y without the curve constants' help, so that making the constants can use it.
std::optional<Point> decode_with(const std::uint8_t bytes[32], const Fe& d, const Fe& sqrt_m1) {
  if (!y_below_p(bytes)) return std::nullopt;
  const bool x_sign = bytes[31] >> 7;
  const Fe y = fe_from_bytes(bytes);
  const Fe one = fe_from_u64(1);
  const Fe y2 = fe_sq(y);
  const Fe u = fe_sub(y2, one);
  const Fe v = fe_add(fe_mul(d, y2), one);
  // x^2 = u / v. Its square-root candidate (u/v)^((p+3)/8) is taken as u v^3 (u v^7)^((p-5)/8),
  // which needs no inversion; the candidate is right, right after a factor sqrt(-1), or there
  // is no x.
  Fe x;
  if (fe_is_zero(u)) {
    if (x_sign) return std::nullopt;
    x = fe_from_u64(0);
  } else {
    const Fe v3 = fe_mul(fe_sq(v), v);
    const Fe uv3 = fe_mul(u, v3);
    x = fe_mul(uv3, fe_pow_p_minus_5_over_8(fe_mul(uv3, fe_mul(v3, v))));
    const Fe vx2 = fe_mul(v, fe_sq(x));
    if (!fe_equal(vx2, u)) {
      if (!fe_equal(vx2, fe_neg(u))) return std::nullopt;
      x = fe_mul(x, sqrt_m1);
    }
    if (fe_is_odd(x) != x_sign) x = fe_neg(x);
  }
  return Point{x, y, one, fe_mul(x, y)};
}

CurveConstants make_curve() {
  CurveConstants c;
  c.d = fe_mul(fe_neg(fe_from_u64(121665)), fe_invert(fe_from_u64(121666)));
  c.d2 = fe_add(c.d, c.d);
  // (p - 1) / 4 = 2^253 - 5
  std::uint8_t exponent[32];
  exponent[0] = 0xfb;
  for (int i = 1; i < 31; ++i) exponent[i] = 0xff;
  exponent[31] = 0x1f;
  c.sqrt_m1 = fe_pow(fe_from_u64(2), exponent);
  const Bytes32 base_y = fe_to_bytes(fe_mul(fe_from_u64(4), fe_invert(fe_from_u64(5))));
  c.base = *decode_with(base_y.data(), c.d, c.sqrt_m1);
  return c;
}

}  // namespace

const CurveConstants& curve() {
  static const CurveConstants constants = make_curve();
  return constants;
}

Point point_identity() {
  return Point{fe_from_u64(0), fe_from_u64(1), fe_from_u64(1), fe_from_u64(0)};
}

Point point_add(const Point& p, const Point& q) {
  // RFC 8032, section 5.1.4.
  const Fe a = fe_mul(fe_sub(p.y, p.x), fe_sub(q.y, q.x));
  const Fe b = fe_mul(fe_add(p.y, p.x), fe_add(q.y, q.x));
  const Fe c = fe_mul(fe_mul(p.t, curve().d2), q.t);
  const Fe zz = fe_mul(p.z, q.z);
  const Fe d = fe_add(zz, zz);
  const Fe e = fe_sub(b, a), f = fe_sub(d, c), g = fe_add(d, c), h = fe_add(b, a);
  return Point{fe_mul(e, f), fe_mul(g, h), fe_mul(f, g), fe_mul(e, h)};
}

Point point_double(const Point& p) {
  // RFC 8032, section 5.1.4.
  const Fe a = fe_sq(p.x);
  const Fe b = fe_sq(p.y);
  const Fe zz = fe_sq(p.z);
  const Fe c = fe_add(zz, zz);
  const Fe h = fe_add(a, b);
  const Fe e = fe_sub(h, fe_sq(fe_add(p.x, p.y)));
  const Fe g = fe_sub(a, b);
  const Fe f = fe_add(c, g);
  return Point{fe_mul(e, f), fe_mul(g, h), fe_mul(f, g), fe_mul(e, h)};
}

Point point_negate(const Point& p) { return Point{fe_neg(p.x), p.y, p.z, fe_neg(p.t)}; }

namespace {

// The scalar as signed odd digits of at most WINDOW bits (width-w NAF): every non-zero digit is
// odd and below 2^(WINDOW-1) in size, and is followed by at least WINDOW - 1 zeros, so a pass
// from the top adds a point only about once per WINDOW + 1 bits.
constexpr int WINDOW = 5;
constexpr int ODD_MULTIPLES = 1 << (WINDOW - 2);  // P, 3P, ..., 15P

void signed_digits(const std::uint8_t scalar[32], std::int8_t digits[257]) {
  for (int i = 0; i < 256; ++i) digits[i] = scalar[i / 8] >> (i % 8) & 1;
  digits[256] = 0;
  for (int i = 0; i < 256; ++i) {
    if (digits[i] == 0) continue;
    // Fold the next bits into this digit while it stays within the window; a digit past
    // the limit borrows from the bit above instead.
    for (int j = 1; j < WINDOW && i + j < 257; ++j) {
      if (digits[i + j] == 0) continue;
      const int add = digits[i + j] << j;
      if (digits[i] + add < (1 << (WINDOW - 1))) {
        digits[i] = static_cast<std::int8_t>(digits[i] + add);
        digits[i + j] = 0;
      } else if (digits[i] - add > -(1 << (WINDOW - 1))) {
        digits[i] = static_cast<std::int8_t>(digits[i] - add);
        for (int k = i + j; k < 257; ++k) {  // add 1 at bit k, carrying upwards
          if (digits[k] == 0) {
            digits[k] = 1;
            break;
          }
          digits[k] = 0;
        }
      } else {
        break;
      }
    }
  }
}

// P, 3P, 5P, ... for the digits above; made for each use, nothing is kept.
void odd_multiples(const Point& p, Point table[ODD_MULTIPLES]) {
  const Point twice = point_double(p);
  table[0] = p;
  for (int i = 1; i < ODD_MULTIPLES; ++i) table[i] = point_add(table[i - 1], twice);
}

Point add_digit(const Point& sum, const Point table[ODD_MULTIPLES], int digit) {
  if (digit > 0) return point_add(sum, table[digit / 2]);
  return point_add(sum, point_negate(table[-digit / 2]));
}

}  // namespace

Point point_double_multiply(const std::uint8_t a[32], const Point& p, const std::uint8_t b[32],
                            const Point& q) {
  std::int8_t a_digits[257], b_digits[257];
  signed_digits(a, a_digits);
  signed_digits(b, b_digits);
  Point p_table[ODD_MULTIPLES], q_table[ODD_MULTIPLES];
  odd_multiples(p, p_table);
  odd_multiples(q, q_table);

  int top = 256;
  while (top >= 0 && a_digits[top] == 0 && b_digits[top] == 0) --top;
  Point sum = point_identity();
  for (int i = top; i >= 0; --i) {
    if (i < top) sum = point_double(sum);
    if (a_digits[i] != 0) sum = add_digit(sum, p_table, a_digits[i]);
    if (b_digits[i] != 0) sum = add_digit(sum, q_table, b_digits[i]);
  }
  return sum;
}

Bytes32 point_encode(const Point& p) {
  const Fe z_inv = fe_invert(p.z);
  const Fe x = fe_mul(p.x, z_inv);
  Bytes32 out = fe_to_bytes(fe_mul(p.y, z_inv));
  if (fe_is_odd(x)) out[31] |= 0x80;
  return out;
}

std::optional<Point> point_decode(const std::uint8_t bytes[32]) {
  return decode_with(bytes, curve().d, curve().sqrt_m1);
}
