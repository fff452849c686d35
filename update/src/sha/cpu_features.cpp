/*
 * Reads the CPUID feature bits on x86-64 and keeps the answer; for other targets it is a plain
 * false.
 */
#include "sha/cpu_features.h"

#if defined(__x86_64__)
#include <cpuid.h>

namespace {

bool ask_sha256_instructions() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  // Fails when the CPU does not offer this leaf, which counts as lacking the instructions.
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
  const bool ssse3 = ecx & (1u << 9);
  const bool sse41 = ecx & (1u << 19);
  if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return false;
  const bool sha = ebx & (1u << 29);
  return ssse3 && sse41 && sha;
}

}  // namespace

bool cpu_has_sha256_instructions() {
  static const bool has = ask_sha256_instructions();
  return has;
}

#else

bool cpu_has_sha256_instructions() { return false; }

#endif
