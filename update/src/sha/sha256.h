// SHA-256 (FIPS 180-4), fed piece by piece: the download hashes the package while it is written.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "sha/sha256_blocks.h"

using Sha256Digest = std::array<std::uint8_t, 32>;

struct Sha256 {
  std::array<std::uint32_t, 8> state = SHA256_INITIAL_STATE;
  std::array<std::uint8_t, 64> pending{};  // input not yet compressed, fewer than 64 bytes
  std::size_t pending_size = 0;
  std::uint64_t total = 0;  // bytes fed so far
  // The block compression: the CPU's SHA instructions when it has them, else portable code.
  Sha256Blocks compress = sha256_fastest_blocks();
};

// Any number of bytes, also none; may be called any number of times.
void sha256_update(Sha256& hasher, const void* data, std::size_t size);
inline void sha256_update(Sha256& hasher, std::string_view bytes) {
  sha256_update(hasher, bytes.data(), bytes.size());
}

// Pads and returns the digest; the hasher is used up.
Sha256Digest sha256_finish(Sha256& hasher);

// The digest of one whole byte string.
Sha256Digest sha256(std::string_view bytes);
