// The SHA-256 block compression, in a portable form and in one that uses the x86 SHA
// instructions; the fastest one this CPU runs is chosen at run time.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

// Compresses `count` consecutive 64-byte blocks into the state.
using Sha256Blocks = void (*)(std::uint32_t state[8], const std::uint8_t* blocks,
                              std::size_t count);

inline constexpr std::array<std::uint32_t, 8> SHA256_INITIAL_STATE = {
    0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
    0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

extern const std::uint32_t SHA256_ROUND_CONSTANTS[64];

void sha256_blocks_portable(std::uint32_t state[8], const std::uint8_t* blocks, std::size_t count);

// The SHA-instruction form, or nullptr when this CPU (or this build's target) lacks them.
Sha256Blocks sha256_blocks_cpu();

// sha256_blocks_cpu() when available, else the portable form. Decided once.
Sha256Blocks sha256_fastest_blocks();
