// Temporary display-mode changes of one host monitor for a support session, and their undoing.
// The mode a monitor had before the first change is kept in resolucion.json (resolution_file.h)
// until it is put back: on request, when the last host session ends, at exit, or at the next
// start when a run ended without it.
//
// Each function takes the desktop to act on last; the program leaves it out (the real one).
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "display/desktop.h"
#include "display/display_mode.h"
#include "display/mode_choice.h"
#include "sys/json.h"

// The monitor's mode now; nothing when the system cannot tell.
std::optional<DisplayMode> current_display_mode(const std::string& monitor,
                                                Desktop& desktop = system_desktop());

// The monitor's modes of 32 bits per pixel, each (w, h, hz) once, in the system's order.
std::vector<DisplayMode> list_display_modes(const std::string& monitor,
                                            Desktop& desktop = system_desktop());

// Switches the monitor for now (never stored as its setting). Empty on success, else the error
// text "Windows no aceptó {w}×{h} ({code})".
std::string apply_display_mode(const std::string& monitor, const DisplayMode& mode,
                               Desktop& desktop = system_desktop());

// A dimension of a request body: a non-negative whole number clamped to 320..16384; nothing
// when missing or of another kind (negative, fractional, text).
std::optional<std::uint32_t> resolution_param(const Json& body, const std::string& key);

// Changes monitor `mon` to w x h, or to the best mode that fits `fit`. Answers
// {"ok":true,"actual":{mode}} (with "original":true when the starting size was asked for, which
// restores), or {"ok":false,"msg":text}.
Json set_resolution(std::size_t mon, std::optional<std::uint32_t> w, std::optional<std::uint32_t> h,
                    std::optional<ModeSize> fit, Desktop& desktop = system_desktop());

// ResolutionInfo, what the resolution menu shows for monitor `mon`, or {"ok":false,"msg":text}:
//   {"ok": true, "monitor": name, "actual": current mode or null,
//    "original": the saved starting mode as stored when it is this monitor's, else the current
//                mode or null,
//    "cambiada": whether a temporary change is in force on any monitor,
//    "modos": the offered modes (offered_display_modes), within the starting size}
Json resolution_info(std::size_t mon, Desktop& desktop = system_desktop());

// Puts the saved starting mode back and deletes resolucion.json. True when it did; false when
// there was nothing to restore, or when the monitor could be returned neither to its stored
// settings nor to the saved mode (the file then stays, so a later call can try again).
bool restore_resolution(Desktop& desktop = system_desktop());
