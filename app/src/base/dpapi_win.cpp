// The Windows data-protection service (DPAPI), scoped to the signed-in user.
#include <windows.h>

#include <dpapi.h>

#include "base/password.h"

// Returns a copy of the service's output, or nothing when the call fails. The const_cast is there
// because DATA_BLOB has no const form; the input is only read.
std::optional<std::string> dpapi_transform(std::string_view bytes, Protection direction) {
  DATA_BLOB in{static_cast<DWORD>(bytes.size()),
               reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data()))};
  DATA_BLOB out{0, nullptr};
  const BOOL ok = direction == Protection::protect
                      ? CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr,
                                         CRYPTPROTECT_UI_FORBIDDEN, &out)
                      : CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr,
                                           CRYPTPROTECT_UI_FORBIDDEN, &out);
  if (!ok) return std::nullopt;
  std::string result(reinterpret_cast<const char*>(out.pbData), out.cbData);
  // Decrypted bytes are wiped before the buffer goes back to the heap, so this must come before
  // LocalFree.
  if (direction == Protection::unprotect) SecureZeroMemory(out.pbData, out.cbData);
  LocalFree(out.pbData);
  return result;
}
