// The one conversion of a real to an integer for values that come from the
// input, directly or through arithmetic on it (a vegetation class averaged
// over a block, a count of routing sub-steps).  A cast of a value that is
// not finite or beyond the integer range is undefined behaviour in C++; these
// helpers say so instead.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quelm {

// The integer part of v, truncated toward zero (Fortran's INT); none when v
// is not finite or its integer part lies outside the 32-bit range.
std::optional<int> int_part(double v);

// int_part(v), or a fatal input error naming what the value is:
// "<what> is <v>, which is not a whole number within +-2147483647".
int checked_int(double v, std::string_view what);

// The value printed in full for a message, with up to 10 significant digits
// ("1e+11", "-2.5", "nan"): a message never shows asterisks.
std::string full_number(double v);

}  // namespace quelm
