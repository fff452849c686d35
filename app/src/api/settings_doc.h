// The settings as the page reads and saves them: the pairs of SETTINGS_KEYS, grouped by
// section, every value a text.
#pragma once
#include "sys/json.h"

// {"general": {...}, "recibir": {...}, "llamada": {...}}: sections and keys in the order of
// their first appearance in SETTINGS_KEYS, read fresh from the settings file (which is made
// from its template when missing); an absent value is the empty text.
Json settings_json();

// Saves every pair of SETTINGS_KEYS the request document holds (true as "si", false as "no",
// texts as they are, other values as compact JSON; null skips the pair), one at a time, in
// SETTINGS_KEYS order. Answers {"ok": true, "msg": "Ajustes guardados", "ajustes": the fresh
// document}, or stops at a server address that is not allowed with {"ok": false, "msg"}; the
// pairs before it stay saved.
Json settings_update(const Json& request);

// The text a setting's JSON value is saved as.
std::string setting_text(const Json& value);
