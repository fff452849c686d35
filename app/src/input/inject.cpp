/*
 * Turns a batch of JSON events into input records and sends them to a Desktop in the order given.
 * A batch first picks its monitor and reads the virtual desktop, then takes the lock, asks for
 * permission and passes each readable event to perform, which chooses a helper by the event's
 * kind. Key and button helpers update the held-input records as they send, and release_held turns
 * those records back into key-up and button-up input. The helpers rely on their caller holding the
 * lock and must not take it again, since the mutex is not recursive.
 */
#include "input/inject.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "input/input_event.h"
#include "input/key_tables.h"
#include "input/pointer_mapping.h"
#include "input/text_records.h"

namespace {

// Held over a whole batch and over a release, and guards the two records below.
std::mutex INPUT_LOCK;
// KeyboardEvent codes pressed through "kd" and not yet released, oldest first, each once.
std::vector<std::string> PRESSED_KEYS;
// Held buttons: bit 0 left, bit 1 middle, bit 2 right. The extra buttons are not tracked.
std::uint32_t HELD_BUTTONS = 0;

struct Button {
  std::uint32_t down, up;
};
constexpr Button BUTTONS[] = {
    {MOUSE_LEFT_DOWN, MOUSE_LEFT_UP},
    {MOUSE_MIDDLE_DOWN, MOUSE_MIDDLE_UP},
    {MOUSE_RIGHT_DOWN, MOUSE_RIGHT_UP},
};

void send(Desktop& desktop, const InputRecord& record) { desktop.send_input({&record, 1}); }

// The record of a key by its code: by scan code when it has one, else by virtual key.
std::optional<InputRecord> key_event_record(const std::string& code, bool up) {
  if (const auto scan = scan_code_for(code)) {
    return key_record(0, scan->code,
                      KEY_SCANCODE | (scan->extended ? KEY_EXTENDED : 0) | (up ? KEY_UP : 0));
  }
  if (const auto vk = virtual_key_for(code)) return key_record(*vk, 0, up ? KEY_UP : 0);
  return std::nullopt;
}

// INPUT_LOCK held.
void release_held(Desktop& desktop) {
  // The codes go through the same lookup as the press did, so a key pressed by scan code is also
  // released by scan code.
  const std::vector<std::string> keys = std::exchange(PRESSED_KEYS, {});
  for (const auto& code : keys) {
    if (const auto record = key_event_record(code, true)) send(desktop, *record);
  }
  // Bit n belongs to BUTTONS[n]: a mask of 5 (binary 101) sends left up, then right up.
  for (std::size_t bit = 0; bit < std::size(BUTTONS); ++bit) {
    if (HELD_BUTTONS & (1u << bit)) send(desktop, mouse_record(BUTTONS[bit].up));
  }
  HELD_BUTTONS = 0;
}

// The monitor is a reference into the caller's list, which must outlive the target.
struct Target {
  const MonitorInfo& monitor;
  VirtualDesktop desktop;
};

bool move_pointer(Desktop& desktop, const Target& target, const InputEvent& event) {
  const auto point = pointer_to_absolute(target.monitor, target.desktop, event);
  if (!point) return false;
  send(desktop, mouse_record(MOUSE_MOVE | MOUSE_VIRTUAL_DESK | MOUSE_ABSOLUTE, point->x, point->y));
  return true;
}

bool press_button(Desktop& desktop, const Target& target, const InputEvent& event, bool down) {
  // The result is ignored on purpose: without a usable position the button acts where the pointer
  // already is.
  move_pointer(desktop, target, event);
  if (event.b < std::size(BUTTONS)) {
    send(desktop, mouse_record(down ? BUTTONS[event.b].down : BUTTONS[event.b].up));
    const std::uint32_t bit = 1u << event.b;
    // With left and right held (5), releasing left leaves 5 & ~1 = 4, the right button.
    HELD_BUTTONS = down ? (HELD_BUTTONS | bit) : (HELD_BUTTONS & ~bit);
    return true;
  }
  if (event.b == 3 || event.b == 4) {
    send(desktop, mouse_record(down ? MOUSE_X_DOWN : MOUSE_X_UP, 0, 0,
                               event.b == 3 ? X_BUTTON_1 : X_BUTTON_2));
    return true;
  }
  return false;
}

void turn_wheels(Desktop& desktop, const InputEvent& event) {
  // Clamped while still 64 bits wide: narrowing first would turn -9223372036854775808 into 0
  // instead of -2400.
  const auto amount = [](std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp(v, -MAX_WHEEL, MAX_WHEEL));
  };
  if (event.dy != 0) send(desktop, mouse_record(MOUSE_WHEEL, 0, 0, amount(event.dy)));
  if (event.dx != 0) send(desktop, mouse_record(MOUSE_HWHEEL, 0, 0, amount(event.dx)));
}

bool type_text(Desktop& desktop, const InputEvent& event) {
  if (event.s.empty()) return false;
  const std::vector<InputRecord> records = text_input_records(event.s);
  // Text can yield no records, as "\r\r" does; the event still counts as performed.
  if (!records.empty()) desktop.send_input(records);
  return true;
}

bool press_key(Desktop& desktop, const InputEvent& event, bool down) {
  const auto record = key_event_record(event.c, !down);
  if (!record) return false;
  send(desktop, *record);
  // Erasing before adding keeps each code once and moves a repeated press to the newest place: A,
  // Ctrl, A leaves Ctrl, A.
  std::erase(PRESSED_KEYS, event.c);
  if (down) PRESSED_KEYS.push_back(event.c);
  return true;
}

// INPUT_LOCK held. True when the event counts as performed.
bool perform(Desktop& desktop, const Target& target, const InputEvent& event) {
  const std::string& k = event.k;
  if (k == "m") return move_pointer(desktop, target, event);
  if (k == "d" || k == "u") return press_button(desktop, target, event, k == "d");
  if (k == "w") {
    turn_wheels(desktop, event);
    return true;
  }
  if (k == "t") return type_text(desktop, event);
  if (k == "kd" || k == "ku") return press_key(desktop, event, k == "kd");
  if (k == "rel") {
    release_held(desktop);
    return true;
  }
  return false;
}

}  // namespace

unsigned inject_input_events(const Json& events, std::size_t mon, Desktop& desktop) {
  // The dereference holds because a predicate that is always true never leads to an empty result.
  return *inject_input_events_if([] { return true; }, events, mon, desktop);
}

std::optional<unsigned> inject_input_events_if(const std::function<bool()>& allowed, const Json& events,
                                               std::size_t mon, Desktop& desktop) {
  // Nothing will be sent here, so the lock is not needed, but a refusal must still differ from a
  // batch that performed 0 events.
  if (!events.is_array()) return allowed() ? std::optional<unsigned>(0) : std::nullopt;
  const std::vector<MonitorInfo> monitors = desktop.monitors();
  if (monitors.empty()) return allowed() ? std::optional<unsigned>(0) : std::nullopt;
  const MonitorInfo* monitor = nullptr;
  if (mon < monitors.size()) {
    monitor = &monitors[mon];
  } else {
    const auto primary = std::find_if(monitors.begin(), monitors.end(),
                                      [](const MonitorInfo& m) { return m.primary; });
    monitor = primary != monitors.end() ? &*primary : &monitors.front();
  }
  const Target target{*monitor, desktop.virtual_desktop()};

  const std::lock_guard lock(INPUT_LOCK);
  // Called with the lock held, so `allowed` must not inject or release on this thread, nor wait
  // for a thread that does.
  if (!allowed()) return std::nullopt;
  unsigned performed = 0;
  // The limit counts elements, not performed events: 10 malformed ones followed by 440 good ones
  // perform 390.
  const std::size_t looked_at = std::min(events.size(), MAX_BATCH_EVENTS);
  for (std::size_t i = 0; i < looked_at; ++i) {
    const auto event = read_input_event(events[i]);
    if (event && perform(desktop, target, *event)) ++performed;
  }
  return performed;
}

void release_all_input(Desktop& desktop) {
  const std::lock_guard lock(INPUT_LOCK);
  release_held(desktop);
}
