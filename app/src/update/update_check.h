// One check of the update feed: fetch, read (feed.h), and record the outcome in the state.
#pragma once
#include "update/update_state.h"

// Runs only from "idle", "error", "uptodate" or "available" (else it returns without a trace);
// moves the phase to "checking" and then to "available", "uptodate" or "error", logs the
// message, sets last_check when the outcome came from the manifest, keeps the offer of a
// successful check and saves estado.json after every check.
void update_check(UpdateState& state);

// VANTRI_UPDATE_URL when it is set and not empty, else UPDATE_FEED_URL.
std::string update_feed_url();
