// POST /api/abrir: the page asks the shell to open the log, the data folder, an outside address
// or a Windows settings page. Only these targets can be opened: the page names a word, and an
// address of its own only when it is https or mailto.
#pragma once
#include <functional>
#include <string>

#include "sys/json.h"

// The shell's "open" verb (shell_open); true when the shell accepted the target.
using ShellOpener = std::function<bool(const std::string& target)>;

// The product's web site, opened for the word "sitio".
std::string product_site_url();

// Reads `what` (and `url` for "url") from the request and opens the target with `open`:
//   {"ok": what open gave}, {"ok": false} for a refused address (nothing opened),
//   {"ok": false, "msg": "¿qué abro?"} for any other word.
Json open_target(const Json& request, const ShellOpener& open);
