// Points of the Edwards curve -x^2 + y^2 = 1 + d x^2 y^2 over the field modulo 2^255 - 19, in
// extended coordinates (X, Y, Z, T) with x = X/Z, y = Y/Z and x*y = T/Z.
#pragma once
#include <optional>

#include "ed25519/field.h"

struct Point {
  Fe x, y, z, t;
};

Point point_identity();

// P + Q. The formula is complete on this curve: it holds for every pair, P = Q included.
Point point_add(const Point& p, const Point& q);

// 2P, by the cheaper doubling formula (also complete).
Point point_double(const Point& p);

Point point_negate(const Point& p);

// [a]P + [b]Q for 256-bit little-endian scalars: one pass from the highest bit down that
// doubles once per bit and adds P, Q or P + Q as the two bits say.
Point point_double_multiply(const std::uint8_t a[32], const Point& p, const std::uint8_t b[32],
                            const Point& q);

// The 32-byte encoding: y fully reduced, the lowest bit of x in bit 255.
Bytes32 point_encode(const Point& p);

// Decodes an encoding; nothing when y is not below p, when y is not on the curve, or for x = 0
// with the sign bit set.
std::optional<Point> point_decode(const std::uint8_t bytes[32]);

// The curve's constants, made once on first use (safe when several threads verify at once).
struct CurveConstants {
  Fe d;        // -121665 / 121666
  Fe d2;       // 2d, as the addition formula uses it
  Fe sqrt_m1;  // 2^((p - 1) / 4), a square root of -1
  Point base;  // B: y = 4/5, x even
};
const CurveConstants& curve();
