// The in-app install, on its own thread once the page said "install": download the offer's
// package, check it against the signed manifest, unpack it, wait until no session or call runs,
// put the new executable in place of the running one, start it and leave.
#pragma once
#include <memory>

#include "update/update_state.h"

// The thread body. The action "install" has already set waiting, "downloading", 0 % and
// "Descargando…". Ends the process after a successful install (through on_exit), stops before
// replacing anything with dry_run, and ends in the phase "error" after any failure.
void update_install(std::shared_ptr<UpdateState> state);
