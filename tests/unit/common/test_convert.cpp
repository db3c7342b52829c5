// Reals from the input turned into integers: truncation toward zero, and no
// value (instead of undefined behaviour) outside the 32-bit range.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <optional>

#include "common/convert.hpp"
#include "common/fatal.hpp"

namespace quelm {
namespace {

TEST(Convert, IntPartTruncatesAndRefusesWhatDoesNotFit) {
  // The range applies to the truncated value, so the accepted doubles lie strictly between
  // -2147483649 and 2147483648. That is why 2147483647.9 gives INT_MAX while 2147483648.0 gives no
  // value, and NaN and the infinities give none either.
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double v;
    std::optional<int> expected;
  } cases[] = {
      {2.9, 2},
      {-2.9, -2},
      {-0.5, 0},
      {2147483647.9, INT_MAX},
      {-2147483648.9, INT_MIN},
      {2147483648.0, std::nullopt},
      {-2147483649.0, std::nullopt},
      {1.0e11, std::nullopt},
      {std::nan(""), std::nullopt},
      {inf, std::nullopt},
      {-inf, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.v);
    EXPECT_EQ(int_part(c.v), c.expected);
  }
}

TEST(Convert, CheckedIntStopsNamingTheValueInFull) {
  EXPECT_EQ(checked_int(3.0, "the type"), 3);
  try {
    // The second argument is the subject of the message, so callers pass a phrase that reads well
    // before "is 1e+11" and tells the user which input to look for.
    checked_int(1.0e11, "the vegetation type of surface node 7");
    ADD_FAILURE() << "no stop";
  } catch (const RunStop& s) {
    EXPECT_EQ(s.status(), RUN_FATAL);
    EXPECT_EQ(s.reason(),
              "the vegetation type of surface node 7 is 1e+11, which has no integer value within "
              "-2147483648..2147483647");
  }
}

}  // namespace
}  // namespace quelm
