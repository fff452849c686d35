/*
 * Checks hex encoding and decoding in both directions, and the texts that decoding refuses.
 */
#include "sys/hex.h"

#include <gtest/gtest.h>

TEST(Hex, EncodesLowerCaseAndDecodesEitherCase) {
  // The explicit length 4 keeps the leading zero byte, which would otherwise end the literal at
  // once.
  EXPECT_EQ(hex_encode(std::string("\x00\x9f\xff\x10", 4)), "009fff10");
  EXPECT_EQ(hex_encode(""), "");
  EXPECT_EQ(hex_decode("009FfF10"), std::string("\x00\x9f\xff\x10", 4));
  EXPECT_EQ(hex_decode(""), std::string());
}

TEST(Hex, RefusesOddLengthAndOtherCharacters) {
  for (const char* bad : {"abc", "0g", "zz", " 00", "0x00", "\xC3\xA1" "00"}) {
    EXPECT_FALSE(hex_decode(bad).has_value()) << bad;
  }
}
