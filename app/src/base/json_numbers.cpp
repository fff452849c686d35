/*
 * Both functions go by the number type the JSON library stored and check the range before casting,
 * so no value wraps.
 */
#include "base/json_numbers.h"

#include <limits>

std::optional<std::uint64_t> non_negative_whole(const Json& value) {
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (value.is_number_integer() && value.get<std::int64_t>() >= 0) {
    return static_cast<std::uint64_t>(value.get<std::int64_t>());
  }
  return std::nullopt;
}

std::optional<std::int64_t> signed_whole(const Json& value) {
  if (value.is_number_unsigned()) {
    const auto v = value.get<std::uint64_t>();
    // 9223372036854775807 passes; 9223372036854775808 would turn negative in the cast.
    if (v > std::uint64_t(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(v);
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  return std::nullopt;
}
