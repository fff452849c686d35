// Reads a DEFLATE stream's bits, least significant first, never past the end of the input.
#pragma once
#include <cstdint>
#include <cstring>
#include <string_view>

class BitReader {
 public:
  explicit BitReader(std::string_view in)
      : next_(reinterpret_cast<const std::uint8_t*>(in.data())), end_(next_ + in.size()) {}

  // Fills the buffer to at least 56 bits, or with whatever input is left. With 8 bytes left it
  // loads them at once and keeps only the whole bytes that fit.
  void refill() {
    if (end_ - next_ >= 8) {
      std::uint64_t word;
      std::memcpy(&word, next_, 8);
      buffer_ |= little_endian(word) << count_;
      next_ += (63 - count_) >> 3;
      count_ |= 56;
    } else {
      while (count_ <= 56 && next_ < end_) {
        buffer_ |= std::uint64_t(*next_++) << count_;
        count_ += 8;
      }
    }
  }

  unsigned available() const { return count_; }  // bits in the buffer
  std::uint64_t peek() const { return buffer_; }

  void drop(unsigned n) {
    buffer_ >>= n;
    count_ -= n;
  }

  // n (at most 32) bits, or false when the input ends first.
  bool take(unsigned n, std::uint32_t& value) {
    if (count_ < n) refill();
    if (count_ < n) return false;
    value = static_cast<std::uint32_t>(buffer_ & ((std::uint64_t(1) << n) - 1));
    drop(n);
    return true;
  }

  // n bits known to be in the buffer.
  std::uint32_t take_buffered(unsigned n) {
    const auto value = static_cast<std::uint32_t>(buffer_ & ((std::uint64_t(1) << n) - 1));
    drop(n);
    return value;
  }

  // Drops the rest of the current byte and hands back the whole bytes still buffered, so that
  // stored data can be read straight from the input.
  void align_to_byte() {
    drop(count_ % 8);
    next_ -= count_ / 8;
    buffer_ = 0;
    count_ = 0;
  }

  // Raw bytes after align_to_byte; nullptr when fewer than n are left.
  const std::uint8_t* take_bytes(std::size_t n) {
    if (static_cast<std::size_t>(end_ - next_) < n) return nullptr;
    const std::uint8_t* at = next_;
    next_ += n;
    return at;
  }

 private:
  static std::uint64_t little_endian(std::uint64_t word) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    return __builtin_bswap64(word);
#else
    return word;
#endif
  }

  const std::uint8_t* next_;
  const std::uint8_t* end_;
  std::uint64_t buffer_ = 0;
  unsigned count_ = 0;
};
