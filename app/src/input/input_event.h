// The body of POST /api/input as the host page sends it:
//   InputBatch: {"mon": monitor index, "ev": [InputEvent, ...]}
//   InputEvent: {"k": kind, ...fields of that kind}
//     "m" x y       move the pointer        "d"/"u" x y b   button down / up (after a move)
//     "w" dy dx     turn the wheels         "t" s           type the text
//     "kd"/"ku" c   key down / up by its KeyboardEvent code
//     "rel"         release every held key and button
//   x and y are fractions of the monitor (0 left or top, 1 right or bottom).
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "sys/json.h"

struct InputBatch {
  std::size_t mon = 0;  // a non-negative whole number, else 0
  Json ev;              // performed only when it is an array
};

struct InputEvent {
  std::string k;
  std::optional<double> x, y;  // any number, clamped to 0..1; nothing when missing or not one
  std::uint64_t b = 0;         // 0 left, 1 middle, 2 right, 3 and 4 the extra buttons
  std::int64_t dy = 0, dx = 0;  // wheel amounts; 0 unless whole numbers within 64 bits
  std::string s;               // text to type
  std::string c;               // KeyboardEvent code
};

InputBatch read_input_batch(const Json& body);

// Nothing when the element is not an object with a text "k"; other fields fall back to their
// defaults when missing or of another type.
std::optional<InputEvent> read_input_event(const Json& element);
