// Raw DEFLATE decoding (RFC 1951, no zlib or gzip header), for the entries of update packages.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

enum class InflateError {
  none,
  incomplete,              // the input ends before the last block does
  invalid_block_type,      // block type 3
  invalid_stored_lengths,  // LEN and NLEN of a stored block disagree
  invalid_code,            // no code within 15 bits, a symbol out of range, a bad repeat
  distance_too_far,        // a distance reaches before the start of the output
  output_too_large,        // more output than the expected size
};

struct Inflated {
  std::string bytes;  // the output so far when decoding failed
  InflateError error = InflateError::none;
};

// Decodes up to and including the block marked last; input after it is ignored. The output may
// not grow past `expected_size`, so a small entry cannot expand into a huge one; room for it
// is reserved up front, at most 256 MiB.
Inflated inflate_raw(std::string_view compressed, std::uint64_t expected_size);

// "Error -3 while decompressing data: " and the reason, the text a failed entry reports.
std::string inflate_error_text(InflateError error);
