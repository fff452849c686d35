/*
 * Turns the JSON body of an input request into typed values in two stages. The batch reader takes
 * the monitor index and keeps the event list as raw JSON; the event reader converts one element. A
 * missing or mistyped field gets a default, so only an element that is no object or lacks a text
 * kind is rejected whole.
 */
#include "input/input_event.h"

#include <algorithm>

#include "base/json_numbers.h"

namespace {

// The result points into the object, so it is valid only while that object lives unchanged.
const Json* member(const Json& object, const char* key) {
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

// An empty result stays distinct from a real 0, and 1.7 becomes 1.0.
std::optional<double> fraction(const Json& object, const char* key) {
  const Json* v = member(object, key);
  if (!v || !v->is_number()) return std::nullopt;
  return std::clamp(v->get<double>(), 0.0, 1.0);
}

std::string text(const Json& object, const char* key) {
  const Json* v = member(object, key);
  return v && v->is_string() ? v->get<std::string>() : std::string();
}

}  // namespace

InputBatch read_input_batch(const Json& body) {
  InputBatch batch;
  if (!body.is_object()) return batch;
  if (const Json* mon = member(body, "mon")) {
    batch.mon = static_cast<std::size_t>(non_negative_whole(*mon).value_or(0));
  }
  if (const Json* ev = member(body, "ev")) batch.ev = *ev;
  return batch;
}

std::optional<InputEvent> read_input_event(const Json& element) {
  if (!element.is_object()) return std::nullopt;
  const Json* k = member(element, "k");
  if (!k || !k->is_string()) return std::nullopt;
  InputEvent event;
  event.k = k->get<std::string>();
  event.x = fraction(element, "x");
  event.y = fraction(element, "y");
  if (const Json* b = member(element, "b")) event.b = non_negative_whole(*b).value_or(0);
  if (const Json* dy = member(element, "dy")) event.dy = signed_whole(*dy).value_or(0);
  if (const Json* dx = member(element, "dx")) event.dx = signed_whole(*dx).value_or(0);
  event.s = text(element, "s");
  event.c = text(element, "c");
  return event;
}
