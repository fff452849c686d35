/*
 * Checks conversion to UTF-16 for empty, one-unit and two-unit text, and the way back for a
 * surrogate pair.
 */
#include "sys/wide.h"

#include <gtest/gtest.h>

TEST(ToWide, GivesUtf16UnitsAndOneTerminatingZero) {
  const std::wstring empty = to_wide("");
  EXPECT_EQ(empty.size(), 0u);
  EXPECT_EQ(empty.c_str()[0], L'\0');

  const std::wstring enye = to_wide("\xC3\xB1");
  ASSERT_EQ(enye.size(), 1u);
  EXPECT_EQ(enye[0], 0x00F1);
  EXPECT_EQ(enye.c_str()[1], L'\0');

  const std::wstring emoji = to_wide("\xF0\x9F\x98\x80");
  ASSERT_EQ(emoji.size(), 2u);
  // U+1F600 less 0x10000 is 0xF600; its top ten bits 0x3D and low ten 0x200 give these two units.
  EXPECT_EQ(emoji[0], 0xD83D);
  EXPECT_EQ(emoji[1], 0xDE00);

  EXPECT_EQ(from_wide(emoji), "\xF0\x9F\x98\x80");
}
