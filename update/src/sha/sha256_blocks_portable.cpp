/*
 * Compresses SHA-256 blocks in plain C++ and picks the form a hasher uses by default. Each 64-byte
 * block is loaded as 16 big-endian words and mixed into copies of the eight state words over 64
 * rounds; the result is then added to the state in place, so the state after one block is the
 * input of the next. The choice of form is made on the first request and kept.
 */
#include "sha/sha256_blocks.h"

const std::uint32_t SHA256_ROUND_CONSTANTS[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

namespace {

constexpr std::uint32_t rotr(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

// The casts matter: p[0] would otherwise become a signed int before the shift by 24.
std::uint32_t load_be32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// One round; the roles of a..h move one place per round, so callers pass them rotated instead
// of shifting eight variables.
inline void round(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t& d,
                  std::uint32_t e, std::uint32_t f, std::uint32_t g, std::uint32_t& h,
                  std::uint32_t wk) {
  // The bracket before wk takes the bit of f where e has a 1 and the bit of g where e has a 0.
  const std::uint32_t t1 = h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + (g ^ (e & (f ^ g))) + wk;
  // The last bracket gives the bit that at least two of a, b and c share.
  const std::uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) | (c & (a | b)));
  // The next call in the rotation passes this d as its e and this h as its a.
  d += t1;
  h = t1 + t2;
}

// Word t + 16 of the message schedule, in place of word t of a 16-word ring.
inline void extend(std::uint32_t w[16], int i) {
  // The index wraps: for i = 15 these are slots 0 and 13, which already hold words 16 and 29, so
  // callers must run i upwards from 0.
  const std::uint32_t w1 = w[(i + 1) & 15], w14 = w[(i + 14) & 15];
  w[i] += (rotr(w14, 17) ^ rotr(w14, 19) ^ (w14 >> 10)) + w[(i + 9) & 15] +
          (rotr(w1, 7) ^ rotr(w1, 18) ^ (w1 >> 3));
}

void compress_block(std::uint32_t state[8], const std::uint8_t* block) {
  std::uint32_t w[16];
#pragma GCC unroll 16
  for (int i = 0; i < 16; ++i) w[i] = load_be32(block + 4 * i);
  std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  std::uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
  const std::uint32_t* k = SHA256_ROUND_CONSTANTS;
  for (int t = 0; t < 64; t += 16, k += 16) {
    if (t > 0) {
#pragma GCC unroll 16
      for (int i = 0; i < 16; ++i) extend(w, i);
    }
#pragma GCC unroll 2
    for (int i = 0; i < 16; i += 8) {
      round(a, b, c, d, e, f, g, h, k[i] + w[i]);
      round(h, a, b, c, d, e, f, g, k[i + 1] + w[i + 1]);
      round(g, h, a, b, c, d, e, f, k[i + 2] + w[i + 2]);
      round(f, g, h, a, b, c, d, e, k[i + 3] + w[i + 3]);
      round(e, f, g, h, a, b, c, d, k[i + 4] + w[i + 4]);
      round(d, e, f, g, h, a, b, c, k[i + 5] + w[i + 5]);
      round(c, d, e, f, g, h, a, b, k[i + 6] + w[i + 6]);
      round(b, c, d, e, f, g, h, a, k[i + 7] + w[i + 7]);
    }
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  state[4] += e;
  state[5] += f;
  state[6] += g;
  state[7] += h;
}

}  // namespace

void sha256_blocks_portable(std::uint32_t state[8], const std::uint8_t* blocks, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) compress_block(state, blocks + 64 * i);
}

Sha256Blocks sha256_fastest_blocks() {
  static const Sha256Blocks fastest = sha256_blocks_cpu() ? sha256_blocks_cpu() : sha256_blocks_portable;
  return fastest;
}
