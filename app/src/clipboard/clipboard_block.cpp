#include "clipboard/clipboard_block.h"

#include <algorithm>
#include <string_view>

#include "sys/text.h"

std::string clipboard_block_text(const char16_t* units, std::size_t block_bytes) {
  const std::size_t limit = std::min(block_bytes / sizeof(char16_t), MAX_CLIPBOARD_UNITS);
  const std::u16string_view all(units, limit);
  return utf16_to_utf8(all.substr(0, all.find(u'\0')));
}
