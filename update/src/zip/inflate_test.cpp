// The DEFLATE decoder: zlib's streams at every level and strategy, a hand-made stream for
// every decoding error, cuts at every byte, the size bound, and agreement with the plain
// one-bit-at-a-time decoder on damaged streams.
#include <gtest/gtest.h>

#include <random>

#include "reference_inflate.h"
#include "test_data.h"
#include "zip/inflate.h"

namespace {

// Builds streams bit by bit: header fields least significant bit first, Huffman codes most
// significant bit first.
class BitWriter {
 public:
  BitWriter& field(unsigned value, unsigned bits) {
    for (unsigned i = 0; i < bits; ++i) bit(value >> i & 1);
    return *this;
  }
  BitWriter& code(unsigned value, unsigned bits) {
    for (unsigned i = bits; i-- > 0;) bit(value >> i & 1);
    return *this;
  }
  std::string bytes() const { return out_; }

 private:
  void bit(unsigned b) {
    if (count_ % 8 == 0) out_ += '\0';
    out_.back() = static_cast<char>(out_.back() | (b << (count_ % 8)));
    ++count_;
  }
  std::string out_;
  unsigned count_ = 0;
};

// A fixed-code block's header, and its literal codes (8 bits from 0x30 for 0-143).
BitWriter fixed_block() { return std::move(BitWriter().field(1, 1).field(1, 2)); }
void literal(BitWriter& w, unsigned char c) {
  if (c < 144) w.code(0x30 + c, 8);
  else w.code(0x190 + (c - 144), 9);
}

// A dynamic block whose code-length code gives symbols 16, 17, 18 and 0..15 the lengths that
// follow (all 19 sent), so the tests can write the length sequence they need.
BitWriter dynamic_header(unsigned hlit, unsigned hdist) {
  BitWriter w;
  w.field(1, 1).field(2, 2).field(hlit, 5).field(hdist, 5).field(15, 4);
  // Lengths in the order 16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15: five
  // bits suffice for 19 symbols, so every code-length symbol gets length 5.
  for (int i = 0; i < 19; ++i) w.field(5, 3);
  return w;
}
// With 19 symbols all of length 5, symbol s (sorted by value) has code s.
void length_symbol(BitWriter& w, unsigned s) { w.code(s, 5); }

struct ErrorCase {
  const char* what;
  std::string stream;
  InflateError error;
};

std::vector<ErrorCase> error_cases() {
  std::vector<ErrorCase> cases;
  cases.push_back({"empty input", "", InflateError::incomplete});
  cases.push_back({"header only", BitWriter().field(1, 1).field(1, 2).bytes(), InflateError::incomplete});
  cases.push_back({"block type 3", BitWriter().field(1, 1).field(3, 2).bytes(), InflateError::invalid_block_type});
  cases.push_back({"stored LEN and NLEN disagree", std::string("\x01\x05\x00\x00\x00", 5), InflateError::invalid_stored_lengths});
  cases.push_back({"stored block cut short", std::string("\x01\x05\x00\xfa\xff" "ab", 7), InflateError::incomplete});
  cases.push_back({"stored lengths cut short", std::string("\x01\x05\x00\xfa", 4), InflateError::incomplete});
  {
    BitWriter w = fixed_block();
    w.code(0xC6, 8);  // literal/length symbol 286
    cases.push_back({"literal/length symbol 286", w.bytes(), InflateError::invalid_code});
  }
  {
    BitWriter w = fixed_block();
    literal(w, 'a');
    // Length 3, then 11110: fixed blocks have codes for distances 0 to 29 only, so no code
    // starts with it; with 15 bits to look at that is a bad code, with fewer a cut-off stream.
    w.code(1, 7).code(30, 5);
    cases.push_back({"distance code 30, cut off", w.bytes(), InflateError::incomplete});
    w.code(0, 10);
    cases.push_back({"distance code 30", w.bytes(), InflateError::invalid_code});
  }
  {
    // A dynamic block with 32 distance lengths gives distance symbols 30 and 31 codes.
    BitWriter w = dynamic_header(1, 31);
    length_symbol(w, 2);  // literal 0: "10"
    length_symbol(w, 18);
    w.field(127, 7);  // 138 zeros
    length_symbol(w, 18);
    w.field(106, 7);      // 117 zeros, up to symbol 255
    length_symbol(w, 2);  // end of block: "11"
    length_symbol(w, 1);  // length 3: "0"
    length_symbol(w, 18);
    w.field(19, 7);       // distances 0 to 29 unused
    length_symbol(w, 1);  // distance symbol 30: "0"
    length_symbol(w, 1);  // distance symbol 31: "1"
    w.code(2, 2).code(0, 1).code(0, 1);
    cases.push_back({"distance symbol 30", w.bytes(), InflateError::invalid_code});
  }
  {
    BitWriter w = fixed_block();
    literal(w, 'a');
    w.code(1, 7).code(1, 5);  // length 3, distance 2 after one byte
    w.code(0, 7);
    cases.push_back({"distance past the start", w.bytes(), InflateError::distance_too_far});
  }
  {
    BitWriter w = fixed_block();
    w.code(1, 7).code(0, 5).code(0, 7);  // a copy before any output
    cases.push_back({"copy before any output", w.bytes(), InflateError::distance_too_far});
  }
  {
    BitWriter w = dynamic_header(0, 0);
    length_symbol(w, 16);  // repeat with nothing before it
    w.field(0, 2);
    cases.push_back({"repeat of no previous length", w.bytes(), InflateError::invalid_code});
  }
  {
    BitWriter w = dynamic_header(0, 0);  // 257 + 1 lengths
    length_symbol(w, 18);
    w.field(127, 7);  // 138 zeros
    length_symbol(w, 18);
    w.field(127, 7);  // 138 more: 276 > 258
    cases.push_back({"repeat past the last length", w.bytes(), InflateError::invalid_code});
  }
  {
    // One literal/length code of length 1 (symbol 0 = "0"); the bit 1 starts no code, and
    // 15 bits follow to prove it.
    BitWriter w = dynamic_header(0, 0);
    length_symbol(w, 1);  // symbol 0: length 1
    length_symbol(w, 18);
    w.field(127, 7);  // 138 zeros
    length_symbol(w, 18);
    w.field(107, 7);  // 118 zeros: 257 literal/length lengths
    length_symbol(w, 1);  // the one distance length
    w.code(0x7FFF, 15).field(0, 8);
    cases.push_back({"no code within 15 bits", w.bytes(), InflateError::invalid_code});
    BitWriter cut = dynamic_header(0, 0);
    length_symbol(cut, 1);
    length_symbol(cut, 18);
    cut.field(127, 7);
    length_symbol(cut, 18);
    cut.field(107, 7);
    length_symbol(cut, 1);
    cut.code(0x7, 3);
    cases.push_back({"no code, but fewer than 15 bits left", cut.bytes(), InflateError::incomplete});
  }
  {
    // No end-of-block code: the block can only run out of input.
    BitWriter w = dynamic_header(0, 0);
    length_symbol(w, 1);  // symbol 0 only
    length_symbol(w, 18);
    w.field(127, 7);
    length_symbol(w, 18);
    w.field(107, 7);
    length_symbol(w, 1);
    w.code(0, 1).code(0, 1).code(0, 1);
    cases.push_back({"no end-of-block code", w.bytes(), InflateError::incomplete});
  }
  return cases;
}

TEST(Inflate, EveryDecodingError) {
  for (const ErrorCase& c : error_cases()) {
    const Inflated got = inflate_raw(c.stream, 1000);
    EXPECT_EQ(got.error, c.error) << c.what;
    const Inflated reference = reference_inflate(c.stream, 1000);
    EXPECT_EQ(reference.error, c.error) << c.what << " (reference decoder)";
  }
  EXPECT_EQ(inflate_error_text(InflateError::incomplete), "Error -3 while decompressing data: datos incompletos");
  EXPECT_EQ(inflate_error_text(InflateError::invalid_block_type), "Error -3 while decompressing data: invalid block type");
  EXPECT_EQ(inflate_error_text(InflateError::invalid_stored_lengths),
            "Error -3 while decompressing data: invalid stored block lengths");
  EXPECT_EQ(inflate_error_text(InflateError::invalid_code), "Error -3 while decompressing data: invalid code");
  EXPECT_EQ(inflate_error_text(InflateError::distance_too_far),
            "Error -3 while decompressing data: invalid distance too far back");
}

TEST(Inflate, HandMadeBlocks) {
  // A stored block, a fixed block copying with overlap, then the last block; data after it is
  // ignored.
  BitWriter w;
  w.field(0, 1).field(0, 2);
  std::string stream = w.bytes() + std::string("\x03\x00\xfc\xff" "abc", 7);
  BitWriter f = fixed_block();
  literal(f, 'x');
  f.code(2, 7).code(0, 5);  // length 4, distance 1: xxxx
  f.code(0, 7);             // end of block
  stream += f.bytes() + "trailing bytes are ignored";
  const Inflated got = inflate_raw(stream, 100);
  EXPECT_EQ(got.error, InflateError::none);
  EXPECT_EQ(got.bytes, "abcxxxxx");
}

// Streams made by zlib: stored (level 0), fixed and dynamic blocks, flushed streams.
TEST(Inflate, ZlibStreamsAtEveryLevel) {
  const std::filesystem::path folder = fixtures_path("deflate");
  int streams = 0;
  bool block_type_seen[3] = {};
  for (const auto& item : std::filesystem::directory_iterator(folder)) {
    const std::string name = item.path().filename().string();
    if (!name.ends_with(".deflate")) continue;
    const std::string input = name.substr(0, name.find('.'));
    const std::string expected = read_test_file(folder / (input + ".raw"));
    const std::string stream = read_test_file(item.path());
    ASSERT_FALSE(stream.empty()) << name;
    block_type_seen[(static_cast<std::uint8_t>(stream[0]) >> 1) & 3] = true;
    const Inflated got = inflate_raw(stream, expected.size());
    ASSERT_EQ(got.error, InflateError::none) << name;
    ASSERT_TRUE(got.bytes == expected) << name;
    if (!expected.empty()) {
      EXPECT_EQ(inflate_raw(stream, expected.size() - 1).error, InflateError::output_too_large) << name;
    }
    ++streams;
  }
  EXPECT_GE(streams, 200);
  EXPECT_TRUE(block_type_seen[0] && block_type_seen[1] && block_type_seen[2]);
}

TEST(Inflate, CutAtEveryByte) {
  const std::filesystem::path folder = fixtures_path("deflate");
  for (const char* name : {"mixed.6.default.deflate", "text.1.fixed.deflate", "byte.0.default.deflate"}) {
    const std::string stream = read_test_file(folder / name);
    ASSERT_FALSE(stream.empty()) << name;
    const std::string cut_from = stream.substr(0, std::min<std::size_t>(stream.size(), 600));
    for (std::size_t n = 0; n < cut_from.size() && n < stream.size(); ++n) {
      const Inflated got = inflate_raw(std::string_view(stream).substr(0, n), 1 << 17);
      ASSERT_EQ(got.error, InflateError::incomplete) << name << " cut at " << n;
    }
  }
}

// Damaged streams: whatever the decoder says, the plain decoder says too.
TEST(Inflate, AgreesWithThePlainDecoderOnDamage) {
  const std::filesystem::path folder = fixtures_path("deflate");
  std::mt19937 rng(3);
  for (const char* name : {"text.9.default.deflate", "runs.6.rle.deflate", "mixed.1.fixed.deflate", "text.6.huffman.deflate"}) {
    const std::string stream = read_test_file(folder / name).substr(0, 3000);
    for (int round = 0; round < 150; ++round) {
      std::string damaged = stream;
      for (int k = 0; k < 1 + round % 3; ++k) {
        damaged[rng() % damaged.size()] = static_cast<char>(damaged[rng() % damaged.size()] ^ (1 << (rng() % 8)));
      }
      const Inflated got = inflate_raw(damaged, 200000);
      const Inflated reference = reference_inflate(damaged, 200000);
      ASSERT_EQ(got.error, reference.error) << name << " round " << round;
      ASSERT_TRUE(got.bytes == reference.bytes) << name << " round " << round;
    }
  }
  for (int round = 0; round < 2000; ++round) {
    std::string noise(1 + rng() % 64, '\0');
    for (char& c : noise) c = static_cast<char>(rng());
    const Inflated got = inflate_raw(noise, 5000);
    const Inflated reference = reference_inflate(noise, 5000);
    ASSERT_EQ(got.error, reference.error) << round;
    ASSERT_TRUE(got.bytes == reference.bytes) << round;
  }
}

TEST(Inflate, OutputNeverPassesTheExpectedSize) {
  // 1 MiB of zeros in a few hundred bytes.
  const std::string stream = read_test_file(fixtures_path("deflate/runs.9.default.deflate"));
  const std::string expected = read_test_file(fixtures_path("deflate/runs.raw"));
  for (const std::uint64_t limit : {std::uint64_t(0), std::uint64_t(1), std::uint64_t(100), std::uint64_t(expected.size() - 1)}) {
    const Inflated got = inflate_raw(stream, limit);
    EXPECT_EQ(got.error, InflateError::output_too_large) << limit;
    EXPECT_LE(got.bytes.size(), limit);
  }
  EXPECT_EQ(inflate_raw(stream, expected.size() + 1000).bytes, expected);
}

}  // namespace
