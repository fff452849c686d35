/*
 * Hashes a whole byte string with SHA-512 in one call. The full 128-byte blocks are compressed
 * straight from the input; what remains is copied into a local buffer, padded and compressed as
 * one or two more blocks. The eight state words are then written out as 64 big-endian bytes. The
 * state passes from block to block by being updated in place, so blocks must be fed in message
 * order.
 */
#include "sha/sha512.h"

#include <cstring>

namespace {

constexpr std::uint64_t INITIAL_STATE[8] = {
    0x6a09e667f3bcc908ULL, 0xbb67ae8584caa73bULL, 0x3c6ef372fe94f82bULL, 0xa54ff53a5f1d36f1ULL,
    0x510e527fade682d1ULL, 0x9b05688c2b3e6c1fULL, 0x1f83d9abfb41bd6bULL, 0x5be0cd19137e2179ULL};

constexpr std::uint64_t ROUND_CONSTANTS[80] = {
    0x428a2f98d728ae22ULL, 0x7137449123ef65cdULL, 0xb5c0fbcfec4d3b2fULL, 0xe9b5dba58189dbbcULL,
    0x3956c25bf348b538ULL, 0x59f111f1b605d019ULL, 0x923f82a4af194f9bULL, 0xab1c5ed5da6d8118ULL,
    0xd807aa98a3030242ULL, 0x12835b0145706fbeULL, 0x243185be4ee4b28cULL, 0x550c7dc3d5ffb4e2ULL,
    0x72be5d74f27b896fULL, 0x80deb1fe3b1696b1ULL, 0x9bdc06a725c71235ULL, 0xc19bf174cf692694ULL,
    0xe49b69c19ef14ad2ULL, 0xefbe4786384f25e3ULL, 0x0fc19dc68b8cd5b5ULL, 0x240ca1cc77ac9c65ULL,
    0x2de92c6f592b0275ULL, 0x4a7484aa6ea6e483ULL, 0x5cb0a9dcbd41fbd4ULL, 0x76f988da831153b5ULL,
    0x983e5152ee66dfabULL, 0xa831c66d2db43210ULL, 0xb00327c898fb213fULL, 0xbf597fc7beef0ee4ULL,
    0xc6e00bf33da88fc2ULL, 0xd5a79147930aa725ULL, 0x06ca6351e003826fULL, 0x142929670a0e6e70ULL,
    0x27b70a8546d22ffcULL, 0x2e1b21385c26c926ULL, 0x4d2c6dfc5ac42aedULL, 0x53380d139d95b3dfULL,
    0x650a73548baf63deULL, 0x766a0abb3c77b2a8ULL, 0x81c2c92e47edaee6ULL, 0x92722c851482353bULL,
    0xa2bfe8a14cf10364ULL, 0xa81a664bbc423001ULL, 0xc24b8b70d0f89791ULL, 0xc76c51a30654be30ULL,
    0xd192e819d6ef5218ULL, 0xd69906245565a910ULL, 0xf40e35855771202aULL, 0x106aa07032bbd1b8ULL,
    0x19a4c116b8d2d0c8ULL, 0x1e376c085141ab53ULL, 0x2748774cdf8eeb99ULL, 0x34b0bcb5e19b48a8ULL,
    0x391c0cb3c5c95a63ULL, 0x4ed8aa4ae3418acbULL, 0x5b9cca4f7763e373ULL, 0x682e6ff3d6b2b8a3ULL,
    0x748f82ee5defb2fcULL, 0x78a5636f43172f60ULL, 0x84c87814a1f0ab72ULL, 0x8cc702081a6439ecULL,
    0x90befffa23631e28ULL, 0xa4506cebde82bde9ULL, 0xbef9a3f7b2c67915ULL, 0xc67178f2e372532bULL,
    0xca273eceea26619cULL, 0xd186b8c721c0c207ULL, 0xeada7dd6cde0eb1eULL, 0xf57d4f7fee6ed178ULL,
    0x06f067aa72176fbaULL, 0x0a637dc5a2c898a6ULL, 0x113f9804bef90daeULL, 0x1b710b35131c471bULL,
    0x28db77f523047d84ULL, 0x32caab7b40c72493ULL, 0x3c9ebe0a15c9bebcULL, 0x431d67c49c100d4cULL,
    0x4cc5d4becb3e42b6ULL, 0x597f299cfc657e2aULL, 0x5fcb6fab3ad6faecULL, 0x6c44198c4a475817ULL};

// The rounds rename the eight working variables instead of shifting them, and the message
// schedule is kept in a 16-word ring; unrolled, everything stays in registers.
inline std::uint64_t rotr(std::uint64_t x, int n) { return (x >> n) | (x << (64 - n)); }

// Each step moves the earlier bytes up by eight bits, so the first byte ends at the top: 01 02 03
// 04 05 06 07 08 gives 0x0102030405060708 on any host.
inline std::uint64_t load_be64(const std::uint8_t* p) {
  std::uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v = v << 8 | p[i];
  return v;
}

// Round t: the roles of a..h move one place per round, so callers pass them rotated.
inline void round(std::uint64_t a, std::uint64_t b, std::uint64_t c, std::uint64_t& d,
                  std::uint64_t e, std::uint64_t f, std::uint64_t g, std::uint64_t& h,
                  std::uint64_t wk) {
  // The part with f and g is a choice by bits: f where e is 1, g where e is 0.
  const std::uint64_t t1 =
      h + (rotr(e, 14) ^ rotr(e, 18) ^ rotr(e, 41)) + (g ^ (e & (f ^ g))) + wk;
  // The part with a, b and c is their majority, bit by bit.
  const std::uint64_t t2 = (rotr(a, 28) ^ rotr(a, 34) ^ rotr(a, 39)) + ((a & b) | (c & (a | b)));
  d += t1;
  h = t1 + t2;
}

// Word t + 16 of the schedule, in place of word t of the ring.
inline void extend(std::uint64_t w[16], int i) {
  // Slots behind i already hold new words and those ahead still hold old ones; going through i
  // from 0 to 15 gives each sum the right mix.
  const std::uint64_t w1 = w[(i + 1) & 15], w14 = w[(i + 14) & 15];
  w[i] += (rotr(w14, 19) ^ rotr(w14, 61) ^ (w14 >> 6)) + w[(i + 9) & 15] +
          (rotr(w1, 1) ^ rotr(w1, 8) ^ (w1 >> 7));
}

void compress_block(std::uint64_t state[8], const std::uint8_t* block) {
  std::uint64_t w[16];
#pragma GCC unroll 16
  for (int i = 0; i < 16; ++i) w[i] = load_be64(block + 8 * i);
  std::uint64_t a = state[0], b = state[1], c = state[2], d = state[3];
  std::uint64_t e = state[4], f = state[5], g = state[6], h = state[7];
  const std::uint64_t* k = ROUND_CONSTANTS;
  // Five passes of 16 rounds: the first uses the message words as loaded, the four others renew
  // the whole ring before their rounds.
  for (int t = 0; t < 80; t += 16, k += 16) {
    if (t > 0) {
#pragma GCC unroll 16
      for (int i = 0; i < 16; ++i) extend(w, i);
    }
#pragma GCC unroll 2
    for (int i = 0; i < 16; i += 8) {
      // The names shift one place per line and are back in their first order after eight lines,
      // which is why the loop steps by 8.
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
  // The rounds worked on copies, so state still holds the values from before this block.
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

void sha512_blocks(std::uint64_t state[8], const std::uint8_t* blocks, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) compress_block(state, blocks + 128 * i);
}

Sha512Digest sha512(std::string_view bytes) {
  std::uint64_t state[8];
  // A copy, because the compression overwrites the state it is given.
  std::memcpy(state, INITIAL_STATE, sizeof state);
  const auto* in = reinterpret_cast<const std::uint8_t*>(bytes.data());
  // For 300 bytes this is 2 blocks and leaves a tail of 44; below 128 bytes it is 0 and the call
  // leaves the state as it was.
  const std::size_t whole = bytes.size() / 128;
  sha512_blocks(state, in, whole);

  // The tail, 0x80, zeros up to 112 modulo 128 and the length in bits as a 128-bit big-endian
  // number fill one or two last blocks.
  std::uint8_t last[256] = {};
  const std::size_t tail = bytes.size() % 128;
  // An empty view may have a null data pointer, which memcpy must not get even for zero bytes.
  if (tail > 0) std::memcpy(last, in + whole * 128, tail);
  last[tail] = 0x80;
  // The 0x80 and the 16 length bytes need 17 places: a tail of 111 fills one block exactly, while
  // 112 would need 129 bytes and so takes two.
  const std::size_t last_size = tail < 112 ? 128 : 256;
  const std::uint64_t size = bytes.size();
  // The length times 8 can exceed 64 bits; the three bits that the left shift drops are the ones
  // kept in bits_high.
  const std::uint64_t bits_high = size >> 61, bits_low = size << 3;
  for (int i = 0; i < 8; ++i) {
    // The length sits at the end of the last block in use, high half first, so its place depends
    // on last_size.
    last[last_size - 16 + i] = static_cast<std::uint8_t>(bits_high >> (56 - 8 * i));
    last[last_size - 8 + i] = static_cast<std::uint8_t>(bits_low >> (56 - 8 * i));
  }
  sha512_blocks(state, last, last_size / 128);

  Sha512Digest digest;
  for (int i = 0; i < 8; ++i) {
    for (int j = 0; j < 8; ++j) digest[8 * i + j] = static_cast<std::uint8_t>(state[i] >> (56 - 8 * j));
  }
  return digest;
}
