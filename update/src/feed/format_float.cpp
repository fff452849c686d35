/*
 * Writes a double by having to_chars produce the shortest digits in scientific form, splitting
 * them into sign, digits and exponent, and laying these out again with or without an exponent. NaN
 * and the infinities return first, as they have no digits to split.
 */
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "feed/canonical_json.h"

std::string format_float(double x) {
  if (std::isnan(x)) return "NaN";
  if (std::isinf(x)) return x > 0 ? "Infinity" : "-Infinity";

  // The shortest digits that read back as x, in the form d[.ddd]e[+-]E.
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
  const std::string_view sci(buf, static_cast<std::size_t>(r.ptr - buf));
  const std::size_t e_at = sci.find('e');
  // Reading the sign from the text keeps it for -0.0, which x < 0 would miss.
  const bool negative = sci[0] == '-';
  std::string digits;
  for (const char c : sci.substr(negative ? 1 : 0, e_at - (negative ? 1 : 0))) {
    if (c != '.') digits += c;
  }
  const int exponent = std::atoi(std::string(sci.substr(e_at + 1)).c_str());

  std::string out = negative ? "-" : "";
  if (exponent >= -4 && exponent < 16) {
    if (exponent < 0) {
      out += "0.";
      // 0.0001 has the digit 1 and exponent -4, so three zeros follow the point.
      out.append(static_cast<std::size_t>(-exponent - 1), '0');
      out += digits;
    } else if (digits.size() <= static_cast<std::size_t>(exponent) + 1) {
      out += digits;
      // 100.0 has the digit 1 and exponent 2, so two zeros fill the places up to the point.
      out.append(static_cast<std::size_t>(exponent) + 1 - digits.size(), '0');
      out += ".0";
    } else {
      out += digits.substr(0, static_cast<std::size_t>(exponent) + 1);
      out += '.';
      out += digits.substr(static_cast<std::size_t>(exponent) + 1);
    }
    return out;
  }
  out += digits[0];
  if (digits.size() > 1) {
    out += '.';
    out += digits.substr(1);
  }
  out += exponent < 0 ? "e-" : "e+";
  const int magnitude = std::abs(exponent);
  // The exponent has at least two digits: 1e-05, but 5e-324.
  if (magnitude < 10) out += '0';
  out += std::to_string(magnitude);
  return out;
}
