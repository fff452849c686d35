// What the page sees of the updater (GET /api/update, and "actualizacion" in the status reply)
// and what it may ask (POST /api/update).
#pragma once
#include "sys/json.h"
#include "update/update_state.h"

// The 15 keys, in order: current, phase, pct, msg, auto, last_check, available, latest,
// dismissed, can_install, portable, busy, waiting, result, page. Holds the progress mutex while
// it reads the settings file and the session registry.
Json update_status(UpdateState& state);

// POST /api/update: "check", "install", "auto", "dismiss", "seen"; anything else (or an
// action that is not text) answers the status and changes nothing.
Json update_action(const std::shared_ptr<UpdateState>& state, const Json& request);

// GET /api/update of UPDATE_STATE: null before start-up made it.
Json get_update_status();

// POST /api/update on UPDATE_STATE: {"ok": false} before start-up made it.
Json post_update_action(const Json& request);

// Thread bodies, each holding its own reference to the state.
void update_check_thread(std::shared_ptr<UpdateState> state);          // checks at once
void delayed_update_check_thread(std::shared_ptr<UpdateState> state);  // after 8 s
// Deletes the executable an in-app install set aside: up to 20 attempts, 0.5 s apart, ending
// at once when it is not there.
void old_exe_cleanup(fs::path old_exe);
