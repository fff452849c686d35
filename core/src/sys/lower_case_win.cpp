#include <windows.h>

#include "lower_case.h"
#include "wide.h"

std::string lower_case(std::string_view text) {
  std::wstring wide = to_wide(text);
  if (wide.empty()) return {};
  // The invariant locale's mapping covers the whole Unicode range and the same length out.
  std::wstring out(wide.size(), L'\0');
  const int n = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, wide.data(),
                              static_cast<int>(wide.size()), out.data(),
                              static_cast<int>(out.size()), nullptr, nullptr, 0);
  if (n <= 0) return from_wide(wide);
  out.resize(n);
  return from_wide(out);
}
