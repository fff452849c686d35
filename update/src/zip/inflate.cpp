/*
 * Decodes a raw DEFLATE stream block by block into a string that cannot outgrow a given limit. A
 * loop reads each block's header and picks its decoder; fixed and dynamic blocks differ only in
 * where their code tables come from and then share one symbol loop. The bit reader and the output
 * live across blocks, so a copy may reach back into what an earlier block wrote. The first error
 * ends the run, and the bytes decoded until then are still handed out.
 */
#include "zip/inflate.h"

#include <algorithm>
#include <cstring>

#include "zip/bit_reader.h"
#include "zip/huffman.h"

namespace {

// Caps only the first allocation. A larger limit starts with this much room, and reserve() adds
// more once the output needs it.
constexpr std::uint64_t MAX_RESERVE = 256u << 20;
constexpr unsigned LITERAL_ROOT_BITS = 10;
constexpr unsigned DISTANCE_ROOT_BITS = 8;
// A code-length code has at most 7 bits, since its length is sent in 3, so this table never needs
// a second step.
constexpr unsigned LENGTH_ROOT_BITS = 7;
// 288 and 32 are also the most a dynamic header can announce (31 + 257 and 31 + 1), which keeps
// its lengths within their array.
constexpr unsigned LITERAL_SYMBOLS = 288;
constexpr unsigned DISTANCE_SYMBOLS = 32;

// Indexed by symbol - 257. Symbol 266 has base 13 and 1 extra bit, so it covers lengths 13 and 14.
constexpr std::uint16_t LENGTH_BASE[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                           31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::uint8_t LENGTH_EXTRA[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                           2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// Indexed by symbol. The last one, 29, has base 24577 and 13 extra bits, so it reaches 24577 +
// 8191 = 32768.
constexpr std::uint16_t DISTANCE_BASE[30] = {1,    2,    3,    4,    5,    7,     9,     13,    17,  25,
                                             33,   49,   65,   97,   129,  193,   257,   385,   513, 769,
                                             1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::uint8_t DISTANCE_EXTRA[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                             6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Code-length symbols are read in this order in a dynamic block's header.
constexpr std::uint8_t LENGTH_ORDER[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// build() stores this result in the table entries, so the symbol loop gets base and extra bits
// from the lookup itself.
SymbolMeaning literal_meaning(unsigned s) {
  if (s < 256) return {SymbolKind::plain, 0, static_cast<std::uint16_t>(s)};
  if (s == 256) return {SymbolKind::end, 0, 0};
  if (s <= 285) return {SymbolKind::base, LENGTH_EXTRA[s - 257], LENGTH_BASE[s - 257]};
  return {SymbolKind::bad, 0, 0};
}

SymbolMeaning distance_meaning(unsigned s) {
  if (s < 30) return {SymbolKind::base, DISTANCE_EXTRA[s], DISTANCE_BASE[s]};
  return {SymbolKind::bad, 0, 0};
}

SymbolMeaning code_length_meaning(unsigned s) {
  return {SymbolKind::plain, 0, static_cast<std::uint16_t>(s)};
}

// The decoded bytes, never more than the limit. Room grows by doubling; SLACK spare bytes past
// the room let a copy move 8 bytes at a time.
class Output {
 public:
  explicit Output(std::uint64_t limit) : limit_(limit) {
    room_ = static_cast<std::size_t>(std::min(limit, MAX_RESERVE));
    bytes_.resize(room_ + SLACK);
  }

  std::size_t size() const { return size_; }
  std::size_t spare() const { return room_ - size_; }  // bytes that fit without growing

  // Room for n more bytes; false past the limit.
  bool reserve(std::size_t n) {
    // room_ never exceeds limit_, so whatever fits here is within the limit too. size_ never
    // exceeds room_, so the subtraction cannot wrap.
    if (room_ - size_ >= n) return true;
    if (size_ + n > limit_) return false;
    // At least what is asked for, at most the limit: with room for 256 MiB and a limit of 300 MiB,
    // doubling stops at 300.
    room_ = static_cast<std::size_t>(
        std::min<std::uint64_t>(limit_, std::max<std::uint64_t>(2 * std::uint64_t(room_), size_ + n)));
    bytes_.resize(room_ + SLACK);
    return true;
  }

  // Does no check of its own; the caller must have reserved the byte or seen it in spare().
  void put(std::uint8_t b) { bytes_[size_++] = static_cast<char>(b); }

  // `length` bytes from `distance` back; distance is at most size(), room is reserved.
  void copy_back(std::size_t distance, std::size_t length) {
    char* to = bytes_.data() + size_;
    const char* from = to - distance;
    size_ += length;
    // The last chunk may write up to 7 bytes past the length: 258 bytes take 33 chunks, or 264
    // bytes. SLACK holds the excess, and later output overwrites it or take() cuts it off.
    if (distance >= 8) {
      // Overlapping copies still work 8 bytes at a time: each chunk is read after the bytes it
      // repeats were written.
      for (std::size_t i = 0; i < length; i += 8) std::memcpy(to + i, from + i, 8);
    } else if (distance == 1) {
      std::memset(to, *from, length);
    } else {
      // Distances 2 to 7 must go forward one byte at a time, because the copy reads bytes it has
      // just written: distance 3 and length 7 after "abc" append "abcabca".
      for (std::size_t i = 0; i < length; ++i) to[i] = from[i];
    }
  }

  // Cuts off the unused room and the slack, then moves the string out, so nothing may be written
  // afterwards.
  std::string take() {
    bytes_.resize(size_);
    return std::move(bytes_);
  }

 private:
  static constexpr std::size_t SLACK = 16;
  std::uint64_t limit_;
  std::string bytes_;
  std::size_t size_ = 0;
  std::size_t room_ = 0;
};

class Inflater {
 public:
  Inflater(std::string_view in, std::uint64_t limit) : in_(in), out_(limit) {}

  InflateError run() {
    for (;;) {
      std::uint32_t last = 0, type = 0;
      // The order is fixed by the format, and || keeps it: the last-block bit comes first, then
      // the two type bits.
      if (!in_.take(1, last) || !in_.take(2, type)) return InflateError::incomplete;
      InflateError e = InflateError::none;
      switch (type) {
        case 0: e = stored_block(); break;
        case 1: e = fixed_block(); break;
        case 2: e = dynamic_block(); break;
        default: return InflateError::invalid_block_type;
      }
      if (e != InflateError::none) return e;
      if (last) return InflateError::none;
    }
  }

  std::string take_output() { return out_.take(); }

 private:
  InflateError stored_block() {
    // The lengths start on a byte boundary, and refill() may already have buffered bytes beyond
    // it; this gives them back before the raw reads.
    in_.align_to_byte();
    const std::uint8_t* header = in_.take_bytes(4);
    if (!header) return InflateError::incomplete;
    const unsigned len = header[0] | header[1] << 8;
    const unsigned nlen = header[2] | header[3] << 8;
    // NLEN is the complement of LEN: 5 goes with 0xFFFA, and their XOR is 0xFFFF.
    if ((len ^ nlen) != 0xFFFF) return InflateError::invalid_stored_lengths;
    const std::uint8_t* data = in_.take_bytes(len);
    if (!data) return InflateError::incomplete;
    if (!out_.reserve(len)) return InflateError::output_too_large;
    for (unsigned i = 0; i < len; ++i) out_.put(data[i]);
    return InflateError::none;
  }

  InflateError fixed_block() {
    // Built when the first fixed block is met, then shared by every Inflater; it is const, and
    // lookups do not change it.
    static const FixedTables fixed;
    return codes(fixed.literals, fixed.distances);
  }

  InflateError dynamic_block() {
    std::uint32_t hlit = 0, hdist = 0, hclen = 0;
    if (!in_.take(5, hlit) || !in_.take(5, hdist) || !in_.take(4, hclen)) return InflateError::incomplete;
    const unsigned literal_count = hlit + 257, distance_count = hdist + 1;

    // Lengths that are not sent stay 0, which marks the symbol as unused.
    std::uint8_t code_lengths[19] = {};
    for (unsigned i = 0; i < hclen + 4; ++i) {
      std::uint32_t v = 0;
      if (!in_.take(3, v)) return InflateError::incomplete;
      code_lengths[LENGTH_ORDER[i]] = static_cast<std::uint8_t>(v);
    }
    HuffmanTable length_code(LENGTH_ROOT_BITS);
    length_code.build(code_lengths, 19, code_length_meaning);

    // The literal/length and distance lengths form one sequence; repeats may cross between them.
    std::uint8_t lengths[LITERAL_SYMBOLS + DISTANCE_SYMBOLS] = {};
    const unsigned total = literal_count + distance_count;
    unsigned index = 0;
    while (index < total) {
      const HuffmanEntry* entry = nullptr;
      if (const InflateError e = decode(length_code, entry); e != InflateError::none) return e;
      const unsigned symbol = entry->value;
      if (symbol < 16) {
        lengths[index++] = static_cast<std::uint8_t>(symbol);
        continue;
      }
      // Symbols 17 and 18 keep this 0 and write runs of unused symbols, 3 to 10 or 11 to 138 long;
      // symbol 16 repeats the previous length 3 to 6 times.
      std::uint8_t repeated = 0;
      std::uint32_t times = 0;
      if (symbol == 16) {
        if (index == 0) return InflateError::invalid_code;
        repeated = lengths[index - 1];
        if (!in_.take(2, times)) return InflateError::incomplete;
        times += 3;
      } else if (symbol == 17) {
        if (!in_.take(3, times)) return InflateError::incomplete;
        times += 3;
      } else {
        if (!in_.take(7, times)) return InflateError::incomplete;
        times += 11;
      }
      // Keeps the fill inside the announced lengths: with 258 in total, a run of 11 at index 250
      // would end at 261 and is refused.
      if (index + times > total) return InflateError::invalid_code;
      std::fill_n(lengths + index, times, repeated);
      index += times;
    }

    HuffmanTable literals(LITERAL_ROOT_BITS), distances(DISTANCE_ROOT_BITS);
    literals.build(lengths, literal_count, literal_meaning);
    // The distance lengths follow directly after the literal/length ones actually sent, not at a
    // fixed offset of 288.
    distances.build(lengths + literal_count, distance_count, distance_meaning);
    return codes(literals, distances);
  }

  // The next symbol. Failing to find a code is a bad code when 15 bits were there to look at,
  // and a cut-off stream when they were not.
  InflateError decode(const HuffmanTable& table, const HuffmanEntry*& entry) {
    if (in_.available() < MAX_CODE_BITS) in_.refill();
    entry = &table.lookup(in_.peek());
    const unsigned bits = entry->bits;
    // Near the end of the input, a match can be longer than the bits really left; it then counts
    // as a cut-off stream, and nothing is dropped.
    if (bits == 0 || bits > in_.available()) {
      return in_.available() < MAX_CODE_BITS ? InflateError::incomplete : InflateError::invalid_code;
    }
    in_.drop(bits);
    return InflateError::none;
  }

  // The symbols of one compressed block, up to its end code. While a whole length/distance
  // pair's bits are buffered and its longest copy fits, a symbol needs no checks but its own
  // (the fast path); near the end of the input or of the room, every step is checked.
  InflateError codes(const HuffmanTable& literals, const HuffmanTable& distances) {
    constexpr unsigned PAIR_BITS = 48;  // 15 + 5 for a length, 15 + 13 for a distance
    constexpr std::size_t LONGEST_COPY = 258;
    for (;;) {
      if (in_.available() < PAIR_BITS) in_.refill();
      // With too little room left, the checked path below calls reserve(), and once that has grown
      // the room this path takes over again.
      if (in_.available() >= PAIR_BITS && out_.spare() >= LONGEST_COPY) {
        const HuffmanEntry e = literals.lookup(in_.peek());
        // At least 48 bits are buffered here, so a miss is always a bad code and never a cut-off
        // stream.
        if (e.bits == 0) return InflateError::invalid_code;
        in_.drop(e.bits);
        if (e.kind == SymbolKind::plain) {
          out_.put(static_cast<std::uint8_t>(e.value));
          continue;
        }
        if (e.kind == SymbolKind::end) return InflateError::none;
        if (e.kind == SymbolKind::bad) return InflateError::invalid_code;
        const std::size_t length = e.value + in_.take_buffered(e.extra);
        const HuffmanEntry d = distances.lookup(in_.peek());
        if (d.bits == 0) return InflateError::invalid_code;
        in_.drop(d.bits);
        if (d.kind == SymbolKind::bad) return InflateError::invalid_code;
        const std::size_t distance = d.value + in_.take_buffered(d.extra);
        // copy_back() relies on this check. size() counts the output of all blocks so far, not
        // just this one.
        if (distance > out_.size()) return InflateError::distance_too_far;
        out_.copy_back(distance, length);
        continue;
      }

      const HuffmanEntry* entry = nullptr;
      if (const InflateError e = decode(literals, entry); e != InflateError::none) return e;
      if (entry->kind == SymbolKind::plain) {
        if (!out_.reserve(1)) return InflateError::output_too_large;
        out_.put(static_cast<std::uint8_t>(entry->value));
        continue;
      }
      if (entry->kind == SymbolKind::end) return InflateError::none;
      if (entry->kind == SymbolKind::bad) return InflateError::invalid_code;

      std::uint32_t extra = 0;
      if (!in_.take(entry->extra, extra)) return InflateError::incomplete;
      // Worked out before the distance is decoded, because decode() points entry at the distance's
      // entry.
      const std::size_t length = entry->value + extra;

      if (const InflateError e = decode(distances, entry); e != InflateError::none) return e;
      if (entry->kind == SymbolKind::bad) return InflateError::invalid_code;
      // With no extra bits, take() succeeds even at the end of the input and sets extra to 0, so
      // the length's value does not linger.
      if (!in_.take(entry->extra, extra)) return InflateError::incomplete;
      const std::size_t distance = entry->value + extra;

      if (distance > out_.size()) return InflateError::distance_too_far;
      if (!out_.reserve(length)) return InflateError::output_too_large;
      out_.copy_back(distance, length);
    }
  }

  // The codes of block type 1, made once.
  struct FixedTables {
    HuffmanTable literals{LITERAL_ROOT_BITS};
    HuffmanTable distances{DISTANCE_ROOT_BITS};
    FixedTables() {
      std::uint8_t lengths[LITERAL_SYMBOLS];
      // Symbols 286 and 287 are never valid but still need lengths: without them there would be
      // two fewer 8-bit codes, and all the 9-bit codes after those would shift.
      std::fill_n(lengths, 144, 8);
      std::fill_n(lengths + 144, 112, 9);
      std::fill_n(lengths + 256, 24, 7);
      std::fill_n(lengths + 280, 8, 8);
      literals.build(lengths, LITERAL_SYMBOLS, literal_meaning);
      std::uint8_t distance_lengths[30];
      // Only 30 of the 32 five-bit patterns get a code; the other two find an empty entry, which
      // decoding reports as an error.
      std::fill_n(distance_lengths, 30, 5);
      distances.build(distance_lengths, 30, distance_meaning);
    }
  };

  BitReader in_;
  Output out_;
};

}  // namespace

Inflated inflate_raw(std::string_view compressed, std::uint64_t expected_size) {
  Inflater inflater(compressed, expected_size);
  const InflateError error = inflater.run();
  // Taken on failure as well, and only after run() has finished. Output shorter than expected_size
  // is not an error here.
  return Inflated{inflater.take_output(), error};
}

std::string inflate_error_text(InflateError error) {
  const char* reason = "";
  switch (error) {
    // Success leaves here, before the prefix is added.
    case InflateError::none: return "";
    case InflateError::incomplete: reason = "datos incompletos"; break;
    case InflateError::invalid_block_type: reason = "invalid block type"; break;
    case InflateError::invalid_stored_lengths: reason = "invalid stored block lengths"; break;
    case InflateError::invalid_code: reason = "invalid code"; break;
    case InflateError::distance_too_far: reason = "invalid distance too far back"; break;
    case InflateError::output_too_large: reason = "more output than the entry's size"; break;
  }
  return std::string("Error -3 while decompressing data: ") + reason;
}
