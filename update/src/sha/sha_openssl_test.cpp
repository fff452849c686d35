// Random inputs of random sizes hashed here and by OpenSSL (native build only).
#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <random>

#include "sha/sha256.h"
#include "sha/sha512.h"

namespace {

TEST(ShaAgainstOpenSsl, RandomInputs) {
  // The fixed seed gives the same inputs in each run, so a failure can be repeated.
  std::mt19937_64 rng(42);
  for (int round = 0; round < 400; ++round) {
    // The first 300 rounds take 0 to 299 bytes, around the padding limits; the last 100 go up to
    // 69999 bytes, many blocks in one call.
    std::string data(rng() % (round < 300 ? 300 : 70000), '\0');
    for (char& c : data) c = static_cast<char>(rng());
    const auto* p = reinterpret_cast<const unsigned char*>(data.data());

    unsigned char expected256[32], expected512[64];
    SHA256(p, data.size(), expected256);
    SHA512(p, data.size(), expected512);

    Sha256 portable;
    // A new hasher starts with the fastest form, so the portable one has to be set before any
    // input is fed.
    portable.compress = sha256_blocks_portable;
    sha256_update(portable, data);
    const Sha256Digest from_portable = sha256_finish(portable);
    ASSERT_TRUE(std::equal(from_portable.begin(), from_portable.end(), expected256)) << data.size();
    const Sha256Digest fastest = sha256(data);
    ASSERT_TRUE(std::equal(fastest.begin(), fastest.end(), expected256)) << data.size();
    const Sha512Digest d512 = sha512(data);
    ASSERT_TRUE(std::equal(d512.begin(), d512.end(), expected512)) << data.size();
  }
}

}  // namespace
