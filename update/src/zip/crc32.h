// The CRC-32 of ZIP and zlib: reflected polynomial 0xEDB88320, initial value and final XOR
// 0xFFFFFFFF; the empty input gives 0.
#pragma once
#include <cstdint>
#include <string_view>

std::uint32_t crc32(std::string_view bytes);
