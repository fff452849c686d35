/*
 * Flattens system error texts to one line, with the code as fallback.
 */
#include "error_line.h"

#include <cstdio>

#include "file_io.h"

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

std::string error_line(std::string_view system_text, unsigned long code) {
  std::string line;
  bool blank_pending = false;
  for (const char c : system_text) {
    if (is_blank(c)) {
      // Leading blanks are never pending, and trailing ones stay pending without being written,
      // which trims both ends.
      blank_pending = !line.empty();
      continue;
    }
    if (blank_pending) line += ' ';
    blank_pending = false;
    line += c;
  }
  if (!line.empty()) return line;
  char hex[16];
  // The mask keeps eight digits where unsigned long has 64 bits.
  std::snprintf(hex, sizeof hex, "0x%08lX", code & 0xFFFFFFFFul);
  return hex;
}

std::string system_error_line(unsigned long code) { return error_line(system_message(code), code); }
