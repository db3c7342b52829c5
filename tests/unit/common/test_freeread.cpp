// The free-format reader.  The expected values of the reading table were
// checked against gfortran's list-directed READ of the same lines.
#include <gtest/gtest.h>

#include <charconv>
#include <string>
#include <vector>

#include "common/fatal.hpp"
#include "common/freeread.hpp"
#include "common/iounit.hpp"
#include "support/workdir.hpp"

namespace quelm {
namespace {

// Reads one record into variables described by kinds ('i' int, 'r' real,
// 's' text), all preset to -1 / -1.0 / "?", and prints them "a|b|c" with
// text in brackets, so a variable left unchanged shows its preset.
std::string read_kinds(FreeReader& rd, const std::string& kinds) {
  // The targets keep raw pointers into these three vectors, so all are sized up front and must not
  // grow while t is in use. Each has a slot for every position, and kinds[k] decides which of the
  // three is read and printed.
  std::vector<int> iv(kinds.size(), -1);
  std::vector<double> rv(kinds.size(), -1.0);
  std::vector<std::string> sv(kinds.size(), "?");
  std::vector<FreeReader::Target> t;
  for (std::size_t k = 0; k < kinds.size(); ++k) {
    if (kinds[k] == 'i') t.push_back({FreeReader::Target::Kind::Int, &iv[k], 1});
    if (kinds[k] == 'r') t.push_back({FreeReader::Target::Kind::Real, &rv[k], 1});
    if (kinds[k] == 's') t.push_back({FreeReader::Target::Kind::Text, &sv[k], 1});
  }
  // All targets go to the reader as one record. A RunStop is not caught here but passes to the
  // caller, which the error table relies on.
  rd.read_targets("the test record", t);
  std::string out;
  for (std::size_t k = 0; k < kinds.size(); ++k) {
    if (k) out += '|';
    if (kinds[k] == 'i') out += std::to_string(iv[k]);
    if (kinds[k] == 'r') {
      char b[40];
      // to_chars gives the shortest text that reads back to the same double: 25.0 prints as "25",
      // 1.0e5 as "1e+05". It writes no terminating zero, so the text is appended by its end
      // pointer.
      out.append(b, std::to_chars(b, b + sizeof b, rv[k]).ptr);
    }
    // A text that was really read as a lone ? would look like an unchanged preset, so no case may
    // use one.
    if (kinds[k] == 's') out += sv[k] == "?" ? "?" : "[" + sv[k] + "]";
  }
  return out;
}

// One row is one reader. When then_kinds is set, a second read on the same reader shows where the
// first one left off; null means a single read.
struct ReadCase {
  const char* text;
  const char* kinds;
  const char* expected;
  const char* then_kinds = nullptr;  // a second read from the same text
  const char* then_expected = nullptr;
};

// A repeat count spreads over the values and what is left over goes with the line: "3*1 9\n5" read
// as two integers gives 1 and 1, and the next read starts at 5. A comma ends a value, so
// "1,2,\n77" gives 77 as the third, but the second comma of "1,\n,2" has nothing before it and
// makes a null value, which keeps the preset. A sign inside a number starts an exponent without a
// letter: "1.0-2" is 0.01.
const ReadCase read_cases[] = {
    // separators, lines, the rest of a line
    {"1 2,3", "iii", "1|2|3"},
    {"1 2 3 trailing words\n4", "ii", "1|2", "i", "4"},
    {"1\n\n  \n2\n3", "iii", "1|2|3"},
    {"\n\n \t\n5", "i", "5"},
    {"tab\tsep", "ss", "[tab]|[sep]"},
    {"1 2\r\n3\r\n", "iii", "1|2|3"},
    // slash
    {"4 / 8\n9", "ii", "4|-1", "i", "9"},
    {"1 2*/ 3", "iii", "1|-1|-1"},
    {" ,,/", "iii", "-1|-1|-1"},
    // repeat counts
    {"3*7", "iii", "7|7|7"},
    {"2*3\n77", "iii", "3|3|77"},
    {"3*1 9\n5", "ii", "1|1", "i", "5"},
    {"2*'a b' z", "ss", "[a b]|[a b]"},
    {"2*1.5 2*", "rrrr", "1.5|1.5|-1|-1"},
    // null values
    {"5 2*", "iii", "5|-1|-1"},
    {"2*,5", "iii", "-1|-1|5"},
    {"1*\n77", "ii", "-1|77"},
    {"7 , , 9", "iii", "7|-1|9"},
    {"x,,y", "sss", "[x]|?|[y]"},
    {", 3", "ii", "-1|3"},
    {"1,\n,2", "iii", "1|-1|2"},
    {"1,2,\n77", "iii", "1|2|77"},
    {"1.5E+00,\n77", "rr", "1.5|77"},
    // text
    {"'it''s' \"a\"\"b\"", "ss", "[it's]|[a\"b]"},
    {"3 'a,b' c/d", "iss", "3|[a,b]|[c]"},
    {"'abc\ndef' x", "s", "[abcdef]"},
    {"in/parm rest", "s", "[in]"},
    {"'in/parm' rest", "s", "[in/parm]"},
    {"ab'c d", "s", "[ab'c]"},
    {"abc'd' ef", "ss", "[abc'd']|[ef]"},
    {"5 6.5", "ss", "[5]|[6.5]"},
    // numbers
    {"1.0+101 1.0D0 1.0d-2 .5 -5. +3 1e5 2.5q1", "rrrrrrrr", "1e+101|1|0.01|0.5|-5|3|1e+05|25"},
    {"1+5 2e3 7", "rrr", "1e+05|2000|7"},
    {"1.0-2 -1.5+3", "rr", "0.01|-1500"},
    {"1e-400 -1d-999 4.9e-324", "rrr", "0|-0|5e-324"},
    {"+5 -0 -2147483648", "iii", "5|0|-2147483648"},
};

TEST(FreeRead, ReadingTable) {
  for (const ReadCase& c : read_cases) {
    SCOPED_TRACE(std::string("text \"") + c.text + "\" read as " + c.kinds);
    // Every row gets a fresh reader, so no leftover of one text can reach the next.
    FreeReader rd = FreeReader::from_text(c.text, "test file");
    EXPECT_EQ(read_kinds(rd, c.kinds), c.expected);
    if (c.then_kinds) {
      EXPECT_EQ(read_kinds(rd, c.then_kinds), c.then_expected) << "the next read";
    }
  }
}

// The stop is matched by a part of its message, so a row spells out only what it is about.
struct ErrorCase {
  const char* text;
  const char* kinds;
  const char* message_part;
};

// The message quotes the value as it stands in the text, quotes included, and counts its place
// among the variables of the read. In "2*NaN" the first of the two repeated values already stops,
// hence value 1 of 2. With "1 2" read as three integers the text runs out, and the message tells
// how many were filled.
const ErrorCase error_cases[] = {
    {"1.5", "i", "\"1.5\" is not an integer (value 1 of 1)"},
    {"1 5e2", "ii", "\"5e2\" is not an integer (value 2 of 2)"},
    {"5.", "i", "\"5.\" is not an integer"},
    {"'5'", "i", "\"'5'\" is not an integer"},
    {"99999999999", "i", "\"99999999999\" is not an integer"},
    {"1.0.0", "r", "\"1.0.0\" is not a number"},
    {"1e", "r", "\"1e\" is not a number"},
    {"0x10", "r", "\"0x10\" is not a number"},
    {"abc", "r", "\"abc\" is not a number"},
    // Values that are not finite are refused, with the value and its place.
    {"1 1e400", "rr", "\"1e400\" is not a finite number (value 2 of 2)"},
    {"-1d999", "r", "\"-1d999\" is not a finite number"},
    {"1.8+308", "r", "\"1.8+308\" is not a finite number"},
    {"inf", "r", "\"inf\" is not a finite number"},
    {"-Infinity", "r", "\"-Infinity\" is not a finite number"},
    {"2*NaN", "rr", "\"NaN\" is not a finite number (value 1 of 2)"},
    {"1 2\n nan", "rrr", "line 2, reading the test record: \"nan\" is not a finite number (value 3 of 3)"},
    {"++1", "r", "\"++1\" is not a number"},
    {"0*5 1", "ii", "repeat count of zero"},
    {"'ab'cd", "s", "without a separator"},
    {"", "i", "end of file (the file is empty)"},
    {"\n\n", "i", "end of file after line 2"},
    {"1 2", "iii", "end of file after line 1, reading the test record (2 of 3 values read)"},
    {"'abc", "s", "end of file after line 1"},
};

TEST(FreeRead, WrongValuesAndEndOfFileStop) {
  for (const ErrorCase& c : error_cases) {
    SCOPED_TRACE(std::string("text \"") + c.text + "\" read as " + c.kinds);
    FreeReader rd = FreeReader::from_text(c.text, "test file");
    try {
      read_kinds(rd, c.kinds);
      // ADD_FAILURE rather than FAIL, which would return from the test and skip the remaining
      // rows.
      ADD_FAILURE() << "no stop";
    } catch (const RunStop& s) {
      EXPECT_EQ(s.status(), RUN_FATAL);
      EXPECT_NE(s.reason().find(c.message_part), std::string::npos) << s.reason();
    }
  }
}

TEST(FreeRead, MessageNamesRolePathLineAndRecord) {
  FreeReader rd = FreeReader::from_text("3 4\n\n5 x\n", "soil file", "deck/soil.txt");
  int a = 0, b = 0;
  rd.read("record 1 of the soil file (NLKP, NTAB)", a, b);
  try {
    rd.read("record 2 of the soil file (IPEAT, FEDTRA)", a, b);
    FAIL() << "no stop";
  } catch (const RunStop& s) {
    EXPECT_EQ(s.reason(),
              "input error in the soil file \"deck/soil.txt\", line 3, reading record 2 of the soil file (IPEAT, "
              "FEDTRA): \"x\" is not an integer (value 2 of 2)");
  }
  try {
    rd.read("record 3 of the soil file", a);
    FAIL() << "no stop";
  } catch (const RunStop& s) {
    EXPECT_EQ(s.reason(),
              "input error in the soil file \"deck/soil.txt\": end of file after line 3, reading record 3 of the "
              "soil file");
  }
}

TEST(FreeRead, FileThroughItsChannel) {
  test::TempDir dir;
  dir.write("parm.txt", "1 2.5 'name with blanks' rest\n\n 10*0 /\n");
  Channels io(dir.path());
  io.open_input(ch::parameter, "parm.txt");
  // Kept as a reference, so that both records and the read past the end go through the channel's
  // one reader.
  FreeReader& rd = io.in(ch::parameter);
  int n = 0;
  double x = 0;
  std::string s;
  rd.read("record 1", n, x, s);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(x, 2.5);
  EXPECT_EQ(s, "name with blanks");
  RArray1 v(12, -1.0);
  // Twelve values are asked for and ten are given; the slash makes this a complete read, and
  // elements 11 and 12 keep -1.0.
  rd.read("record 2", v.span(12));
  for (int i = 1; i <= 10; ++i) EXPECT_EQ(v(i), 0.0);
  EXPECT_EQ(v(11), -1.0);  // after the slash
  // Nothing but the line end follows the slash, so the reader is already at the end without
  // another read.
  EXPECT_TRUE(rd.at_end());
  try {
    rd.read("record 3", n);
    FAIL() << "no stop";
  } catch (const RunStop& s) {
    const std::string r = s.reason();
    EXPECT_NE(r.find("parameter file \"" + dir.path() + "/parm.txt\""), std::string::npos) << r;
    EXPECT_NE(r.find("end of file after line 3, reading record 3"), std::string::npos) << r;
  }
}

TEST(FreeRead, ArraysAndEmptyTargets) {
  FreeReader rd = FreeReader::from_text("1 2 3\n4 5\n'a' b\n", "test file");
  IArray1 k(5, 0);
  std::vector<std::string> names(2);
  int after = 0;
  rd.read("counts", std::span<int>(), k.span(3), std::span<int>(k.data() + 3, 0), after);
  EXPECT_EQ(k(1), 1);
  EXPECT_EQ(k(3), 3);
  // The zero-length span points at this element, which must stay untouched.
  EXPECT_EQ(k(4), 0);
  EXPECT_EQ(after, 4);  // a new line, the first one discarded after its values
  rd.read("names", std::span<std::string>(names));
  EXPECT_EQ(names[0], "a");
  EXPECT_EQ(names[1], "b");
}

TEST(FreeRead, LinesAndSkips) {
  FreeReader rd = FreeReader::from_text("title line\n\n42 x\nlast", "test file");
  rd.read("the title");  // a read with no variables takes exactly one line
  EXPECT_EQ(rd.line_number(), 1);
  // Unlike a read of values, which skips blank lines, read_line hands back the very next line even
  // when it is empty.
  EXPECT_EQ(rd.read_line("the blank line"), "");
  EXPECT_FALSE(rd.at_end());
  EXPECT_EQ(rd.line_number(), 2);  // looking ahead takes nothing
  int n = 0;
  rd.read("the count", n);
  EXPECT_EQ(n, 42);
  // The "x" after 42 went with its line. The last line has no newline and still counts as a whole
  // line.
  EXPECT_EQ(rd.read_line("the last line"), "last");
  EXPECT_TRUE(rd.at_end());
  EXPECT_THROW(rd.read_line("one more line"), RunStop);
  // A read with no variables also needs a line to take, so at the end of the file it stops as
  // well.
  EXPECT_THROW(rd.read("one more record"), RunStop);
}

TEST(FreeRead, LongFileKeepsLineNumbers) {
  test::TempDir dir;
  std::string text;
  // About 1 MB of text in all. The filler after each number must be discarded with its line, 5000
  // times over, without the count slipping.
  for (int i = 1; i <= 5000; ++i) text += std::to_string(i) + " " + std::string(200, 'x') + "\n";
  text += "oops\n";
  dir.write("big.txt", text);
  FreeReader rd(dir.file("big.txt"), "node-coordinate input file");
  int v = 0;
  for (int i = 1; i <= 5000; ++i) {
    rd.read("a node record", v);
    // An assertion that ends the test, since after one slip every later record would fail too.
    ASSERT_EQ(v, i);
  }
  try {
    rd.read("node 5001", v);
    FAIL() << "no stop";
  } catch (const RunStop& s) {
    EXPECT_NE(s.reason().find("line 5001, reading node 5001: \"oops\""), std::string::npos) << s.reason();
  }
}

}  // namespace
}  // namespace quelm
