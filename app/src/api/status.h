// What the page shows about this PC: the status reply and the monitor list.
#pragma once
#include <string_view>
#include <vector>

#include "display/monitors.h"
#include "sys/json.h"

// GET /api/estado, built fresh on every call: {"app", "version", "id", "id_bonito", "nombre",
// "servidor", "admin", "portatil", "monitores", "idioma", "disponible", "sesion", "llamada",
// "recientes", "sesiones", "inicio_windows", "actualizacion"}. Never fails.
Json status_json();

// GET /api/monitores: one {"i", "x", "y", "w", "h", "primary", "name"} per monitor, "i" being
// its position in the list.
Json monitors_json(const std::vector<MonitorInfo>& monitors = list_monitors());

// Whether the setting disponible of [recibir] lets this PC receive support: only "0", "no",
// "off" and "false" (any case, surrounding space ignored) say no.
bool is_available(std::string_view setting);
