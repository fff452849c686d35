// One libFuzzer target; FUZZ_TARGET names which check it runs (see CMakeLists.txt).
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const FuzzCheck check = fuzz_check_named(FUZZ_TARGET);
  const std::string problem = check(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!problem.empty()) {
    std::fprintf(stderr, "%s: %s\n", FUZZ_TARGET, problem.c_str());
    std::abort();
  }
  return 0;
}
