// SHA-256 block compression with the x86 SHA extensions. The state lives in two registers,
// ABEF and CDGH (A in the highest lane), the layout SHA256RNDS2 works on; each SHA256RNDS2
// does two rounds, and SHA256MSG1/MSG2 extend the message schedule four words at a time.
#include "sha/sha256_blocks.h"
#include "sha/cpu_features.h"

#if defined(__x86_64__)
#include <immintrin.h>

namespace {

__attribute__((target("sha,sse4.1,ssse3")))
void sha256_blocks_sha_ni(std::uint32_t state[8], const std::uint8_t* blocks, std::size_t count) {
  // Big-endian message words: reverse the bytes within each 32-bit lane.
  const __m128i byte_swap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);

  const __m128i abcd = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state));
  const __m128i efgh = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4));
  const __m128i badc = _mm_shuffle_epi32(abcd, 0xB1);
  const __m128i hgfe = _mm_shuffle_epi32(efgh, 0x1B);
  __m128i abef = _mm_alignr_epi8(badc, hgfe, 8);     // lanes F, E, B, A
  __m128i cdgh = _mm_blend_epi16(hgfe, badc, 0xF0);  // lanes H, G, D, C

  for (std::size_t n = 0; n < count; ++n, blocks += 64) {
    const __m128i abef_in = abef;
    const __m128i cdgh_in = cdgh;
    __m128i w[4];
    for (int i = 0; i < 4; ++i) {
      w[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + 16 * i)),
                              byte_swap);
    }
#pragma GCC unroll 16
    for (int g = 0; g < 16; ++g) {
      // w[g % 4] holds words 4g..4g+3; from group 4 on they are made from the four before.
      if (g >= 4) {
        const __m128i older = w[g % 4], old = w[(g + 1) % 4];
        const __m128i recent = w[(g + 2) % 4], newest = w[(g + 3) % 4];
        __m128i x = _mm_sha256msg1_epu32(older, old);
        x = _mm_add_epi32(x, _mm_alignr_epi8(newest, recent, 4));
        w[g % 4] = _mm_sha256msg2_epu32(x, newest);
      }
      __m128i wk = _mm_add_epi32(
          w[g % 4], _mm_loadu_si128(reinterpret_cast<const __m128i*>(SHA256_ROUND_CONSTANTS + 4 * g)));
      // Two rounds make the old ABEF the new CDGH, so the registers swap roles in between.
      cdgh = _mm_sha256rnds2_epu32(cdgh, abef, wk);
      wk = _mm_shuffle_epi32(wk, 0x0E);
      abef = _mm_sha256rnds2_epu32(abef, cdgh, wk);
    }
    abef = _mm_add_epi32(abef, abef_in);
    cdgh = _mm_add_epi32(cdgh, cdgh_in);
  }

  const __m128i abef_rev = _mm_shuffle_epi32(abef, 0x1B);  // A, B, E, F
  const __m128i ghcd = _mm_shuffle_epi32(cdgh, 0xB1);      // G, H, C, D
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_blend_epi16(abef_rev, ghcd, 0xF0));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), _mm_alignr_epi8(ghcd, abef_rev, 8));
}

}  // namespace

Sha256Blocks sha256_blocks_cpu() {
  return cpu_has_sha256_instructions() ? sha256_blocks_sha_ni : nullptr;
}

#else

Sha256Blocks sha256_blocks_cpu() { return nullptr; }

#endif
