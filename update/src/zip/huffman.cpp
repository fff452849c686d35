#include "zip/huffman.h"

namespace {

// The code's bits in the order the stream delivers them: its first (most significant) bit
// lowest.
unsigned reverse_bits(unsigned code, unsigned length) {
  unsigned r = 0;
  for (unsigned i = 0; i < length; ++i) r |= ((code >> i) & 1) << (length - 1 - i);
  return r;
}

struct Code {
  unsigned code;  // as it stands in the stream, first bit lowest
  unsigned length;
  unsigned symbol;
};

// Every code that the one-bit-at-a-time decoder can reach, shortest first. At each length the
// reachable codes are those from `first` on (shorter prefixes all missed), and the ones below
// first + count of that length decode to the length's symbols in order.
std::vector<Code> reachable_codes(const std::uint8_t* lengths, unsigned symbols) {
  unsigned count[MAX_CODE_BITS + 1] = {};
  for (unsigned s = 0; s < symbols; ++s) ++count[lengths[s]];
  unsigned offset[MAX_CODE_BITS + 2] = {};
  for (unsigned len = 1; len <= MAX_CODE_BITS; ++len) offset[len + 1] = offset[len] + count[len];
  std::vector<unsigned> sorted(offset[MAX_CODE_BITS + 1]);
  for (unsigned s = 0; s < symbols; ++s) {
    if (lengths[s] != 0) sorted[offset[lengths[s]]++] = s;
  }

  std::vector<Code> codes;
  std::uint64_t first = 0;
  unsigned index = 0;
  for (unsigned len = 1; len <= MAX_CODE_BITS; ++len) {
    const std::uint64_t limit = std::min<std::uint64_t>(first + count[len], std::uint64_t(1) << len);
    for (std::uint64_t c = first; c < limit; ++c) {
      codes.push_back({reverse_bits(static_cast<unsigned>(c), len), len,
                       sorted[index + static_cast<unsigned>(c - first)]});
    }
    index += count[len];
    first = (first + count[len]) << 1;
  }
  return codes;
}

}  // namespace

void HuffmanTable::build(const std::uint8_t* lengths, unsigned symbols,
                         SymbolMeaning (*meaning)(unsigned)) {
  const unsigned root_size = 1u << root_bits_;
  const unsigned root_mask = root_size - 1;
  entries_.assign(root_size, HuffmanEntry{});
  const std::vector<Code> codes = reachable_codes(lengths, symbols);

  // Codes longer than the first step share a second-step table per first-step prefix, as
  // large as the longest code under that prefix needs. (The codes are prefix-free, so no
  // short code takes a prefix that long codes use.)
  for (const Code& c : codes) {
    if (c.length <= root_bits_) continue;
    HuffmanEntry& e = entries_[c.code & root_mask];
    e.link = true;
    e.bits = std::max<unsigned>(e.bits, c.length - root_bits_);
  }
  for (unsigned i = 0; i < root_size; ++i) {
    HuffmanEntry& e = entries_[i];
    if (!e.link) continue;
    e.value = static_cast<std::uint16_t>(entries_.size());
    entries_.resize(entries_.size() + (std::size_t(1) << e.bits));
  }

  for (const Code& c : codes) {
    const SymbolMeaning m = meaning(c.symbol);
    HuffmanEntry entry;
    entry.kind = m.kind;
    entry.extra = m.extra;
    entry.value = m.value;
    if (c.length <= root_bits_) {
      entry.bits = static_cast<std::uint8_t>(c.length);
      for (unsigned i = c.code; i < root_size; i += 1u << c.length) entries_[i] = entry;
    } else {
      const HuffmanEntry link = entries_[c.code & root_mask];
      const unsigned rest = c.length - root_bits_;
      entry.bits = static_cast<std::uint8_t>(c.length);
      for (unsigned i = c.code >> root_bits_; i < (1u << link.bits); i += 1u << rest) {
        entries_[link.value + i] = entry;
      }
    }
  }
}
