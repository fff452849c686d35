#include "ed25519/ed25519.h"

#include <algorithm>
#include <string>

#include "ed25519/point.h"
#include "ed25519/scalar.h"
#include "sha/sha512.h"

bool ed25519_verify(std::string_view message, const std::array<std::uint8_t, 32>& public_key,
                    std::string_view signature) {
  if (signature.size() != 64) return false;
  const auto* sig = reinterpret_cast<const std::uint8_t*>(signature.data());
  const std::uint8_t* r_bytes = sig;
  const std::uint8_t* s_bytes = sig + 32;

  const std::optional<Point> a = point_decode(public_key.data());
  const std::optional<Point> r = point_decode(r_bytes);
  if (!a || !r) return false;
  if (!scalar_below_order(s_bytes)) return false;

  // k = SHA-512(R || A || message) modulo L, R and A as they stand in the input.
  std::string hashed;
  hashed.reserve(64 + message.size());
  hashed.append(signature.substr(0, 32));
  hashed.append(reinterpret_cast<const char*>(public_key.data()), 32);
  hashed.append(message);
  const Sha512Digest digest = sha512(hashed);
  const Bytes32 k = scalar_reduce(digest.data());

  // [S]B = R + [k]A, checked as [S]B + [k](-A) = R: one pass over both scalars shares the
  // doublings. R was decoded, so its bytes are its one encoding and compare as they stand.
  const Point left = point_double_multiply(s_bytes, curve().base, k.data(), point_negate(*a));
  const Bytes32 encoded = point_encode(left);
  return std::equal(encoded.begin(), encoded.end(), r_bytes);
}
