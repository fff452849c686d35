// The two texts by which the app window is opened and recognised, written by the start-up and
// read by the window launcher and the window lookup.
#pragma once
#include "sys/guarded_text.h"

// The page address, "http://127.0.0.1:<port>/"; empty until the start-up writes it.
inline GuardedText APP_URL;

// The prefix that the app window's title begins with (the program's display name).
inline GuardedText APP_TITLE;
