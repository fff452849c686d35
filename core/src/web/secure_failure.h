// The TLS failure flags of a request, as WinHTTP reports them through its status callback.
#pragma once
#include <windows.h>
#include <winhttp.h>

#include <cstdint>

// The flags of the calling thread's last request (0 when it had no TLS failure). WinHTTP runs
// the callback on the thread that runs the request, so they belong to that request.
std::uint32_t secure_failure_flags();
void clear_secure_failure_flags();

// The status callback registered for secure-failure notifications only: keeps their flags.
void CALLBACK secure_failure_callback(HINTERNET handle, DWORD_PTR context, DWORD status, LPVOID info,
                                      DWORD length);
