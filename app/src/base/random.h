// The program's random values: bytes from the system's cryptographic generator, uniform
// integers, passwords and call codes. IDs, ownership keys, passwords, call codes and the
// per-run token all come from here.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// 31 characters: no I, L, O, 0 or 1, which are easily mistaken when read aloud or typed.
inline constexpr std::string_view PASSWORD_ALPHABET = "ABCDEFGHJKMNPQRSTUVWXYZ23456789";
// 32 characters: no I, O, 0 or 1.
inline constexpr std::string_view CALL_CODE_ALPHABET = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";

// n bytes from the system's cryptographic generator. Never returns predictable bytes: when the
// system offers no generator at all, the process stops.
std::string random_bytes(std::size_t n);

// Uniform in 0 to n - 1 (n at least 1; 0 gives 0), by rejection: 32-bit draws at or above the
// largest multiple of n not above 2^32 - 1 are drawn again.
std::uint32_t random_below(std::uint32_t n);
// The same over another source of 32-bit draws.
std::uint32_t random_below(std::uint32_t n, const std::function<std::uint32_t()>& draw);

// 8 characters of PASSWORD_ALPHABET.
std::string new_password();

// 6 characters of CALL_CODE_ALPHABET.
std::string new_call_code();
