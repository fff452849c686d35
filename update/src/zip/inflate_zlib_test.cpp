// Random data compressed by zlib with random settings, and damaged streams that zlib still
// decodes, must come out as zlib says (native build only).
#include <gtest/gtest.h>
#include <zlib.h>

#include <random>

#include "zip/inflate.h"

namespace {

std::string zlib_deflate(const std::string& in, int level, int strategy, int mem_level) {
  z_stream z{};
  deflateInit2(&z, level, Z_DEFLATED, -15, mem_level, strategy);
  std::string out(deflateBound(&z, in.size()) + 64, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// zlib's output, or nothing when zlib does not reach the stream's end without error.
std::optional<std::string> zlib_inflate(const std::string& in, std::size_t limit) {
  std::string out(limit, '\0');
  z_stream z{};
  inflateInit2(&z, -15);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int r = inflate(&z, Z_FINISH);
  out.resize(z.total_out);
  inflateEnd(&z);
  if (r != Z_STREAM_END) return std::nullopt;
  return out;
}

TEST(InflateAgainstZlib, RandomDataAndSettings) {
  std::mt19937 rng(17);
  const int strategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED};
  int decoded_damaged = 0;
  for (int round = 0; round < 300; ++round) {
    // Text-like runs over a small alphabet mixed with noise, so every kind of block shows up.
    std::string data;
    const std::size_t size = rng() % (round % 10 == 0 ? 200000 : 5000);
    const unsigned alphabet = 2 + rng() % 60;
    while (data.size() < size) {
      if (rng() % 4 == 0 && data.size() > 10) {
        const std::size_t from = rng() % data.size();
        data += data.substr(from, rng() % 40);
      } else {
        data += static_cast<char>('a' + rng() % alphabet);
      }
    }
    const std::string stream = zlib_deflate(data, static_cast<int>(rng() % 10), strategies[rng() % 5], 1 + static_cast<int>(rng() % 9));
    const Inflated got = inflate_raw(stream, data.size());
    ASSERT_EQ(got.error, InflateError::none) << round;
    ASSERT_TRUE(got.bytes == data) << round;

    // Flip a few bits; when zlib still decodes the whole stream, so must this decoder.
    std::string damaged = stream;
    for (int k = 0; k < 3; ++k) damaged[rng() % damaged.size()] = static_cast<char>(damaged[rng() % damaged.size()] ^ (1 << (rng() % 8)));
    if (const std::optional<std::string> z = zlib_inflate(damaged, 2 * data.size() + 1000)) {
      const Inflated mine = inflate_raw(damaged, z->size());
      ASSERT_EQ(mine.error, InflateError::none) << round;
      ASSERT_TRUE(mine.bytes == *z) << round;
      ++decoded_damaged;
    }
  }
  EXPECT_GT(decoded_damaged, 0);
}

}  // namespace
