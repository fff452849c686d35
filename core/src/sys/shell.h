// Shell actions, message boxes, the elevated restart and process ends.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The shell's "open" verb on an address, a file or a folder; true when the shell accepted it.
bool shell_open(const std::string& target);

// A modal information box with an OK button and no owner window; returns when it is closed.
void message_box(const std::string& text, const std::string& caption);

// The parameter text of the elevated restart: every argument between double quotes, escaped by
// the Windows rules so that a trailing backslash or an embedded quote cannot merge arguments,
// separated by single spaces.
std::string elevation_parameters(const std::vector<std::string>& args);

// Starts the running executable again through the UAC prompt ("runas") with the arguments, in
// the program folder. False when the prompt was refused or the start failed.
bool relaunch_elevated(const std::vector<std::string>& args);

// Terminates the process with exit code 0. True when it ended the process; false when there is
// no such process, it cannot be opened, or it has ended already.
bool kill_process(std::uint32_t pid);

// Ends this process once no thread of it is starting a program (program_start_gate.h), at most
// 15 s later. Detached threads may still be running, so static destructors must not run under
// them: the process is ended by the system, not by exit().
[[noreturn]] void end_process(unsigned code);
