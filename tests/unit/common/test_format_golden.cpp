// The record formatter against gfortran: every case of the golden table
// (written by tests/tools/format_golden.f90) must come out byte for byte.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/format.hpp"

namespace quelm {
namespace {

struct GoldenCase {
  int line = 0;  // line of the FORMAT marker in the table
  std::string format;
  std::vector<FValue> values;
  std::vector<std::string> texts;  // storage for the text values
  std::string expected;
  std::string describe() const {
    return "table line " + std::to_string(line) + ": " + format + " with " + std::to_string(values.size()) + " values";
  }
};

std::vector<GoldenCase> load_table() {
  const std::string path = QUELM_SOURCE_DIR "/tests/unit/common/format_golden.txt";
  // Binary mode keeps the bytes as they are, with no line-end translation on any platform.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::vector<GoldenCase> cases;
  std::string l;
  int n = 0;
  bool in_output = false;
  while (std::getline(in, l)) {
    ++n;
    // Inside an output block a line is taken literally until the end marker, so expected text may
    // look like another marker. getline removes the newline, so it is put back.
    if (in_output) {
      if (l == "@@ END") {
        in_output = false;
      } else {
        cases.back().expected += l + "\n";
      }
      continue;
    }
    if (l.rfind("@@ FORMAT ", 0) == 0) {
      cases.emplace_back();
      cases.back().line = n;
      cases.back().format = l.substr(10);
      // The text values refer to strings in this vector. Reserving room first keeps those strings
      // from moving while up to 64 are added; a case with more would reallocate them.
      cases.back().texts.reserve(64);
    } else if (l.rfind("@@ I ", 0) == 0) {
      FValue v;
      v.i = std::stoll(l.substr(5));
      cases.back().values.push_back(v);
    } else if (l.rfind("@@ R ", 0) == 0) {
      FValue v;
      v.kind = FValue::Kind::Real;
      // Reals are stored as the 16 hex digits of their bit pattern, so no decimal conversion can
      // change them and -0.0 or NaN survive.
      v.r = std::bit_cast<double>(static_cast<std::uint64_t>(std::stoull(l.substr(5, 16), nullptr, 16)));
      cases.back().values.push_back(v);
    } else if (l.rfind("@@ A ", 0) == 0) {
      // The length precedes the text, so trailing blanks count: a line "@@ A 2 ab" gives length 2
      // and text "ab".
      const std::size_t sp = l.find(' ', 5);
      const std::size_t len = std::stoul(l.substr(5, sp - 5));
      GoldenCase& c = cases.back();
      c.texts.push_back(l.substr(sp + 1, len));
      FValue v;
      v.kind = FValue::Kind::Text;
      v.s = c.texts.back();
      c.values.push_back(v);
    } else if (l == "@@ OUTPUT") {
      in_output = true;
    } else {
      throw std::runtime_error(path + ":" + std::to_string(n) + ": unexpected line " + l);
    }
  }
  return cases;
}

const std::vector<GoldenCase>& table() {
  // Loaded on first use, since the number of cases is already needed when the tests are
  // registered.
  static const std::vector<GoldenCase> t = load_table();
  return t;
}

class FormatGolden : public ::testing::TestWithParam<std::size_t> {};

TEST_P(FormatGolden, MatchesGfortran) {
  const GoldenCase& c = table().at(GetParam());
  std::string got;
  // Building the format and writing the record can both throw, so both are inside.
  ASSERT_NO_THROW({
    const Format f(c.format);
    f.write(got, c.values);
  }) << c.describe();
  EXPECT_EQ(got, c.expected) << c.describe();
}

INSTANTIATE_TEST_SUITE_P(Table, FormatGolden, ::testing::Range<std::size_t>(0, table().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& i) {
                           // Test names must be unique, and each case has its own marker line.
                           return "line_" + std::to_string(table()[i.param].line);
                         });

}  // namespace
}  // namespace quelm
