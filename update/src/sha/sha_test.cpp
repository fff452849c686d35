// SHA-256 and SHA-512 against NIST's published vectors (short, long and Monte Carlo messages),
// the padding boundaries and streaming in pieces. SHA-256 runs through every block
// compression this CPU has, so the portable form is tested even where the SHA instructions
// take over.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

#include "feed/feed_hex.h"
#include "sha/sha256.h"
#include "sha/sha512.h"
#include "test_data.h"

namespace {

struct ShaVector {
  std::string message;
  std::string digest_hex;
};

// The Len/Msg/MD triples of a NIST .rsp file ("Len = 0" comes with the placeholder "Msg = 00").
std::vector<ShaVector> read_rsp(const std::string& file) {
  // An unreadable file arrives here as empty text and yields no vectors; the callers catch that by
  // checking the number of vectors.
  std::istringstream in(read_test_file(vectors_path("hashes/SHA2/" + file)));
  std::vector<ShaVector> out;
  std::string line;
  long bits = 0;
  std::string msg;
  while (std::getline(in, line)) {
    // getline leaves the carriage return of a CRLF line in place, and it would end up in the
    // expected digest.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // rfind with position 0 can match only at the start of the line, so this is a prefix test.
    if (line.rfind("Len = ", 0) == 0) bits = std::stol(line.substr(6));
    // Len counts bits and must come before its Msg. For Len = 0 the placeholder 00 decodes to one
    // zero byte, which the cut to 0 bytes removes.
    if (line.rfind("Msg = ", 0) == 0) msg = unhex(line.substr(6)).substr(0, static_cast<std::size_t>(bits / 8));
    // MD closes a triple, so the vector is stored here with the message read last.
    if (line.rfind("MD = ", 0) == 0) out.push_back({msg, line.substr(5)});
  }
  return out;
}

// The Monte Carlo seed and the 100 checkpoint digests.
std::pair<std::string, std::vector<std::string>> read_monte(const std::string& file) {
  std::istringstream in(read_test_file(vectors_path("hashes/SHA2/" + file)));
  std::string line, seed;
  std::vector<std::string> checkpoints;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The seed is decoded to raw bytes, while the checkpoints stay as hexadecimal text for the
    // comparison.
    if (line.rfind("Seed = ", 0) == 0) seed = unhex(line.substr(7));
    if (line.rfind("MD = ", 0) == 0) checkpoints.push_back(line.substr(5));
  }
  return {seed, checkpoints};
}

// One block compression to test, with a name that tells in a failure message which one it was.
struct Implementation {
  const char* name;
  Sha256Blocks blocks;
};

// The portable form is in the list on any CPU; the other joins only when its pointer is not null,
// so a caller may use each entry without a check.
std::vector<Implementation> sha256_implementations() {
  std::vector<Implementation> all = {{"portable", sha256_blocks_portable}};
  if (sha256_blocks_cpu()) all.push_back({"sha-instructions", sha256_blocks_cpu()});
  return all;
}

// Goes through the hasher instead of sha256(), which would use the fastest form whatever was asked
// for.
std::string sha256_hex(std::string_view message, Sha256Blocks blocks) {
  Sha256 h;
  h.compress = blocks;
  sha256_update(h, message);
  return to_hex(sha256_finish(h));
}

std::string sha512_hex(std::string_view message) { return to_hex(sha512(message)); }

// SHAVS Monte Carlo: each step hashes the three digests before it, 1000 steps per checkpoint.
template <class Hash>
void run_monte(const std::string& file, Hash hash) {
  // The hash passed in must return raw digest bytes, not hexadecimal text, since its result
  // becomes part of the next message.
  auto [seed, checkpoints] = read_monte(file);
  // Without this check a file that could not be read would give no checkpoints and the loop would
  // pass without testing anything.
  ASSERT_EQ(checkpoints.size(), 100u);
  std::string md = seed;
  for (const std::string& expected : checkpoints) {
    // At each checkpoint the three places start out equal: the seed the first time, then the
    // digest of the checkpoint before.
    std::string m0 = md, m1 = md, m2 = md;
    for (int i = 0; i < 1000; ++i) {
      const std::string next = hash(m0 + m1 + m2);
      // The window slides by one: the oldest digest drops out and the new one enters at the end.
      m0 = m1;
      m1 = m2;
      m2 = next;
    }
    md = m2;
    // Each checkpoint builds on the one before, so after a mismatch the later ones would fail too;
    // the assertion stops at the first.
    ASSERT_EQ(to_hex(md), expected);
  }
}

TEST(Sha256, NistShortAndLongMessages) {
  for (const Implementation& impl : sha256_implementations()) {
    // Adds the form's name to failures in this scope, as the vectors are the same for each form.
    SCOPED_TRACE(impl.name);
    const auto short_vectors = read_rsp("SHA256ShortMsg.rsp");
    const auto long_vectors = read_rsp("SHA256LongMsg.rsp");
    // The exact counts make a missing or shortened vector file fail instead of passing with fewer
    // cases.
    ASSERT_EQ(short_vectors.size(), 65u);
    ASSERT_EQ(long_vectors.size(), 64u);
    for (const auto* vectors : {&short_vectors, &long_vectors}) {
      for (const ShaVector& v : *vectors) EXPECT_EQ(sha256_hex(v.message, impl.blocks), v.digest_hex);
    }
  }
}

TEST(Sha256, NistMonteCarlo) {
  for (const Implementation& impl : sha256_implementations()) {
    SCOPED_TRACE(impl.name);
    // The lambda hashes with the form under test and hands back the 32 digest bytes as a string,
    // ready to be joined into the next message.
    run_monte("SHA256Monte.rsp", [&](const std::string& m) {
      Sha256 h;
      h.compress = impl.blocks;
      sha256_update(h, m);
      const Sha256Digest d = sha256_finish(h);
      return std::string(d.begin(), d.end());
    });
  }
}

TEST(Sha512, NistShortAndLongMessages) {
  const auto short_vectors = read_rsp("SHA512ShortMsg.rsp");
  const auto long_vectors = read_rsp("SHA512LongMsg.rsp");
  ASSERT_EQ(short_vectors.size(), 129u);
  ASSERT_EQ(long_vectors.size(), 128u);
  for (const auto* vectors : {&short_vectors, &long_vectors}) {
    for (const ShaVector& v : *vectors) EXPECT_EQ(sha512_hex(v.message), v.digest_hex);
  }
}

TEST(Sha512, NistMonteCarlo) {
  run_monte("SHA512Monte.rsp", [](const std::string& m) {
    const Sha512Digest d = sha512(m);
    return std::string(d.begin(), d.end());
  });
}

TEST(Sha, EmptyAndAbc) {
  for (const Implementation& impl : sha256_implementations()) {
    // With no input the hash is that of a single block made of padding alone.
    EXPECT_EQ(sha256_hex("", impl.blocks), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256_hex("abc", impl.blocks), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  }
  EXPECT_EQ(sha512_hex(""),
            "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce"
            "47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e");
  EXPECT_EQ(sha512_hex("abc"),
            "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
            "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f");
}

// Messages of 'a' around the lengths where the padding spills into an extra block; the
// digests were computed independently (Python's hashlib).
TEST(Sha, PaddingBoundaries) {
  struct Case {
    std::size_t length;
    const char* digest;
  };
  // With 55 bytes, the 0x80 and the 8 length bytes fill one block of 64; from 56 on a second is
  // needed. At 63 the 0x80 is the last byte of the first block, and at 64 the padding has a block
  // of its own.
  const Case sha256_cases[] = {
      {55, "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
      {56, "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
      {57, "f13b2d724659eb3bf47f2dd6af1accc87b81f09f59f2b75e5c0bed6589dfe8c6"},
      {63, "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
      {64, "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
      {65, "635361c48bb9eab14198e76ea8ab7f1a41685d6ad62aa9146d301d4f17eb0ae0"},
  };
  for (const Implementation& impl : sha256_implementations()) {
    for (const Case& c : sha256_cases) {
      EXPECT_EQ(sha256_hex(std::string(c.length, 'a'), impl.blocks), c.digest) << c.length << " " << impl.name;
    }
  }
  // The same limits for blocks of 128 and a length of 16 bytes: 111 + 1 + 16 = 128 still fits in
  // one block, 112 does not.
  const Case sha512_cases[] = {
      {111, "fa9121c7b32b9e01733d034cfc78cbf67f926c7ed83e82200ef8681819692176"
       "0b4beff48404df811b953828274461673c68d04e297b0eb7b2b4d60fc6b566a2"},
      {112, "c01d080efd492776a1c43bd23dd99d0a2e626d481e16782e75d54c2503b5dc32"
       "bd05f0f1ba33e568b88fd2d970929b719ecbb152f58f130a407c8830604b70ca"},
      {113, "55ddd8ac210a6e18ba1ee055af84c966e0dbff091c43580ae1be703bdb85da31"
       "acf6948cf5bd90c55a20e5450f22fb89bd8d0085e39f85a86cc46abbca75e24d"},
      {127, "828613968b501dc00a97e08c73b118aa8876c26b8aac93df128502ab360f91ba"
       "b50a51e088769a5c1eff4782ace147dce3642554199876374291f5d921629502"},
      {128, "b73d1929aa615934e61a871596b3f3b33359f42b8175602e89f7e06e5f658a24"
       "3667807ed300314b95cacdd579f3e33abdfbe351909519a846d465c59582f321"},
      {129, "4f681e0bd53cda4b5a2041cc8a06f2eabde44fb16c951fbd5b87702f07aeab61"
       "1565b19c47fde30587177ebb852e3971bbd8d3fd30da18d71037dfbd98420429"},
  };
  for (const Case& c : sha512_cases) EXPECT_EQ(sha512_hex(std::string(c.length, 'a')), c.digest) << c.length;
}

// Every split of one message into two pieces, and pieces of the sizes a download delivers.
TEST(Sha256, StreamingGivesTheSameDigest) {
  std::mt19937 rng(5);
  std::string message(300, '\0');
  for (char& c : message) c = static_cast<char>(rng());
  for (const Implementation& impl : sha256_implementations()) {
    const std::string whole = sha256_hex(message, impl.blocks);
    // Splits 0 and 300 leave one piece empty; the ones between stop at each possible fill of the
    // pending block.
    for (std::size_t split = 0; split <= message.size(); ++split) {
      Sha256 h;
      h.compress = impl.blocks;
      sha256_update(h, message.substr(0, split));
      // An empty piece must change nothing, also while part of a block is pending.
      sha256_update(h, "");
      sha256_update(h, message.substr(split));
      ASSERT_EQ(to_hex(sha256_finish(h)), whole) << split;
    }
  }
  std::string big(300000, '\0');
  for (char& c : big) c = static_cast<char>(rng());
  const std::string whole = to_hex(sha256(big));
  // One byte at a time goes through the pending buffer alone, 64 keeps that buffer empty, 63 and
  // 65 move the block limit along the pieces, and 65536 hands over 1024 blocks at once.
  for (const std::size_t piece : {std::size_t(1), std::size_t(63), std::size_t(64), std::size_t(65), std::size_t(65536)}) {
    Sha256 h;
    // The last piece may be shorter, since substr stops at the end of the text.
    for (std::size_t at = 0; at < big.size(); at += piece) sha256_update(h, std::string_view(big).substr(at, piece));
    EXPECT_EQ(to_hex(sha256_finish(h)), whole) << piece;
  }
}

// The portable and the CPU block compression agree on random blocks in any number.
TEST(Sha256, BlockFormsAgree) {
  if (!sha256_blocks_cpu()) GTEST_SKIP() << "no SHA instructions on this CPU";
  std::mt19937 rng(11);
  for (int round = 0; round < 200; ++round) {
    // From 1 to 9 whole blocks, as the compression takes no partial ones.
    std::string data(64 * (1 + rng() % 9), '\0');
    for (char& c : data) c = static_cast<char>(rng());
    std::uint32_t a[8], b[8];
    // Both forms start from the same random state, so the comparison is not tied to the usual
    // initial values.
    for (int i = 0; i < 8; ++i) a[i] = b[i] = static_cast<std::uint32_t>(rng());
    const auto* p = reinterpret_cast<const std::uint8_t*>(data.data());
    sha256_blocks_portable(a, p, data.size() / 64);
    sha256_blocks_cpu()(b, p, data.size() / 64);
    ASSERT_TRUE(std::equal(a, a + 8, b));
  }
}

}  // namespace
