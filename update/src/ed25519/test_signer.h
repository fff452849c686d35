// Ed25519 signing (RFC 8032, section 5.1.6) for tests only: they sign feeds with a key pair
// made for the run. Never built into the program, which only verifies.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

struct TestKeyPair {
  std::array<std::uint8_t, 32> seed;        // the private key
  std::array<std::uint8_t, 32> public_key;  // its public half
};

// The key pair of a 32-byte seed.
TestKeyPair test_key_pair(const std::array<std::uint8_t, 32>& seed);

// A key pair from the system's random source.
TestKeyPair random_test_key_pair();

// The 64-byte signature of the message.
std::string test_sign(const TestKeyPair& keys, std::string_view message);
