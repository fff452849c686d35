// One synthetic input record as the system's SendInput takes it, in a form free of Windows
// headers so the injector can be built and tested anywhere. The flag values are the system's own
// (MOUSEEVENTF_*, KEYEVENTF_*); the Windows side checks that they match.
#pragma once
#include <cstdint>

constexpr std::uint32_t MOUSE_MOVE = 0x0001;
constexpr std::uint32_t MOUSE_LEFT_DOWN = 0x0002;
constexpr std::uint32_t MOUSE_LEFT_UP = 0x0004;
constexpr std::uint32_t MOUSE_RIGHT_DOWN = 0x0008;
constexpr std::uint32_t MOUSE_RIGHT_UP = 0x0010;
constexpr std::uint32_t MOUSE_MIDDLE_DOWN = 0x0020;
constexpr std::uint32_t MOUSE_MIDDLE_UP = 0x0040;
constexpr std::uint32_t MOUSE_X_DOWN = 0x0080;
constexpr std::uint32_t MOUSE_X_UP = 0x0100;
constexpr std::uint32_t MOUSE_WHEEL = 0x0800;
constexpr std::uint32_t MOUSE_HWHEEL = 0x1000;
constexpr std::uint32_t MOUSE_VIRTUAL_DESK = 0x4000;
constexpr std::uint32_t MOUSE_ABSOLUTE = 0x8000;

constexpr std::uint32_t KEY_EXTENDED = 0x0001;
constexpr std::uint32_t KEY_UP = 0x0002;
constexpr std::uint32_t KEY_UNICODE = 0x0004;
constexpr std::uint32_t KEY_SCANCODE = 0x0008;

// Mouse data of the extra buttons (XBUTTON1, XBUTTON2).
constexpr std::int32_t X_BUTTON_1 = 1;
constexpr std::int32_t X_BUTTON_2 = 2;

struct InputRecord {
  enum class Kind : std::uint8_t { mouse, keyboard };
  Kind kind = Kind::mouse;
  std::int32_t dx = 0, dy = 0;      // mouse: absolute position (0..65535) or 0
  std::int32_t mouse_data = 0;      // mouse: wheel amount or extra button
  std::uint16_t virtual_key = 0;    // keyboard
  std::uint16_t scan_code = 0;      // keyboard: scan code, or a UTF-16 unit with KEY_UNICODE
  std::uint32_t flags = 0;
  bool operator==(const InputRecord&) const = default;
};

inline InputRecord mouse_record(std::uint32_t flags, std::int32_t dx = 0, std::int32_t dy = 0,
                                std::int32_t mouse_data = 0) {
  InputRecord r;
  r.kind = InputRecord::Kind::mouse;
  r.dx = dx;
  r.dy = dy;
  r.mouse_data = mouse_data;
  r.flags = flags;
  return r;
}

inline InputRecord key_record(std::uint16_t virtual_key, std::uint16_t scan_code, std::uint32_t flags) {
  InputRecord r;
  r.kind = InputRecord::Kind::keyboard;
  r.virtual_key = virtual_key;
  r.scan_code = scan_code;
  r.flags = flags;
  return r;
}
