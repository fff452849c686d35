// What the session registry does to this desktop when control ends or the last host session
// ends: release the held input, put back the display mode, close the capture window. Windows
// only; the start-up hands them to SESSION_REGISTRY before the local server runs.
#pragma once
#include "session/session_registry.h"

SessionEffects desktop_session_effects();
