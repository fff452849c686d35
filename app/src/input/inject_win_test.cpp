// Injected input as a window on the rig's display receives it.
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "display/monitors.h"
#include "input/inject.h"

namespace {

struct Received {
  UINT message;
  WPARAM w;
  LPARAM l;
};

// Global because the window procedure is a plain callback with no access to the fixture. It fills
// up as pump_until dispatches messages on the test's own thread.
std::vector<Received> RECEIVED;

// The keyboard range includes WM_CHAR, which typed() needs. Pointer moves are left out because a
// press with a position moves first, and those messages would upset the exact lists the tests
// compare.
bool is_input_message(UINT m) {
  return (m >= WM_KEYFIRST && m <= WM_KEYLAST) || (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST && m != WM_MOUSEMOVE);
}

LRESULT CALLBACK record_input(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (is_input_message(message)) RECEIVED.push_back({message, w, l});
  return DefWindowProcW(window, message, w, l);
}

// A window over the whole first monitor, in front and with the keyboard focus. Made once for
// the suite: destroying a window takes Wine about two seconds.
class InputWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const auto monitors = list_monitors();
    // WINDOW then stays null, and the first assertion in SetUp fails each test.
    if (monitors.empty()) return;
    const MonitorInfo& m = monitors.front();
    WNDCLASSW wc{};
    wc.lpfnWndProc = record_input;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"VtsInputTestWindow";
    RegisterClassW(&wc);
    // A popup has no frame or caption, so its client area covers the whole monitor and any
    // fraction from 0 to 1 lands in it.
    WINDOW = CreateWindowExW(WS_EX_TOPMOST, wc.lpszClassName, L"input test", WS_POPUP | WS_VISIBLE, m.x, m.y,
                             m.w, m.h, nullptr, nullptr, wc.hInstance, nullptr);
  }
  static void TearDownTestSuite() { DestroyWindow(WINDOW); }

  void SetUp() override {
    ASSERT_NE(WINDOW, nullptr);
    SetForegroundWindow(WINDOW);
    SetFocus(WINDOW);
    // Synthetic keys go to the foreground window, so no test may start before this one has come to
    // the front.
    ASSERT_TRUE(pump_until([&] { return GetForegroundWindow() == WINDOW; }));
    // Whatever an earlier test left held is let go of before this one looks.
    release_all_input();
    // The condition never holds, so this just dispatches messages for about 200 ms; the releases
    // sent above arrive and are then cleared rather than counted by the test.
    pump_until([] { return false; }, 200);
    RECEIVED.clear();
  }
  // Runs after a failed assertion too, so a test that stops halfway leaves no tracked key or
  // button held on the desktop.
  void TearDown() override { release_all_input(); }

  // Dispatches messages until `done` or the time is up; returns `done`'s last answer.
  template <class Done>
  bool pump_until(Done done, DWORD timeout_ms = 10000) {
    const DWORD start = GetTickCount();
    for (;;) {
      MSG msg;
      // The queue is emptied before `done` is asked, so surplus messages already waiting are
      // recorded as well and show up in the tests' exact counts. TranslateMessage is what produces
      // the WM_CHAR messages.
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
      if (done()) return true;
      // Unsigned subtraction survives the tick counter wrapping: from 0xFFFFFFF0 to 0x10 is 32 ms.
      if (GetTickCount() - start > timeout_ms) return false;
      Sleep(10);
    }
  }

  std::vector<UINT> messages() const {
    std::vector<UINT> out;
    for (const auto& r : RECEIVED) out.push_back(r.message);
    return out;
  }

  // Each WM_CHAR carries one UTF-16 unit, so a character outside the basic plane arrives as two
  // messages and is joined here in order.
  std::u16string typed() const {
    std::u16string out;
    for (const auto& r : RECEIVED) {
      if (r.message == WM_CHAR) out += static_cast<char16_t>(r.w);
    }
    return out;
  }

  // The parse result is dereferenced unchecked, so `events` must be valid JSON.
  unsigned inject(const char* events) { return inject_input_events(*parse_json(events), 0); }

  static inline HWND WINDOW = nullptr;
};

}  // namespace

TEST_F(InputWindow, ButtonsAndWheelReachTheWindowUnderThePointer) {
  // Only the first press and release give a position; the later events act where the pointer was
  // left, at the middle of the window.
  EXPECT_EQ(inject(R"([{"k":"d","x":0.5,"y":0.5,"b":0},{"k":"u","x":0.5,"y":0.5,"b":0},)"
                   R"({"k":"d","b":2},{"k":"u","b":2},{"k":"d","b":1},{"k":"u","b":1},{"k":"w","dy":-240}])"),
            7u);
  const std::vector<UINT> expected = {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP,
                                      WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MOUSEWHEEL};
  EXPECT_TRUE(pump_until([&] { return RECEIVED.size() >= expected.size(); }));
  EXPECT_EQ(messages(), expected);
  // Guards back() against an empty list when the wait above ran out; the expectations before it do
  // not stop the test.
  if (RECEIVED.size() == expected.size()) {
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(RECEIVED.back().w), -240);
  }
}

TEST_F(InputWindow, ReleaseLetsGoOfAHeldButtonAndKey) {
  EXPECT_EQ(inject(R"([{"k":"d","x":0.5,"y":0.5,"b":0},{"k":"kd","c":"NumLock"}])"), 2u);
  EXPECT_TRUE(pump_until([&] { return RECEIVED.size() >= 2; }));
  release_all_input();
  EXPECT_TRUE(pump_until([&] { return RECEIVED.size() >= 4; }));
  ASSERT_EQ(RECEIVED.size(), 4u);
  // The button went down first but comes up last, because a release lets go of keys before
  // buttons.
  EXPECT_EQ(messages(), (std::vector<UINT>{WM_LBUTTONDOWN, WM_KEYDOWN, WM_KEYUP, WM_LBUTTONUP}));
  EXPECT_EQ(RECEIVED[2].w, WPARAM{VK_NUMLOCK});
}

TEST_F(InputWindow, VirtualKeysArriveAsThemselves) {
  EXPECT_EQ(inject(R"([{"k":"kd","c":"Pause"},{"k":"ku","c":"Pause"},{"k":"kd","c":"AudioVolumeMute"},)"
                   R"({"k":"ku","c":"AudioVolumeMute"}])"),
            4u);
  EXPECT_TRUE(pump_until([&] { return RECEIVED.size() >= 4; }));
  ASSERT_EQ(RECEIVED.size(), 4u);
  EXPECT_EQ(messages(), (std::vector<UINT>{WM_KEYDOWN, WM_KEYUP, WM_KEYDOWN, WM_KEYUP}));
  EXPECT_EQ(RECEIVED[0].w, WPARAM{VK_PAUSE});
  EXPECT_EQ(RECEIVED[1].w, WPARAM{VK_PAUSE});
  EXPECT_EQ(RECEIVED[2].w, WPARAM{VK_VOLUME_MUTE});
}

TEST_F(InputWindow, UnicodeTextArrivesAsCharacters) {
  EXPECT_EQ(inject(R"([{"k":"t","s":"hé\ud83d\ude00ñ"},{"k":"t","s":"Ω x"}])"), 2u);
  const std::u16string expected = u"hé\U0001F600ñΩ x";
  // Waits on the characters rather than on RECEIVED, which also holds the key messages. The
  // expected text is 8 units long, as the emoji takes two.
  EXPECT_TRUE(pump_until([&] { return typed().size() >= expected.size(); }));
  EXPECT_EQ(typed(), expected);
}

// Wine hands scan-code keys over without a virtual key (wParam 0); their scan code and extended
// flag still arrive in lParam (bits 16-23 and 24).
TEST_F(InputWindow, ScanCodeKeysCarryTheirScanCodeAndExtendedFlag) {
  EXPECT_EQ(inject(R"([{"k":"kd","c":"KeyA"},{"k":"ku","c":"KeyA"},{"k":"kd","c":"ArrowUp"},{"k":"ku","c":"ArrowUp"},)"
                   R"({"k":"t","s":"\n"}])"),
            5u);
  // Five events make six messages: the four key events give one each, and the typed line break
  // gives a press and a release.
  EXPECT_TRUE(pump_until([&] { return RECEIVED.size() >= 6; }));
  ASSERT_EQ(RECEIVED.size(), 6u);
  // For an lParam of 0x01480001 this gives 0x48, and bit 24 below marks the key as extended.
  const auto scan = [](const Received& r) { return (r.l >> 16) & 0xFF; };
  const auto extended = [](const Received& r) { return ((r.l >> 24) & 1) != 0; };
  EXPECT_EQ(messages(), (std::vector<UINT>{WM_KEYDOWN, WM_KEYUP, WM_KEYDOWN, WM_KEYUP, WM_KEYDOWN, WM_KEYUP}));
  EXPECT_EQ(scan(RECEIVED[0]), 0x1E);
  EXPECT_FALSE(extended(RECEIVED[0]));
  // Element 3 is the release of ArrowUp, so this also shows that the scan code and flag are kept
  // on the way up.
  EXPECT_EQ(scan(RECEIVED[3]), 0x48);
  EXPECT_TRUE(extended(RECEIVED[3]));
  EXPECT_EQ(scan(RECEIVED[4]), 0x1C);  // a typed line break is Enter
}

TEST_F(InputWindow, ExtraButtons) {
  EXPECT_EQ(inject(R"([{"k":"d","x":0.25,"y":0.25,"b":3},{"k":"u","b":3},{"k":"d","b":4},{"k":"u","b":4}])"), 4u);
  EXPECT_TRUE(pump_until([&] { return RECEIVED.size() >= 4; }));
  ASSERT_EQ(RECEIVED.size(), 4u);
  EXPECT_EQ(messages(), (std::vector<UINT>{WM_XBUTTONDOWN, WM_XBUTTONUP, WM_XBUTTONDOWN, WM_XBUTTONUP}));
  // Both extra buttons share the same messages; the high word of wParam tells them apart.
  EXPECT_EQ(GET_XBUTTON_WPARAM(RECEIVED[0].w), XBUTTON1);
  EXPECT_EQ(GET_XBUTTON_WPARAM(RECEIVED[2].w), XBUTTON2);
}
