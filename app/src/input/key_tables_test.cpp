/*
 * Checks both key lookups against expected codes written out by hand. The first test covers the
 * codes found by pattern, with the malformed spellings that must give nothing; the second covers
 * the named keys and the virtual keys. Because the expected values repeat the tables instead of
 * reading them, a changed entry fails here until both sides agree.
 */
#include "input/key_tables.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

// Goes through the letters in a loop and the digits and function keys as a list of cases. An empty
// expected value means the code must be refused, so accepted and refused spellings share one
// comparison.
TEST(KeyTables, LettersDigitsAndFunctionKeys) {
  const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  // In the order of the letters string above, because one index reads both.
  const std::uint16_t letter_codes[] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                        0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                        0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  for (std::size_t i = 0; i < letters.size(); ++i) {
    EXPECT_EQ(scan_code_for(std::string("Key") + letters[i]), (ScanCode{letter_codes[i], false})) << letters[i];
  }
  // The cases sit at the edges of each run: F10 to F13, where the formula changes, F24 against
  // F25, and Digit9 against Digit10. Signs and leading zeros are accepted after a prefix, while a
  // space, a minus or a bare prefix is not.
  const struct {
    const char* code;
    std::optional<ScanCode> scan;
  } cases[] = {
      {"Digit0", ScanCode{0x0B, false}}, {"Digit1", ScanCode{0x02, false}}, {"Digit9", ScanCode{0x0A, false}},
      {"Digit+5", ScanCode{0x06, false}}, {"Digit05", ScanCode{0x06, false}}, {"Digit10", std::nullopt},
      {"Digit", std::nullopt}, {"Digit-1", std::nullopt}, {"Digit+", std::nullopt}, {"Digit 5", std::nullopt},
      {"Digit65541", std::nullopt},  // beyond 16 bits, not 5 after wrapping
      {"F1", ScanCode{0x3B, false}}, {"F10", ScanCode{0x44, false}}, {"F11", ScanCode{0x57, false}},
      {"F12", ScanCode{0x58, false}}, {"F13", ScanCode{0x64, false}}, {"F24", ScanCode{0x6F, false}},
      {"F+1", ScanCode{0x3B, false}}, {"F007", ScanCode{0x41, false}},
      {"F0", std::nullopt}, {"F25", std::nullopt}, {"F", std::nullopt}, {"Fn", std::nullopt},
      {"KeyAA", std::nullopt}, {"Keya", std::nullopt}, {"keyA", std::nullopt}, {"Key", std::nullopt},
      {"Lang1", std::nullopt}, {"escape", std::nullopt}, {"", std::nullopt},
  };
  // The comparison covers the code and the extended flag together, and the streamed name tells
  // which row failed.
  for (const auto& c : cases) EXPECT_EQ(scan_code_for(c.code), c.scan) << c.code;
}

// Pairs such as Enter and NumpadEnter share a scan code, so the flag is compared for each row as
// well.
TEST(KeyTables, NamedKeysAndTheirExtendedFlag) {
  const struct {
    const char* code;
    std::uint16_t scan;
    bool extended;
  } named[] = {
      {"Escape", 0x01, false}, {"Minus", 0x0C, false}, {"Equal", 0x0D, false}, {"Backspace", 0x0E, false},
      {"Tab", 0x0F, false}, {"BracketLeft", 0x1A, false}, {"BracketRight", 0x1B, false}, {"Enter", 0x1C, false},
      {"ControlLeft", 0x1D, false}, {"Semicolon", 0x27, false}, {"Quote", 0x28, false}, {"Backquote", 0x29, false},
      {"ShiftLeft", 0x2A, false}, {"Backslash", 0x2B, false}, {"Comma", 0x33, false}, {"Period", 0x34, false},
      {"Slash", 0x35, false}, {"ShiftRight", 0x36, false}, {"NumpadMultiply", 0x37, false}, {"AltLeft", 0x38, false},
      {"Space", 0x39, false}, {"CapsLock", 0x3A, false}, {"ScrollLock", 0x46, false}, {"Numpad7", 0x47, false},
      {"Numpad8", 0x48, false}, {"Numpad9", 0x49, false}, {"NumpadSubtract", 0x4A, false}, {"Numpad4", 0x4B, false},
      {"Numpad5", 0x4C, false}, {"Numpad6", 0x4D, false}, {"NumpadAdd", 0x4E, false}, {"Numpad1", 0x4F, false},
      {"Numpad2", 0x50, false}, {"Numpad3", 0x51, false}, {"Numpad0", 0x52, false}, {"NumpadDecimal", 0x53, false},
      {"IntlBackslash", 0x56, false}, {"IntlRo", 0x73, false}, {"IntlYen", 0x7D, false},
      {"NumpadEnter", 0x1C, true}, {"ControlRight", 0x1D, true}, {"NumpadDivide", 0x35, true},
      {"PrintScreen", 0x37, true}, {"AltRight", 0x38, true}, {"Home", 0x47, true}, {"ArrowUp", 0x48, true},
      {"PageUp", 0x49, true}, {"ArrowLeft", 0x4B, true}, {"ArrowRight", 0x4D, true}, {"End", 0x4F, true},
      {"ArrowDown", 0x50, true}, {"PageDown", 0x51, true}, {"Insert", 0x52, true}, {"Delete", 0x53, true},
      {"MetaLeft", 0x5B, true}, {"OSLeft", 0x5B, true}, {"MetaRight", 0x5C, true}, {"OSRight", 0x5C, true},
      {"ContextMenu", 0x5D, true},
  };
  for (const auto& k : named) EXPECT_EQ(scan_code_for(k.code), (ScanCode{k.scan, k.extended})) << k.code;
  // The count guards this list against a lost row. A key added to the lookup table needs a row
  // here and a new total.
  EXPECT_EQ(std::size(named), 59u);  // with 26 letters, 10 digits and 24 function keys: 119 codes

  // Keys without a scan code here go by virtual key; nothing is in both tables.
  const std::pair<const char*, std::uint16_t> by_virtual_key[] = {
      {"Pause", 0x13}, {"NumLock", 0x90}, {"AudioVolumeMute", 0xAD}, {"AudioVolumeDown", 0xAE},
      {"AudioVolumeUp", 0xAF}, {"MediaTrackNext", 0xB0}, {"MediaTrackPrevious", 0xB1}, {"MediaPlayPause", 0xB3},
  };
  // Each code is looked up both ways, which proves that the virtual-key names have no scan code.
  for (const auto& [code, vk] : by_virtual_key) {
    EXPECT_EQ(virtual_key_for(code), vk) << code;
    EXPECT_EQ(scan_code_for(code), std::nullopt) << code;
  }
  // Three ways to miss: wrong case, a key that has a scan code instead, and a media key that is
  // not listed.
  EXPECT_EQ(virtual_key_for("pause"), std::nullopt);
  EXPECT_EQ(virtual_key_for("KeyA"), std::nullopt);
  EXPECT_EQ(virtual_key_for("MediaStop"), std::nullopt);
}
