/*
 * Keeps one set of TLS failure flags per thread; a request without a failure leaves them
 * untouched, so they must be cleared before it starts.
 */
#include "secure_failure.h"

namespace {

thread_local std::uint32_t SECURE_FAILURE_FLAGS = 0;

}  // namespace

std::uint32_t secure_failure_flags() { return SECURE_FAILURE_FLAGS; }

void clear_secure_failure_flags() { SECURE_FAILURE_FLAGS = 0; }

void CALLBACK secure_failure_callback(HINTERNET, DWORD_PTR, DWORD status, LPVOID info, DWORD length) {
  if (status == WINHTTP_CALLBACK_STATUS_SECURE_FAILURE && info && length >= sizeof(DWORD)) {
    SECURE_FAILURE_FLAGS = *static_cast<const DWORD*>(info);
  }
}
