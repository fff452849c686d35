// The program's run modes after the dispatch in main.
#pragma once
#include "main/options.h"

// The normal start: brings the program up and never returns.
[[noreturn]] void run_normal_start(const Args& args);

// The uninstall mode; returns when it is done and the process then ends.
void run_uninstall(const Args& args);
