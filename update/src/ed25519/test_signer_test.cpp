// The tests' signer gives the published keys and signatures of every sign.input vector.
#include <gtest/gtest.h>

#include <sstream>

#include "ed25519/ed25519.h"
#include "ed25519/test_signer.h"
#include "test_data.h"

namespace {

// Checks the tests' signer in two ways. The first test derives a key pair from each seed in a
// colon-separated vector file and compares the public key and the signature byte for byte. The
// second takes two random pairs and runs a signature through ed25519_verify, which must refuse it
// under the other key or for a message with one letter changed.
TEST(TestSigner, GivesThePublishedKeysAndSignatures) {
  std::istringstream in(read_test_file(vectors_path("asymmetric/Ed25519/sign.input")));
  std::string line;
  int count = 0;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string secret_hex, public_hex, message_hex, signed_hex;
    std::getline(fields, secret_hex, ':');
    std::getline(fields, public_hex, ':');
    std::getline(fields, message_hex, ':');
    std::getline(fields, signed_hex, ':');
    // 64 hex digits decode to 32 bytes, the exact size of seed_bytes, which the copy below relies
    // on.
    const std::string seed = unhex(secret_hex.substr(0, 64));
    std::array<std::uint8_t, 32> seed_bytes;
    std::copy(seed.begin(), seed.end(), seed_bytes.begin());
    const TestKeyPair keys = test_key_pair(seed_bytes);
    ASSERT_EQ(std::string(keys.public_key.begin(), keys.public_key.end()), unhex(public_hex)) << "vector " << count;
    // Only the first 64 bytes of the decoded field are compared, the length of an Ed25519
    // signature.
    ASSERT_EQ(test_sign(keys, unhex(message_hex)), unhex(signed_hex).substr(0, 64)) << "vector " << count;
    ++count;
  }
  // The exact count catches an empty or shortened file, for which the loop alone would pass.
  EXPECT_EQ(count, 1024);
}

TEST(TestSigner, RandomKeysSignWhatTheCheckAccepts) {
  const TestKeyPair a = random_test_key_pair(), b = random_test_key_pair();
  EXPECT_NE(a.public_key, b.public_key);
  const std::string sig = test_sign(a, "manifest");
  EXPECT_TRUE(ed25519_verify("manifest", a.public_key, sig));
  EXPECT_FALSE(ed25519_verify("manifest", b.public_key, sig));
  EXPECT_FALSE(ed25519_verify("manifesT", a.public_key, sig));
}

}  // namespace
