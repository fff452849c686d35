// What the session registry does to this desktop when control ends or the last host session
// ends: the program's desktop services on Windows; nothing in the native build, which drives
// no desktop.
#pragma once
#include "http/session_registry.h"

SessionEffects desktop_session_effects();
