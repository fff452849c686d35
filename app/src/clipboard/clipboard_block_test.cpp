#include "clipboard/clipboard_block.h"

#include <gtest/gtest.h>

#include <memory>

TEST(ClipboardBlockText, StopsAtTheZeroTheBlockEndOrTheCap) {
  const std::u16string terminated = u"hola\0resto";
  EXPECT_EQ(clipboard_block_text(terminated.data(), terminated.size() * 2), "hola");

  // No terminating zero: the block's size bounds the text (ASan would catch reading past it).
  const auto block = std::make_unique<char16_t[]>(3);
  block[0] = u'a', block[1] = u'b', block[2] = u'c';
  EXPECT_EQ(clipboard_block_text(block.get(), 6), "abc");
  EXPECT_EQ(clipboard_block_text(block.get(), 5), "ab");  // half a unit is no unit
  EXPECT_EQ(clipboard_block_text(block.get(), 0), "");

  const std::u16string text = u"\U0001F600 \xD800x\xDC00";  // a pair, then two lone halves
  EXPECT_EQ(clipboard_block_text(text.c_str(), (text.size() + 1) * 2), "\xF0\x9F\x98\x80 \xEF\xBF\xBDx\xEF\xBF\xBD");
}

TEST(ClipboardBlockText, ReadsAtMostFourMillionUnits) {
  const std::u16string big(5000000, u'x');
  EXPECT_EQ(clipboard_block_text(big.data(), big.size() * 2).size(), MAX_CLIPBOARD_UNITS);
}
