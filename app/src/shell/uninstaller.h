// POST /api/desinstalar: the settings screen starts the program again in its uninstall mode,
// which asks its own confirmation.
#pragma once
#include "sys/file_io.h"
#include "sys/json.h"

// Starts `exe` with the single argument "--uninstall" without waiting for it: {"ok": started}.
// An empty path (the executable could not be found) answers {"ok": false} at once; otherwise
// "[DESINSTALAR] Se abrió el desinstalador desde Ajustes" is logged first. Windows only.
Json start_uninstaller(const fs::path& exe);
