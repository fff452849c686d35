// A second DEFLATE decoder for tests and fuzzing, written for plainness rather than speed: it
// reads one bit at a time and finds each code by walking the code lengths, exactly as the
// package reader's decoding rules are stated. inflate_raw must agree with it on every input,
// output and error alike.
#pragma once
#include <cstdint>
#include <string_view>

#include "zip/inflate.h"

Inflated reference_inflate(std::string_view compressed, std::uint64_t limit);
