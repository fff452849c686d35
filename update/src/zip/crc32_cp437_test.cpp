/*
 * Compares the checksum and the name conversion with fixed results, including a zero byte, a long
 * input and both ends of the upper byte range.
 */
#include <gtest/gtest.h>

#include "zip/cp437.h"
#include "zip/crc32.h"

namespace {

TEST(Crc32, KnownValues) {
  EXPECT_EQ(crc32(""), 0u);
  EXPECT_EQ(crc32("123456789"), 0xCBF43926u);
  EXPECT_EQ(crc32("The quick brown fox jumps over the lazy dog"), 0x414FA339u);
  EXPECT_EQ(crc32(std::string(1, '\0')), 0xD202EF8Du);
  EXPECT_EQ(crc32(std::string(100000, 'a')), 0x1BE2FA87u);
}

TEST(Cp437, HighHalfAndAscii) {
  EXPECT_EQ(cp437_to_utf8("plain/ascii\\name.txt"), "plain/ascii\\name.txt");
  EXPECT_EQ(cp437_to_utf8("\x80\x81\x82"), "Çüé");
  EXPECT_EQ(cp437_to_utf8("\xa4\xa5\xe1\xe3"), "ñÑßπ");
  EXPECT_EQ(cp437_to_utf8("\xb0\xc9\xdb"), "░╔█");
  EXPECT_EQ(cp437_to_utf8("\xfe\xff"), "■\u00a0");
  // The length 3 keeps the leading zero byte, where a plain literal would end.
  EXPECT_EQ(cp437_to_utf8(std::string("\x00\x01\x7f", 3)), std::string("\x00\x01\x7f", 3));
}

}  // namespace
