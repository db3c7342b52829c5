/*
 * Splits Fortran output into numbers and words and compares two such texts, numbers within
 * tolerances and words exactly. match_number does the scanning for both fortran_tokens and
 * parse_fortran_number, after number_starts has accepted the position. compare_fortran_text pairs
 * lines, then tokens, by their order and collects the differences; the file functions read the
 * texts and hand them to it, and compare_output_files merges the results of several files. In a
 * result, count keeps growing after diffs has reached its reporting limit.
 */
#include "support/fortran_compare.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace quelm::test {

namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }
// The cast matters because isalnum is undefined for negative char values.
bool word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Length of the Fortran number that starts at s[i] (0 when none does), with
// its value, the unit of its last digit and whether it is a real.
std::size_t match_number(std::string_view s, std::size_t i, double* value, double* unit, bool* real) {
  // Takes the longest number it can from i, in the order sign, digits, point, decimals, exponent.
  // The three output pointers may each be null.
  std::size_t j = i;
  if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
  const std::size_t int_begin = j;
  while (j < s.size() && digit(s[j])) ++j;
  const std::size_t nint = j - int_begin;
  bool point = false;
  std::size_t ndec = 0;
  if (j < s.size() && s[j] == '.') {
    point = true;
    ++j;
    const std::size_t b = j;
    while (j < s.size() && digit(s[j])) ++j;
    ndec = j - b;
  }
  // A lone sign or point is no number, while "1." and ".5" both are.
  if (nint + ndec == 0) return 0;
  const std::size_t mant_end = j;
  long expo = 0;
  bool has_exp = false;
  std::size_t exp_begin = 0;
  // strchr also finds the terminating null of its list, so a '\0' in the text has to be excluded
  // first.
  if (j < s.size() && s[j] != '\0' && std::strchr("EeDdQq", s[j]) != nullptr) {
    std::size_t k = j + 1;
    if (k < s.size() && (s[k] == '+' || s[k] == '-')) ++k;
    const std::size_t b = k;
    while (k < s.size() && digit(s[k])) ++k;
    // A letter without digits after it is no exponent: "1.0E" matches as 1.0 and the E is left for
    // the next token.
    if (k > b) {
      has_exp = true;
      exp_begin = j + 1;
      j = k;
    }
  } else if (point && j + 3 < s.size() && (s[j] == '+' || s[j] == '-') && digit(s[j + 1]) && digit(s[j + 2]) &&
             digit(s[j + 3]) && (j + 4 >= s.size() || (!digit(s[j + 4]) && s[j + 4] != '.'))) {
    // A three-digit exponent written without its letter: 0.1000+101.
    has_exp = true;
    // No letter to skip, so the exponent text begins at the sign. The condition wants a point
    // earlier and exactly three digits with no digit or point behind them; "0.5-123.4" therefore
    // stays two numbers, 0.5 and -123.4.
    exp_begin = j;
    j += 4;
  }
  if (has_exp) {
    std::string_view e = s.substr(exp_begin, j - exp_begin);
    // from_chars accepts a minus sign but not a plus.
    if (!e.empty() && e.front() == '+') e.remove_prefix(1);
    std::from_chars(e.data(), e.data() + e.size(), expo);
  }
  if (value) {
    // The number is rebuilt with a plain 'e' because strtod does not know the D and Q letters or
    // an exponent without one: "1.5D+03" becomes "1.5e3".
    std::string m(s.substr(i, mant_end - i));
    if (!m.empty() && m.front() == '+') m.erase(0, 1);
    m += 'e' + std::to_string(expo);
    *value = std::strtod(m.c_str(), nullptr);
  }
  // For "1.234E+02" there are three decimals and the exponent is 2, so the last digit is worth
  // 10^(2-3) = 0.1.
  if (unit) *unit = std::pow(10.0, static_cast<double>(expo) - static_cast<double>(ndec));
  if (real) *real = point || has_exp;
  return j - i;
}

// The caller must make sure that i is inside s. A sign counts only when a digit, or a point and a
// digit, follows: "-.5" starts a number, "-." does not.
bool number_starts(std::string_view s, std::size_t i) {
  const char c = s[i];
  if (digit(c)) return true;
  if (c == '.') return i + 1 < s.size() && digit(s[i + 1]);
  if (c == '+' || c == '-')
    return i + 1 < s.size() && (digit(s[i + 1]) || (s[i + 1] == '.' && i + 2 < s.size() && digit(s[i + 2])));
  return false;
}

// The views point into t, so its text must outlive them. An empty text has no lines, and a final
// line end adds none.
std::vector<std::string_view> split_lines(std::string_view t) {
  std::vector<std::string_view> lines;
  std::size_t b = 0;
  while (b < t.size()) {
    std::size_t e = t.find('\n', b);
    if (e == std::string_view::npos) e = t.size();
    lines.push_back(t.substr(b, e - b));
    b = e + 1;
  }
  return lines;
}

std::string in_quotes(std::string_view s) {
  std::string r(1, '"');
  r.append(s);
  r += '"';
  return r;
}

}  // namespace

std::vector<FortranToken> fortran_tokens(std::string_view line) {
  std::vector<FortranToken> out;
  std::size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
      ++i;
      continue;
    }
    FortranToken t;
    double v = 0, u = 0;
    bool real = false;
    // A number ends where match_number stops, with no blank needed, so "12abc" gives 12 and then
    // the word "abc".
    const std::size_t n = number_starts(line, i) ? match_number(line, i, &v, &u, &real) : 0;
    if (n > 0) {
      t.kind = real ? FortranToken::Kind::Real : FortranToken::Kind::Integer;
      t.text = std::string(line.substr(i, n));
      t.value = v;
      t.unit = real ? u : 1.0;
      i += n;
    } else {
      // Text up to a blank, or up to a number that does not continue a word (in_1 stays one word).
      const std::size_t b = i;
      // The first character is taken untested, which guarantees progress. After it, "x=5" splits
      // into "x=" and 5, and "a-1" into "a-" and 1, because the '-' after a letter continues the
      // word but the digit after '-' does not.
      ++i;
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' &&
             !(number_starts(line, i) && !word_char(line[i - 1])))
        ++i;
      t.text = std::string(line.substr(b, i - b));
    }
    // i is one past the token counted from 0, which equals the column of its last character
    // counted from 1. A tab counts as one column.
    t.end_column = static_cast<int>(i);
    out.push_back(std::move(t));
  }
  return out;
}

// The number must fill the whole token, so "12 " fails. On failure value and unit keep what they
// held.
bool parse_fortran_number(std::string_view token, double& value, double* unit) {
  if (token.empty() || !number_starts(token, 0)) return false;
  double v = 0, u = 0;
  bool real = false;
  if (match_number(token, 0, &v, &u, &real) != token.size()) return false;
  value = v;
  if (unit) *unit = real ? u : 1.0;
  return true;
}

std::string CompareResult::report() const {
  std::string r;
  for (const Difference& d : diffs) {
    if (!d.file.empty()) r += d.file + ":";
    r += std::to_string(d.line) + ":" + std::to_string(d.column) + ": expected " + in_quotes(d.expected) + ", got " +
         in_quotes(d.actual) + " (" + d.why + ")\n";
  }
  if (count > static_cast<int>(diffs.size()))
    r += "... and " + std::to_string(count - static_cast<int>(diffs.size())) + " more differences\n";
  return r;
}

CompareResult compare_fortran_text(std::string_view expected, std::string_view actual, const CompareOptions& o,
                                   const std::string& file) {
  CompareResult res;
  // Records one difference. It is counted even when the list is full, which lets report() say how
  // many were left out.
  auto add = [&](int line, int column, std::string e, std::string a, std::string why) {
    res.same = false;
    ++res.count;
    if (static_cast<int>(res.diffs.size()) < o.max_reports)
      res.diffs.push_back({file, line, column, std::move(e), std::move(a), std::move(why)});
  };
  const auto el = split_lines(expected);
  const auto al = split_lines(actual);
  // Lines are paired by position without realignment, so one inserted line shifts all the
  // comparisons after it.
  const std::size_t nl = std::min(el.size(), al.size());
  for (std::size_t l = 0; l < nl; ++l) {
    const int line = static_cast<int>(l) + 1;
    const auto et = fortran_tokens(el[l]);
    const auto at = fortran_tokens(al[l]);
    const std::size_t nt = std::min(et.size(), at.size());
    for (std::size_t k = 0; k < nt; ++k) {
      const FortranToken& e = et[k];
      const FortranToken& a = at[k];
      std::string why;
      // The kind is part of the match: "1" against "1.0" differs although the values are equal.
      // NaN and Infinity are text tokens and are compared by spelling.
      if (e.kind != a.kind) {
        why = e.kind == FortranToken::Kind::Text ? "text expected"
              : a.kind == FortranToken::Kind::Text ? "number expected"
              : e.kind == FortranToken::Kind::Integer ? "integer expected"
                                                      : "real expected";
      } else if (e.kind == FortranToken::Kind::Text) {
        if (e.text != a.text) why = "text differs";
      } else if (e.kind == FortranToken::Kind::Integer) {
        if (e.value != a.value) why = "integer differs";
      } else {
        const double diff = std::fabs(e.value - a.value);
        const double scale = std::max(std::fabs(e.value), std::fabs(a.value));
        // This is the figure shown in the message; the decision below tests each tolerance
        // separately, and one that holds is enough. The digit unit comes from the reference: 0.50
        // with last_digits 2 allows 0.02.
        const double tol = std::max({o.abs_tol, o.rel_tol * scale, o.last_digits * e.unit});
        // A little slack on the digit count, so that 0.48 is within two
        // units of 0.50 although 0.50 - 0.48 is not exactly 0.02 in binary.
        const bool within =
            diff <= o.abs_tol || diff <= o.rel_tol * scale || diff <= o.last_digits * e.unit * (1.0 + 1e-9);
        if (!within) {
          std::ostringstream s;
          s.precision(3);
          s << "differs by " << diff << ", allowed " << tol;
          why = s.str();
        }
      }
      // A shifted column is a difference in its own right, even if the values agree, and is
      // appended to any reason already found.
      if (o.same_columns && e.end_column != a.end_column) {
        if (!why.empty()) why += "; ";
        why += "ends in column " + std::to_string(a.end_column) + ", reference in " + std::to_string(e.end_column);
      }
      if (!why.empty()) add(line, e.end_column, e.text, a.text, why);
    }
    // Only the first surplus token of a line is reported, so a line adds at most one such entry.
    if (et.size() > nt) add(line, et[nt].end_column, et[nt].text, "", "missing from the line");
    if (at.size() > nt) add(line, at[nt].end_column, "", at[nt].text, "not in the reference");
  }
  if (el.size() != al.size()) {
    // The first line without a partner; however many follow it, the unequal length counts as one
    // difference.
    const int line = static_cast<int>(nl) + 1;
    add(line, 1, el.size() > nl ? std::string(el[nl]) : "", al.size() > nl ? std::string(al[nl]) : "",
        std::to_string(el.size()) + " lines in the reference, " + std::to_string(al.size()) + " in the output");
  }
  return res;
}

namespace {

bool read_whole(const std::string& path, std::string& text) {
  // Binary mode keeps the bytes as written; a '\r' before the line end is later skipped as a
  // blank.
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  text = s.str();
  return true;
}

}  // namespace

CompareResult compare_fortran_files(const std::string& expected_path, const std::string& actual_path,
                                    const CompareOptions& options) {
  std::string e, a;
  // The pairs hold pointers, so the text is written through to e and a. The reference is read
  // first, and if it cannot be opened the output file is not tried.
  for (const auto& [path, text] : {std::pair{&expected_path, &e}, std::pair{&actual_path, &a}}) {
    if (!read_whole(*path, *text)) {
      CompareResult r;
      r.same = false;
      r.count = 1;
      r.diffs.push_back({*path, 0, 0, "", "", "cannot read the file"});
      return r;
    }
  }
  return compare_fortran_text(e, a, options, actual_path);
}

CompareResult compare_output_files(const std::string& ref_dir, const std::string& out_dir,
                                   const std::vector<std::string>& names, const CompareOptions& defaults,
                                   const std::map<std::string, CompareOptions>& overrides) {
  CompareResult all;
  for (const std::string& n : names) {
    auto it = overrides.find(n);
    // An override replaces the defaults as a whole; the two are not merged field by field.
    const CompareOptions& o = it != overrides.end() ? it->second : defaults;
    CompareResult r = compare_fortran_files(ref_dir + "/" + n, out_dir + "/" + n, o);
    if (r.same) continue;
    all.same = false;
    // The full count is added although the merged list is limited by defaults.max_reports, so
    // differences in later files may appear in the count alone.
    all.count += r.count;
    for (Difference& d : r.diffs)
      if (static_cast<int>(all.diffs.size()) < defaults.max_reports) all.diffs.push_back(std::move(d));
  }
  return all;
}

::testing::AssertionResult fortran_files_match(const std::string& expected_path, const std::string& actual_path,
                                               const CompareOptions& options) {
  const CompareResult r = compare_fortran_files(expected_path, actual_path, options);
  if (r.same) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << actual_path << " differs from " << expected_path << ":\n" << r.report();
}

}  // namespace quelm::test
