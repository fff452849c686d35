// The orderly exit as it is handed to the parts that may end the program (the page's quit
// route, the tray's quit entry, the updater's restart). main/exit.h makes it.
#pragma once
#include "sys/shared_callback.h"

// Ends the program through the orderly exit; never returns.
using ExitCallback = SharedCallback<void()>;
