/*
 * Checks that one Fortran format with slash, blanks, text and integer prints exactly.
 */
#include <gtest/gtest.h>

#include "common/format.hpp"

namespace quelm {
TEST(FormatSmoke, NtermLine) {
  const Format f("(/,5X,'NTERM (# OF NONZERO TERMS IN SYS. MAT.) = ',I8)");
  EXPECT_EQ(format_record(f, 1234), "\n     NTERM (# OF NONZERO TERMS IN SYS. MAT.) =     1234\n");
}
}  // namespace quelm
