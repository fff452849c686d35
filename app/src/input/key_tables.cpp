/*
 * Translates KeyboardEvent code strings into keyboard codes through two independent lookups. The
 * scan-code lookup recognises letters, digits and function keys by their pattern, then searches a
 * table of named keys; the virtual-key lookup searches a short list of its own. The tables are
 * constant and no state is kept, so calls may come in any order. No code is found by both lookups.
 */
#include "input/key_tables.h"

#include <array>
#include <utility>

namespace {

// Letters A..Z in order.
constexpr std::array<std::uint8_t, 26> LETTER_SCAN_CODES = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

// The flag is part of the key's identity: Enter and NumpadEnter share scan code 0x1C and differ
// only in it.
struct NamedKey {
  std::string_view code;
  std::uint8_t scan;
  bool extended;
};

// Names must be unique, since the search stops at the first match, but values may repeat: MetaLeft
// and OSLeft are two names for one key.
constexpr NamedKey NAMED_KEYS[] = {
    {"Escape", 0x01, false},         {"Minus", 0x0C, false},          {"Equal", 0x0D, false},
    {"Backspace", 0x0E, false},      {"Tab", 0x0F, false},            {"BracketLeft", 0x1A, false},
    {"BracketRight", 0x1B, false},   {"Enter", 0x1C, false},          {"ControlLeft", 0x1D, false},
    {"Semicolon", 0x27, false},      {"Quote", 0x28, false},          {"Backquote", 0x29, false},
    {"ShiftLeft", 0x2A, false},      {"Backslash", 0x2B, false},      {"Comma", 0x33, false},
    {"Period", 0x34, false},         {"Slash", 0x35, false},          {"ShiftRight", 0x36, false},
    {"NumpadMultiply", 0x37, false}, {"AltLeft", 0x38, false},        {"Space", 0x39, false},
    {"CapsLock", 0x3A, false},       {"ScrollLock", 0x46, false},     {"Numpad7", 0x47, false},
    {"Numpad8", 0x48, false},        {"Numpad9", 0x49, false},        {"NumpadSubtract", 0x4A, false},
    {"Numpad4", 0x4B, false},        {"Numpad5", 0x4C, false},        {"Numpad6", 0x4D, false},
    {"NumpadAdd", 0x4E, false},      {"Numpad1", 0x4F, false},        {"Numpad2", 0x50, false},
    {"Numpad3", 0x51, false},        {"Numpad0", 0x52, false},        {"NumpadDecimal", 0x53, false},
    {"IntlBackslash", 0x56, false},  {"IntlRo", 0x73, false},         {"IntlYen", 0x7D, false},
    {"NumpadEnter", 0x1C, true},     {"ControlRight", 0x1D, true},    {"NumpadDivide", 0x35, true},
    {"PrintScreen", 0x37, true},     {"AltRight", 0x38, true},        {"Home", 0x47, true},
    {"ArrowUp", 0x48, true},         {"PageUp", 0x49, true},          {"ArrowLeft", 0x4B, true},
    {"ArrowRight", 0x4D, true},      {"End", 0x4F, true},             {"ArrowDown", 0x50, true},
    {"PageDown", 0x51, true},        {"Insert", 0x52, true},          {"Delete", 0x53, true},
    {"MetaLeft", 0x5B, true},        {"OSLeft", 0x5B, true},          {"MetaRight", 0x5C, true},
    {"OSRight", 0x5C, true},         {"ContextMenu", 0x5D, true},
};

constexpr std::pair<std::string_view, std::uint16_t> VIRTUAL_KEYS[] = {
    {"Pause", 0x13},           {"NumLock", 0x90},        {"AudioVolumeMute", 0xAD},
    {"AudioVolumeDown", 0xAE}, {"AudioVolumeUp", 0xAF},  {"MediaTrackNext", 0xB0},
    {"MediaTrackPrevious", 0xB1}, {"MediaPlayPause", 0xB3},
};

// The number after a prefix ("Digit+5", "F012"): decimal, an optional "+", leading zeros
// allowed, within 16 bits; nothing for anything else.
std::optional<unsigned> small_number(std::string_view text) {
  // Only one sign is removed, so "++5" still fails at the second plus.
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  // Tested after the sign is gone, so a lone "+" gives nothing instead of 0.
  if (text.empty()) return std::nullopt;
  unsigned value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + unsigned(c - '0');
    // Checking after each digit keeps the value at 655359 or less before the test, so the
    // arithmetic cannot wrap: "65541" is refused at its last digit.
    if (value > 0xFFFF) return std::nullopt;
  }
  return value;
}

}  // namespace

std::optional<ScanCode> scan_code_for(std::string_view code) {
  if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z') {
    // The letter's distance from A is the index: KeyC gives index 2 and so 0x2E. The range check
    // above keeps the index within the 26 entries.
    return ScanCode{LETTER_SCAN_CODES[code[3] - 'A'], false};
  }
  if (code.substr(0, 5) == "Digit") {
    const auto n = small_number(code.substr(5));
    // Zero comes after nine in the scan codes: Digit1 gives 0x02, Digit9 gives 0x0A and Digit0
    // gives 0x0B.
    if (n && *n <= 9) return ScanCode{std::uint16_t(*n == 0 ? 0x0B : *n + 1), false};
  }
  // A name whose rest is not a number from 1 to 24 falls through to the table search, which ends
  // with nothing.
  if (code.substr(0, 1) == "F") {
    const auto n = small_number(code.substr(1));
    // F1..F10 and F13..F24 are two runs of codes; F11 and F12 sit between them.
    if (n && *n >= 1 && *n <= 10) return ScanCode{std::uint16_t(0x3A + *n), false};
    if (n && *n == 11) return ScanCode{0x57, false};
    if (n && *n == 12) return ScanCode{0x58, false};
    // F13 gives 0x57 + 13 = 0x64 and F24 gives 0x6F.
    if (n && *n >= 13 && *n <= 24) return ScanCode{std::uint16_t(0x57 + *n), false};
  }
  for (const auto& key : NAMED_KEYS) {
    if (key.code == code) return ScanCode{key.scan, key.extended};
  }
  return std::nullopt;
}

std::optional<std::uint16_t> virtual_key_for(std::string_view code) {
  for (const auto& [name, vk] : VIRTUAL_KEYS) {
    if (name == code) return vk;
  }
  return std::nullopt;
}
