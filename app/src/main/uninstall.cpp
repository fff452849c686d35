#include "main/modes.h"

void run_uninstall(const Args&) {}
