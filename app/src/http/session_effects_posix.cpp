/*
 * Returns a value-initialised SessionEffects instead of the three Windows callbacks.
 */
#include "http/session_effects.h"

SessionEffects desktop_session_effects() { return {}; }
