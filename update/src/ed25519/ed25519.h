// Ed25519 signature verification (RFC 8032, section 5.1.7), the check that the update feed
// comes from its maker.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

// True only when `signature` (which must be 64 bytes) is valid for `message` under
// `public_key`. The equation checked is [S]B = R + [k]A without the cofactor; points of small
// order are not refused.
bool ed25519_verify(std::string_view message, const std::array<std::uint8_t, 32>& public_key,
                    std::string_view signature);
