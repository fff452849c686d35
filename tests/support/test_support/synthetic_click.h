// A left click at a screen position through SendInput, as a user's click arrives.
#pragma once
#include <windows.h>

#include <cstdlib>

// Moves the pointer to `at`, waits until it is there, then presses and releases the left
// button. A click sent before the pointer arrived would land where it was (a busy machine can
// take a while to move it), for example outside a menu, which then closes unchosen.
inline void click_at(POINT at) {
  const int w = GetSystemMetrics(SM_CXVIRTUALSCREEN), h = GetSystemMetrics(SM_CYVIRTUALSCREEN);
  INPUT input[3] = {};
  input[0].type = INPUT_MOUSE;
  input[0].mi.dx = at.x * 65535 / (w - 1);
  input[0].mi.dy = at.y * 65535 / (h - 1);
  input[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_VIRTUALDESK;
  SendInput(1, &input[0], sizeof(INPUT));
  for (int i = 0; i < 100; ++i) {
    POINT now{};
    if (GetCursorPos(&now) && std::abs(now.x - at.x) <= 1 && std::abs(now.y - at.y) <= 1) break;
    Sleep(20);
  }
  Sleep(50);
  input[1].type = INPUT_MOUSE;
  input[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  input[2].type = INPUT_MOUSE;
  input[2].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(2, &input[1], sizeof(INPUT));
}
