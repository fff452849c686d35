// Keys named by their KeyboardEvent code (the position on a US keyboard, "KeyA", "ShiftLeft"),
// as the technician's browser reports them. Most are sent by scan code, so the host's own
// keyboard layout decides the character; a few media and lock keys only by virtual key.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

struct ScanCode {
  std::uint16_t code = 0;  // make code of scan-code set 1
  bool extended = false;   // needs the E0 prefix
  bool operator==(const ScanCode&) const = default;
};

// Exact, case-sensitive matches; nothing for an unknown code.
std::optional<ScanCode> scan_code_for(std::string_view code);
std::optional<std::uint16_t> virtual_key_for(std::string_view code);
