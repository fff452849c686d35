// The manual renderer's libFuzzer target: any bytes as a manual document.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "manual_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string problem = check_manual_markdown(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!problem.empty()) {
    std::fprintf(stderr, "manual: %s\n", problem.c_str());
    std::abort();
  }
  return 0;
}
