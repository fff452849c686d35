// The program's route table. Each route is one row: routes.cpp holds the rows of both builds,
// routes_win.cpp the rows whose handlers call Windows, which the Windows program adds.
#pragma once
#include "http/route.h"

// The pages, scripts, pictures and fonts, the PC-sound stream, and the JSON routes that call no
// Windows function: version, settings, identity and password, sessions and calls, recent peers,
// the capture window (its system calls behind capture_system()) and its mailbox, diagnostics
// and exit. Guarded routes ask control_guard.
RouteTable shared_routes();

// Every route of the program: shared_routes() and the desktop and shell routes. Windows only.
RouteTable program_routes();
