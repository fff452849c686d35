// The system generator on Windows: SystemFunction036 of advapi32 (RtlGenRandom), and when it
// reports a failure, ProcessPrng of bcryptprimitives. ProcessPrng is looked up at run time:
// systems without it (older Windows, Wine) must still start the program.
#include <windows.h>

#include <ntsecapi.h>

#include <cstdlib>

#include "base/random.h"

namespace {

using ProcessPrngFn = BOOL(WINAPI*)(PBYTE, SIZE_T);

ProcessPrngFn process_prng() {
  static const ProcessPrngFn fn = [] {
    HMODULE dll = LoadLibraryW(L"bcryptprimitives.dll");
    if (!dll) return ProcessPrngFn(nullptr);
    // Through void(*)(): a conversion between function pointer types that GCC accepts quietly.
    return reinterpret_cast<ProcessPrngFn>(
        reinterpret_cast<void (*)()>(GetProcAddress(dll, "ProcessPrng")));
  }();
  return fn;
}

bool fill_from_rtl_gen_random(char* out, std::size_t n) {
  while (n > 0) {
    const ULONG chunk = static_cast<ULONG>(n < 0x40000000 ? n : 0x40000000);
    if (!SystemFunction036(out, chunk)) return false;
    out += chunk;
    n -= chunk;
  }
  return true;
}

}  // namespace

std::string random_bytes(std::size_t n) {
  std::string out(n, '\0');
  if (n == 0 || fill_from_rtl_gen_random(out.data(), n)) return out;
  const ProcessPrngFn prng = process_prng();
  if (prng && prng(reinterpret_cast<PBYTE>(out.data()), n)) return out;
  // Without a generator every ID, key and token would be guessable: better not to go on.
  std::abort();
}
