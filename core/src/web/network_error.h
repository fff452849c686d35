// The Spanish texts of network failures, telling the user what to check. Free of Windows calls.
#pragma once
#include <cstdint>
#include <string>

// "error de red <code>", with a hint in parentheses for the failures a user can act on. For a
// refused secure connection (12175) the hint comes from the TLS failure flags.
std::string network_error_description(std::uint32_t code, std::uint32_t secure_failure_flags);

// Why a secure connection was refused, from its TLS failure flags (the first rule that holds).
std::string secure_failure_text(std::uint32_t flags);
