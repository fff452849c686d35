// SHA-512 (FIPS 180-4) of one whole byte string; the signature check hashes small inputs.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

using Sha512Digest = std::array<std::uint8_t, 64>;

Sha512Digest sha512(std::string_view bytes);

// The block compression behind it: `count` consecutive 128-byte blocks into the state.
void sha512_blocks(std::uint64_t state[8], const std::uint8_t* blocks, std::size_t count);
