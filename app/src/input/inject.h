// Remote mouse and keyboard: the events of the technician's viewer performed on this desktop as
// synthetic input. Keys and buttons pressed and not yet released are remembered, so that
// release_all_input can let go of them when control ends.
//
// A batch and a release never run at the same time: a release waits for the batch in progress,
// so nothing that batch presses can stay held after it.
//
// Both take the desktop to act on last; the program leaves it out (the real one).
#pragma once
#include <cstddef>
#include <functional>
#include <optional>

#include "display/desktop.h"
#include "sys/json.h"

// Most elements of one batch looked at; the rest is ignored.
constexpr std::size_t MAX_BATCH_EVENTS = 400;
// Largest wheel amount of one event, either way.
constexpr std::int64_t MAX_WHEEL = 2400;

// Performs the events (an array of InputEvent; anything else performs nothing) with pointer
// positions on monitor `mon` (the primary monitor when there is no such index). Returns how
// many events were performed; malformed ones are skipped.
unsigned inject_input_events(const Json& events, std::size_t mon, Desktop& desktop = system_desktop());

// The same, but only when `allowed` still holds once no release can run: it is asked under the
// lock that batches and releases share. Control withdrawn just after a caller's own check (and
// its held input released) can then never be followed by this batch. Nothing when not allowed.
std::optional<unsigned> inject_input_events_if(const std::function<bool()>& allowed, const Json& events,
                                               std::size_t mon, Desktop& desktop = system_desktop());

// Releases every held key (oldest first), then the held left, middle and right buttons.
void release_all_input(Desktop& desktop = system_desktop());
