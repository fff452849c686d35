// What the CPU offers beyond the x86-64 baseline, asked once with CPUID.
#pragma once

// The SHA-256 instructions with the SSSE3 and SSE4.1 shuffles that go with them.
bool cpu_has_sha256_instructions();
