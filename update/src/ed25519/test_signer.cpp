/*
 * Signs messages with Ed25519 on top of the point and scalar arithmetic. A seed's hash gives a
 * clamped scalar a and a prefix; [a]B is the public key. The signature is the encoding of R =
 * [r]B, with r hashed from prefix and message, followed by s = k * a + r modulo L, where k hashes
 * R, public key and message.
 */
#include "ed25519/test_signer.h"

#include <random>

#include "ed25519/point.h"
#include "ed25519/scalar.h"
#include "sha/sha512.h"

namespace {

std::string_view bytes_of(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// [s]B, encoded.
Bytes32 base_multiple(const std::uint8_t s[32]) {
  // A zero scalar has no non-zero digits, so the second point is never added.
  const std::uint8_t zero[32] = {};
  return point_encode(point_double_multiply(s, curve().base, zero, point_identity()));
}

// SHA-512 of the parts, one after another, modulo L.
Bytes32 hash_to_scalar(std::initializer_list<std::string_view> parts) {
  std::string joined;
  for (std::string_view p : parts) joined.append(p);
  return scalar_reduce(sha512(joined).data());
}

// (a * b + c) modulo L, the three below 2^256: the product is at most 512 bits wide.
Bytes32 multiply_add(const Bytes32& a, const Bytes32& b, const Bytes32& c) {
  // A column sums at most 32 * 255 * 255 = 2080800 before c, so carrying can wait until the end.
  std::uint32_t wide[64] = {};
  for (int i = 0; i < 32; ++i) {
    for (int j = 0; j < 32; ++j) wide[i + j] += std::uint32_t{a[i]} * b[j];
  }
  for (int i = 0; i < 32; ++i) wide[i] += c[i];
  std::uint8_t out[64];
  std::uint32_t carry = 0;
  for (int i = 0; i < 64; ++i) {
    const std::uint32_t v = wide[i] + carry;
    out[i] = static_cast<std::uint8_t>(v);
    carry = v >> 8;
  }
  return scalar_reduce(out);
}

struct Expanded {
  Bytes32 scalar;  // a, clamped
  Bytes32 prefix;  // the second half of the seed's hash
};

Expanded expand(const std::array<std::uint8_t, 32>& seed) {
  const Sha512Digest h = sha512(bytes_of(seed.data(), 32));
  Expanded e;
  std::copy(h.begin(), h.begin() + 32, e.scalar.begin());
  std::copy(h.begin() + 32, h.end(), e.prefix.begin());
  // Clears the low three bits, making the scalar a multiple of 8; the next lines fix its top bit
  // at 254.
  e.scalar[0] &= 248;
  e.scalar[31] &= 127;
  e.scalar[31] |= 64;
  return e;
}

}  // namespace

TestKeyPair test_key_pair(const std::array<std::uint8_t, 32>& seed) {
  TestKeyPair keys;
  keys.seed = seed;
  keys.public_key = base_multiple(expand(seed).scalar.data());
  return keys;
}

TestKeyPair random_test_key_pair() {
  std::random_device source;
  std::array<std::uint8_t, 32> seed;
  for (auto& b : seed) b = static_cast<std::uint8_t>(source());
  return test_key_pair(seed);
}

std::string test_sign(const TestKeyPair& keys, std::string_view message) {
  const Expanded e = expand(keys.seed);
  const std::string_view public_key = bytes_of(keys.public_key.data(), 32);
  // r must differ between messages: two signatures sharing r but not k would reveal a.
  const Bytes32 r = hash_to_scalar({bytes_of(e.prefix.data(), 32), message});
  const Bytes32 big_r = base_multiple(r.data());
  const Bytes32 k = hash_to_scalar({bytes_of(big_r.data(), 32), public_key, message});
  const Bytes32 s = multiply_add(k, e.scalar, r);
  std::string signature(bytes_of(big_r.data(), 32));
  signature.append(bytes_of(s.data(), 32));
  return signature;
}
