// Reading another process's command line.
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// The command line of a running process, as UTF-8; nothing when the process cannot be opened
// or read, or has an empty command line.
std::optional<std::string> process_command_line(std::uint32_t pid);

// One call of the system's command-line query: fills the buffer (a counted string followed by
// its text) and gives the status and the size the answer needs.
using CommandLineQuery = std::function<LONG(void* buffer, ULONG size, ULONG* needed)>;

// The first 8,192-byte attempt and, when the answer needs more, one more at the reported size.
// Nothing when the query fails or the answer holds no text.
std::optional<std::wstring> query_command_line(const CommandLineQuery& query);
