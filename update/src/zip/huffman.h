// Lookup tables for the canonical Huffman codes of DEFLATE.
//
// A code is found exactly as a decoder that reads one bit at a time would find it: codes of
// each length follow those of the length before, symbols sorted by length and then by value,
// and the first length whose range holds the bits read so far wins. Code sets are not checked
// for being over-subscribed or incomplete; such a set decodes the way that one-bit-at-a-time
// decoder would decode it. The table answers with the first ROOT bits of the input in one
// step, longer codes through a second step.
#pragma once
#include <cstdint>
#include <vector>

constexpr unsigned MAX_CODE_BITS = 15;

// What a symbol stands for once decoded.
enum class SymbolKind : std::uint8_t {
  plain,  // a literal byte, or a code-length symbol: `value` is the symbol itself
  base,   // a length or distance: `value` plus `extra` more bits
  end,    // end of block
  bad,    // a symbol the format does not use (literal/length 286, 287; distance 30, 31)
};

struct SymbolMeaning {
  SymbolKind kind;
  std::uint8_t extra;
  std::uint16_t value;
};

// One entry: the code's length in bits (0: no code starts with these bits), the symbol's
// meaning, or a link to a second-step table.
struct HuffmanEntry {
  std::uint8_t bits = 0;  // code length; for a link, how many further bits index its table
  SymbolKind kind = SymbolKind::plain;
  std::uint8_t extra = 0;
  bool link = false;
  std::uint16_t value = 0;  // for a link, where its table starts
};

class HuffmanTable {
 public:
  explicit HuffmanTable(unsigned root_bits) : root_bits_(root_bits) {}

  // Builds the code from one length (0 to 15, 0 = unused) per symbol; `meaning` tells what
  // each symbol stands for.
  void build(const std::uint8_t* lengths, unsigned symbols, SymbolMeaning (*meaning)(unsigned));

  // The entry for the next bits of the input (least significant first). Its `bits` is 0 when
  // no code of up to 15 bits starts with them.
  const HuffmanEntry& lookup(std::uint64_t input) const {
    const HuffmanEntry& first = entries_[input & ((1u << root_bits_) - 1)];
    if (!first.link) return first;
    return entries_[first.value + ((input >> root_bits_) & ((1u << first.bits) - 1))];
  }

 private:
  unsigned root_bits_;
  std::vector<HuffmanEntry> entries_;
};
