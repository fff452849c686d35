// Scalars modulo the group order L = 2^252 + 27742317777372353535851937790883648493.
#pragma once
#include <cstdint>

#include "ed25519/field.h"

// True when the 32-byte little-endian number is below L.
bool scalar_below_order(const std::uint8_t scalar[32]);

// The 64-byte little-endian number (a SHA-512 digest) modulo L.
Bytes32 scalar_reduce(const std::uint8_t wide[64]);
