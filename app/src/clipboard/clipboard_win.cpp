#include "clipboard/clipboard.h"

#include <windows.h>

#include <cstring>

#include "clipboard/clipboard_block.h"
#include "sys/text.h"

namespace {

// Another program may hold the clipboard open for a moment: try for about 300 ms.
bool open_clipboard() {
  for (int attempt = 0; attempt < 10; ++attempt) {
    if (OpenClipboard(nullptr)) return true;
    Sleep(30);
  }
  return false;
}

}  // namespace

std::optional<std::string> read_clipboard_text() {
  if (!open_clipboard()) return std::nullopt;
  std::optional<std::string> text;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (const void* units = GlobalLock(data)) {
      text = clipboard_block_text(static_cast<const char16_t*>(units), GlobalSize(data));
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return text;
}

bool write_clipboard_text(std::string_view text) {
  std::u16string units = utf8_to_utf16(text);
  units.push_back(u'\0');
  const std::size_t bytes = units.size() * sizeof(char16_t);
  if (!open_clipboard()) return false;
  EmptyClipboard();
  bool done = false;
  if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
    if (void* target = GlobalLock(memory)) {
      std::memcpy(target, units.data(), bytes);
      GlobalUnlock(memory);
      // From a successful hand-over on, the clipboard owns the memory.
      done = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
    }
    if (!done) GlobalFree(memory);
  }
  CloseClipboard();
  return done;
}
