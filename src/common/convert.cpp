/*
 * Converts reals to 32-bit integers by testing the range before the cast; checked_int turns an
 * empty result of int_part into a fatal error that quotes the value through full_number.
 */
#include "common/convert.hpp"

#include <climits>
#include <cmath>
#include <cstdio>
#include <string>

#include "common/fatal.hpp"

namespace quelm {

std::optional<int> int_part(double v) {
  if (!std::isfinite(v)) return std::nullopt;
  const double t = std::trunc(v);
  // Truncating first lets 2147483647.9 pass as 2147483647, while 2147483648.0 is refused.
  if (t < static_cast<double>(INT_MIN) || t > static_cast<double>(INT_MAX)) return std::nullopt;
  return static_cast<int>(t);
}

int checked_int(double v, std::string_view what) {
  if (const auto i = int_part(v)) return *i;
  std::string msg(what);
  msg += " is ";
  msg += full_number(v);
  msg += ", which has no integer value within -2147483648..2147483647";
  fatal_error(msg);
}

std::string full_number(double v) {
  char b[40];
  std::snprintf(b, sizeof b, "%.10g", v);
  return b;
}

}  // namespace quelm
