// Starting a program that outlives this process, and waiting for another process to end.
#pragma once
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "file_io.h"

// Starts the program with the arguments (quoted by the Windows rules) in `folder`, detached
// from this process: no console of its own, a new process group, handles closed at once, never
// waited for. On failure, the system's error.
IoStatus start_detached_program(const fs::path& program, const std::vector<std::string>& args,
                                const fs::path& folder);

// This process's ID.
std::uint32_t current_process_id();

// Waits up to `limit` for the process to end. False when the process could not be opened for
// waiting (it has already ended, or it is not ours to wait for): then nothing is waited.
bool wait_for_process_end(std::uint32_t pid, std::chrono::milliseconds limit);
