// The record formatter beyond what the gfortran table shows: malformed
// format texts, how arrays and mixed values are handed over, and records
// written without a format.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/format.hpp"
#include "common/freeread.hpp"

namespace quelm {
namespace {

TEST(Format, MalformedTextsAreRefusedWhenBuilt) {
  const char* bad[] = {"I5",      "(I5",     "(I5))",  "(Q5)",   "(I)",     "(F8)",    "(F.2)",  "(E12)",
                       "(E0.3)",  "(E12.4E)", "('abc)", "(0I3)",  "(0(I3))", "(-I3)",   "(P)",    "(3)",
                       "(I3,2(", "(A3.1)",  "(5)",   "(F120.101)", "(E130.101)"};
  for (const char* t : bad) EXPECT_THROW(Format{t}, std::logic_error) << t;
  // Blanks and case carry no meaning outside quoted text.
  EXPECT_EQ(format_record(Format("( 1 p e 1 2 . 4 , i 3 )"), 2.5, 7), format_record(Format("(1PE12.4,I3)"), 2.5, 7));
}

TEST(Format, ValuesLeftWithNoDescriptorToTakeThem) {
  // Reversion would loop on a group without data descriptors.
  const Format f("(I3,('x'))");
  EXPECT_EQ(format_record(f, 1), "  1x\n");
  EXPECT_THROW(format_record(f, 1, 2), std::logic_error);
  // A format without data descriptors writes its text once, whatever it is given.
  EXPECT_EQ(format_record(Format("(' VALUE OF MAXLKP MUST BE AT LEAST 3')")), " VALUE OF MAXLKP MUST BE AT LEAST 3\n");
}

TEST(Format, ArraysExpandInOrder) {
  IArray2 tetra(2, 3);
  for (int e = 1; e <= 3; ++e)
    for (int i = 1; i <= 2; ++i) tetra(i, e) = 10 * e + i;
  // Column order, first index fastest, as a whole-array write.
  EXPECT_EQ(format_record(Format("(6I3)"), tetra), " 11 12 21 22 31 32\n");
  RArray1 x(3);
  x(1) = 1.0;
  x(2) = 2.0;
  x(3) = 3.0;
  std::vector<int> nodes = {4, 5};
  EXPECT_EQ(format_record(Format("(I2,3F4.1,2I2)"), 9, x, nodes), " 9 1.0 2.0 3.0 4 5\n");
  EXPECT_EQ(format_record(Format("(I2,2F4.1)"), 9, x.span(2)), " 9 1.0 2.0\n");
  const std::vector<std::string> names = {"ab", "cde"};
  EXPECT_EQ(format_record(Format("(2A4)"), names), "  ab cde\n");
  const std::vector<float> timers = {0.5F, 1.25F};
  EXPECT_EQ(format_record(Format("(2F6.2)"), timers), "  0.50  1.25\n");
  FArgs args;
  args.add(1).add(std::span<const double>(x.data(), 2));
  const Format f("(I3,F5.1)");
  std::string out;
  f.write(out, args.values());
  EXPECT_EQ(out, "  1  1.0\n  2\n") << "reversion to the start when the format has no group";
}

TEST(Format, ValuesOfAnotherKind) {
  // An integer in a real field is written as a real; a real in an integer
  // field loses its fraction; text in a number field is a field of asterisks.
  EXPECT_EQ(format_record(Format("(F6.2,1PE10.2)"), 3, -4), "  3.00 -4.00E+00\n");
  EXPECT_EQ(format_record(Format("(2I4)"), 7.9, -7.9), "   7  -7\n");
  EXPECT_EQ(format_record(Format("(I4,I4,I4)"), std::numeric_limits<double>::quiet_NaN(), 1e30, 1), "********   1\n");
  EXPECT_EQ(format_record(Format("(I3,F5.1,A)"), "x", "y", 12), "********12\n");
  EXPECT_EQ(format_record(Format("(I20)"), std::numeric_limits<long long>::min()), "-9223372036854775808\n");
  EXPECT_EQ(format_record(Format("(I3)"), 4294967295UL), "***\n");
}

TEST(Format, OutOfRangeScaleFactorGivesAsterisks) {
  // kP with k outside -d < k < d+2 is refused by E editing (a programming error).
  EXPECT_EQ(format_record(Format("(-3PE12.3)"), 1.5), "************\n");
  EXPECT_EQ(format_record(Format("(5PE12.3)"), 1.5), "************\n");
  // F editing with a scale factor beyond the decimals and beyond the range of a double.
  EXPECT_EQ(format_record(Format("(101PF8.1)"), 1.0e300), "********\n");
  EXPECT_EQ(format_record(Format("(-150PF8.1)"), 2.5e152), "   250.0\n");
}

TEST(ListRecord, LeadingBlankAndOneBlankBetweenValues) {
  EXPECT_EQ(list_text(), " \n");
  EXPECT_EQ(list_text("NFACE =", 1234), " NFACE = 1234\n");
  EXPECT_EQ(list_text("Error: NVEG is too large", 5), " Error: NVEG is too large 5\n");
  EXPECT_EQ(list_text(1.0, -0.5, 100.0, 1e-7, 1.5e20, 0.0), " 1.0 -0.5 100.0 1.0E-07 1.5E+20 0.0\n");
  EXPECT_EQ(list_text(123456.789, 1e15, 1e16, 1.25e-5, 1.25e-6), " 123456.789 1000000000000000.0 1.0E+16 0.0000125 1.25E-06\n");
}

TEST(ListRecord, RealsReadBackExactly) {
  const double values[] = {0.1,     1.0 / 3.0, -2.0 / 3.0, 1e-300, 4.9406564584124654e-324, 1.7976931348623157e308,
                           123.456, -1e15,     9.87654321e-6, 6.02214076e23, 999999986991104.0, -0.0};
  FArgs args;
  for (double v : values) args.add(v);
  std::string line;
  list_record(line, args.values());
  constexpr std::size_t n = std::size(values);
  std::vector<double> back(n, 7.0);
  FreeReader rd = FreeReader::from_text(line, "test file");
  rd.read("the values", std::span<double>(back));
  for (std::size_t k = 0; k < n; ++k)
    EXPECT_EQ(std::bit_cast<std::uint64_t>(back[k]), std::bit_cast<std::uint64_t>(values[k])) << line;
}

}  // namespace
}  // namespace quelm
