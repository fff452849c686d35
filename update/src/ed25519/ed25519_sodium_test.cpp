// Random keys, messages and signatures judged here and by libsodium (native build only). The
// two differ by design only on points of small order, which libsodium refuses; random inputs
// hit them with negligible probability, and the edge-case test covers them.
#include <gtest/gtest.h>
#include <sodium.h>

#include <random>

#include "ed25519/ed25519.h"

namespace {

TEST(Ed25519AgainstLibsodium, RandomSignaturesAndDamage) {
  ASSERT_GE(sodium_init(), 0);
  std::mt19937_64 rng(99);
  auto random_bytes = [&](std::size_t n) {
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(rng());
    return s;
  };
  int valid = 0;
  for (int round = 0; round < 300; ++round) {
    unsigned char seed[32], pk[64], sk[64], sig[64];
    const std::string seed_bytes = random_bytes(32);
    std::copy(seed_bytes.begin(), seed_bytes.end(), seed);
    crypto_sign_seed_keypair(pk, sk, seed);
    std::string message = random_bytes(rng() % 200);
    crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(message.data()), message.size(), sk);
    std::array<std::uint8_t, 32> key;
    std::copy(pk, pk + 32, key.begin());
    std::string signature(reinterpret_cast<const char*>(sig), 64);

    // Damage: none, one bit anywhere, random R, random S below 2^252, a random key.
    switch (round % 5) {
      case 0: break;
      case 1: {
        const std::size_t bit = rng() % (8 * (64 + 32));
        if (bit < 512) signature[bit / 8] = static_cast<char>(signature[bit / 8] ^ (1 << (bit % 8)));
        else key[(bit - 512) / 8] ^= static_cast<std::uint8_t>(1 << (bit % 8));
        break;
      }
      case 2: signature.replace(0, 32, random_bytes(32)); break;
      case 3: {
        std::string s = random_bytes(32);
        s[31] = static_cast<char>(s[31] & 0x0f);
        signature.replace(32, 32, s);
        break;
      }
      default: {
        const std::string k = random_bytes(32);
        std::copy(k.begin(), k.end(), key.begin());
      }
    }
    const bool sodium = crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.data()),
                                                    reinterpret_cast<const unsigned char*>(message.data()),
                                                    message.size(), key.data()) == 0;
    ASSERT_EQ(ed25519_verify(message, key, signature), sodium) << "round " << round;
    valid += sodium;
  }
  EXPECT_GE(valid, 60);  // the undamaged rounds at least
}

}  // namespace
