/*
 * Cuts input of any length into 64-byte blocks for the chosen compression, holding back an
 * incomplete block until more bytes or the padding fill it.
 */
#include "sha/sha256.h"

#include <cstring>

void sha256_update(Sha256& h, const void* data, std::size_t size) {
  auto in = static_cast<const std::uint8_t*>(data);
  h.total += size;
  if (h.pending_size > 0) {
    const std::size_t take = std::min(size, 64 - h.pending_size);
    std::memcpy(h.pending.data() + h.pending_size, in, take);
    h.pending_size += take;
    in += take;
    size -= take;
    if (h.pending_size < 64) return;
    h.compress(h.state.data(), h.pending.data(), 1);
    h.pending_size = 0;
  }
  if (size >= 64) {
    // Whole blocks go straight from the input, without a copy through pending.
    h.compress(h.state.data(), in, size / 64);
    in += size / 64 * 64;
    size %= 64;
  }
  if (size > 0) std::memcpy(h.pending.data(), in, size);
  h.pending_size = size;
}

Sha256Digest sha256_finish(Sha256& h) {
  // 0x80, zeros up to 56 modulo 64, then the message length in bits, big-endian.
  const std::uint64_t bits = h.total * 8;
  std::uint8_t padding[72] = {0x80};
  // With 55 bytes pending this gives 0 and the block ends at 64; with 56 it gives 63, which makes
  // 128.
  const std::size_t zeros = (64 + 56 - (h.pending_size + 1) % 64) % 64;
  for (int i = 0; i < 8; ++i) padding[1 + zeros + i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
  // This call adds the padding to h.total, so bits had to be taken before it.
  sha256_update(h, padding, 1 + zeros + 8);

  Sha256Digest digest;
  for (int i = 0; i < 8; ++i) {
    for (int j = 0; j < 4; ++j) digest[4 * i + j] = static_cast<std::uint8_t>(h.state[i] >> (24 - 8 * j));
  }
  return digest;
}

Sha256Digest sha256(std::string_view bytes) {
  Sha256 h;
  sha256_update(h, bytes);
  return sha256_finish(h);
}
