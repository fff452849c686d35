// Whole numbers read from JSON documents and request bodies. A number written with a fraction or
// an exponent is not whole, even when its value is.
#pragma once
#include <cstdint>
#include <optional>

#include "sys/json.h"

// 0 and up; nothing for negative, fractional, non-numbers.
std::optional<std::uint64_t> non_negative_whole(const Json& value);

// Within the signed 64-bit range; nothing for anything else.
std::optional<std::int64_t> signed_whole(const Json& value);
