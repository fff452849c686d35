/*
 * Decodes a raw DEFLATE stream into a string and stops at the first error. reference_inflate sets
 * up the bit reader, and run goes through the blocks: stored bytes are copied, while the Huffman
 * kinds build their tables with make_code and read symbols with decode. Input that ends too soon
 * throws Incomplete from whatever depth, and reference_inflate turns it into an error value.
 * Output written before an error stays in the result.
 */
#include "reference_inflate.h"

#include <vector>

namespace {

struct Incomplete {};

class Bits {
 public:
  explicit Bits(std::string_view in) : in_(in) {}
  unsigned bit() {
    if (pos_ / 8 >= in_.size()) throw Incomplete{};
    // Bits are taken from the low end of each byte: position 9 is the second-lowest bit of the
    // second byte.
    const unsigned b = static_cast<std::uint8_t>(in_[pos_ / 8]) >> (pos_ % 8) & 1;
    ++pos_;
    return b;
  }
  unsigned bits(unsigned n) {
    unsigned v = 0;
    // The first bit read becomes the lowest: 1, 1, 0 gives 3.
    for (unsigned i = 0; i < n; ++i) v |= bit() << i;
    return v;
  }
  // Rounds up to the next whole byte: 9 becomes 16, while 8 stays 8.
  void to_byte() { pos_ = (pos_ + 7) / 8 * 8; }

 private:
  std::string_view in_;
  std::size_t pos_ = 0;
};

struct Code {
  unsigned count[16] = {};
  std::vector<unsigned> symbols;  // by length, then value
};

// Lengths {2, 1, 0, 2} give the symbols {1, 0, 3}, with the codes 0, 10 and 11. Length 0 means
// that a symbol is unused, so it is left out. Unassigned codes are not refused here; decode fails
// when it meets one.
Code make_code(const std::vector<unsigned>& lengths) {
  Code c;
  for (unsigned len : lengths) ++c.count[len];
  for (unsigned len = 1; len <= 15; ++len) {
    for (unsigned s = 0; s < lengths.size(); ++s) {
      if (lengths[s] == len) c.symbols.push_back(s);
    }
  }
  return c;
}

// -1: no code within 15 bits.
int decode(Bits& in, const Code& c) {
  // With the lengths above and the bits 1, 1: the first bit gives code 1, past the single 1-bit
  // code, so index becomes 1, first 2 and code 2. The second bit makes code 3, and symbols[1 + 3 -
  // 2] is 3.
  long code = 0, first = 0, index = 0;
  for (unsigned len = 1; len <= 15; ++len) {
    code |= in.bit();
    const long count = c.count[len];
    if (code - first < count) return static_cast<int>(c.symbols[static_cast<std::size_t>(index + code - first)]);
    index += count;
    first = (first + count) << 1;
    code <<= 1;
  }
  return -1;
}

const unsigned LENGTH_BASE[29] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
const unsigned LENGTH_EXTRA[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
const unsigned DIST_BASE[30] = {1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
const unsigned DIST_EXTRA[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

InflateError run(Bits& in, std::string& out, std::uint64_t limit) {
  for (;;) {
    const unsigned last = in.bit();
    const unsigned type = in.bits(2);
    if (type == 3) return InflateError::invalid_block_type;
    if (type == 0) {
      in.to_byte();
      const unsigned len = in.bits(16), nlen = in.bits(16);
      if ((len ^ nlen) != 0xFFFF) return InflateError::invalid_stored_lengths;
      std::string block;
      for (unsigned i = 0; i < len; ++i) block += static_cast<char>(in.bits(8));
      // The block is read whole before this test, so a cut-off block counts as incomplete even
      // when it would also pass the limit, and none of it reaches the output.
      if (out.size() + len > limit) return InflateError::output_too_large;
      out += block;
    } else {
      std::vector<unsigned> lit, dist;
      if (type == 1) {
        // Symbols 286 and 287 are refused when read but need their places here: without them the
        // 9-bit codes would start at 396 instead of 400.
        lit.assign(288, 8);
        for (unsigned s = 144; s < 256; ++s) lit[s] = 9;
        for (unsigned s = 256; s < 280; ++s) lit[s] = 7;
        dist.assign(30, 5);
      } else {
        const unsigned nlit = in.bits(5) + 257, ndist = in.bits(5) + 1, ncode = in.bits(4) + 4;
        static const unsigned order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
        std::vector<unsigned> code_lengths(19, 0);
        for (unsigned i = 0; i < ncode; ++i) code_lengths[order[i]] = in.bits(3);
        const Code lencode = make_code(code_lengths);
        std::vector<unsigned> lengths;
        while (lengths.size() < nlit + ndist) {
          const int sym = decode(in, lencode);
          if (sym < 0) return InflateError::invalid_code;
          if (sym < 16) {
            lengths.push_back(static_cast<unsigned>(sym));
            continue;
          }
          unsigned value = 0, times;
          if (sym == 16) {
            if (lengths.empty()) return InflateError::invalid_code;
            value = lengths.back();
            times = 3 + in.bits(2);
          } else if (sym == 17) {
            times = 3 + in.bits(3);
          } else {
            times = 11 + in.bits(7);
          }
          // Both sets of lengths form one list, so a repeat may cross from the literals into the
          // distances, but not past the end.
          if (lengths.size() + times > nlit + ndist) return InflateError::invalid_code;
          lengths.insert(lengths.end(), times, value);
        }
        lit.assign(lengths.begin(), lengths.begin() + nlit);
        dist.assign(lengths.begin() + nlit, lengths.end());
      }
      const Code lc = make_code(lit), dc = make_code(dist);
      for (;;) {
        const int sym = decode(in, lc);
        if (sym < 0 || sym > 285) return InflateError::invalid_code;
        if (sym < 256) {
          if (out.size() + 1 > limit) return InflateError::output_too_large;
          out += static_cast<char>(sym);
          continue;
        }
        if (sym == 256) break;
        // Symbol 266 has base 13 and one extra bit, so it means length 13 or 14.
        const unsigned length = LENGTH_BASE[sym - 257] + in.bits(LENGTH_EXTRA[sym - 257]);
        const int dsym = decode(in, dc);
        if (dsym < 0 || dsym > 29) return InflateError::invalid_code;
        const unsigned distance = DIST_BASE[dsym] + in.bits(DIST_EXTRA[dsym]);
        // Tested before the limit, so a copy that breaks both rules reports the distance;
        // inflate_raw has to choose the same error.
        if (distance > out.size()) return InflateError::distance_too_far;
        if (out.size() + length > limit) return InflateError::output_too_large;
        // Copies one byte at a time because the source may overlap the new output: after "ab",
        // distance 2 and length 5 append "ababa".
        for (unsigned i = 0; i < length; ++i) out += out[out.size() - distance];
      }
    }
    if (last) return InflateError::none;
  }
}

}  // namespace

Inflated reference_inflate(std::string_view compressed, std::uint64_t limit) {
  Inflated result;
  Bits in(compressed);
  try {
    result.error = run(in, result.bytes, limit);
  } catch (const Incomplete&) {
    result.error = InflateError::incomplete;
  }
  return result;
}
