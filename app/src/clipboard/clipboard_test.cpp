// The system clipboard as this process reads and writes it under the rig's display.
#include "clipboard/clipboard.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

namespace {

// Puts a block of exactly these bytes on the clipboard under the format.
void put_block(UINT format, const void* bytes, std::size_t size) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
  std::memcpy(GlobalLock(memory), bytes, size);
  GlobalUnlock(memory);
  EXPECT_NE(SetClipboardData(format, memory), nullptr);
  CloseClipboard();
}

// Holds the clipboard open from another thread until released, as another program would: with
// a window of its own (Wine lets a second opener without a window in while the first has none).
class ClipboardHolder {
 public:
  ClipboardHolder() {
    thread_ = std::thread([this] {
      HWND window = CreateWindowExW(0, L"STATIC", L"holder", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
      opened_ = OpenClipboard(window) != 0;
      ready_ = true;
      while (!release_) Sleep(5);
      if (opened_) CloseClipboard();
      DestroyWindow(window);
    });
    while (!ready_) Sleep(5);
  }
  ~ClipboardHolder() { release(); }
  void release() {
    release_ = true;
    if (thread_.joinable()) thread_.join();
  }
  bool opened() const { return opened_; }

 private:
  std::thread thread_;
  std::atomic<bool> ready_{false}, release_{false}, opened_{false};
};

}  // namespace

TEST(Clipboard, TextRoundTrips) {
  for (const std::string text : {"hola, señor \xF0\x9F\x98\x80 \xE2\x82\xAC", "", "l\xC3\xADnea 1\r\nl\xC3\xADnea 2"}) {
    EXPECT_TRUE(write_clipboard_text(text));
    EXPECT_EQ(read_clipboard_text(), text);
  }
}

TEST(Clipboard, EmptyTextIsAnEmptyUnicodeText) {
  ASSERT_TRUE(write_clipboard_text(""));
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE data = GetClipboardData(CF_UNICODETEXT);
  ASSERT_NE(data, nullptr);
  const auto* units = static_cast<const wchar_t*>(GlobalLock(data));
  EXPECT_EQ(units[0], L'\0');
  GlobalUnlock(data);
  CloseClipboard();
}

TEST(Clipboard, WhatIsNotTextReadsAsNothing) {
  const BITMAPINFOHEADER picture{sizeof(BITMAPINFOHEADER), 1, 1, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  unsigned char dib[sizeof picture + 4] = {};
  std::memcpy(dib, &picture, sizeof picture);
  put_block(CF_DIB, dib, sizeof dib);
  EXPECT_EQ(read_clipboard_text(), std::nullopt);
}

// A text without its terminating zero cannot be made here (Wine ends the block with a zero
// itself); clipboard_block_test covers the reading bound.
TEST(Clipboard, ReadsAtMostTheCapAndReplacesLoneSurrogates) {
  const char16_t lone[] = {u'x', 0xD800, u'y', 0};
  put_block(CF_UNICODETEXT, lone, sizeof lone);
  EXPECT_EQ(read_clipboard_text(), "x\xEF\xBF\xBDy");

  std::u16string big(5000000, u'z');
  big.push_back(0);
  put_block(CF_UNICODETEXT, big.data(), big.size() * 2);
  const auto text = read_clipboard_text();
  ASSERT_TRUE(text);
  EXPECT_EQ(text->size(), 4000000u);
}

TEST(Clipboard, WaitsForABriefHolderAndGivesUpOnALongOne) {
  ASSERT_TRUE(write_clipboard_text("antes"));
  {
    ClipboardHolder holder;
    ASSERT_TRUE(holder.opened());
    EXPECT_EQ(read_clipboard_text(), std::nullopt);
    EXPECT_FALSE(write_clipboard_text("durante"));
  }
  EXPECT_EQ(read_clipboard_text(), "antes");

  ClipboardHolder brief;
  std::thread letting_go([&] {
    Sleep(60);
    brief.release();
  });
  EXPECT_TRUE(write_clipboard_text("después"));
  letting_go.join();
  EXPECT_EQ(read_clipboard_text(), "después");
}
