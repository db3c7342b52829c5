/*
 * Runs a case and turns the text it leaves behind into values a test can check. The series and
 * snapshot readers pass each line through numbers_of, which relies on fortran_tokens, so the
 * tokenizer decides what counts as a number. The VTK reader takes its values straight from a
 * stream instead. has_layout works on characters: it expands a format into fields and compares the
 * line with them column by column. No state is kept between calls, and data that is absent comes
 * back as an empty result or NaN for the test to notice.
 */
#include "support/case_run.hpp"

#include <cctype>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <sstream>

#include "support/fortran_compare.hpp"

namespace fs = std::filesystem;

namespace quelm::test {

void lay_out(const std::string& deck, const TempDir& dir) {
  copy_tree(std::string(QUELM_SOURCE_DIR) + "/" + deck, dir.path());
}

DeckRun::DeckRun(const std::string& deck) {
  lay_out(deck, dir);
  status = run_program(dir.path());
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  // A final line end adds no empty line, so "a\nb\n" gives two lines. A '\r' stays on its line;
  // fortran_tokens later skips it as a blank.
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

namespace {

// A field a formatted write fills when it has no number to show.
bool unprintable_field(const std::string& t) {
  if (t == "NaN" || t == "Infinity" || t == "+Infinity" || t == "-Infinity" || t == "Inf" || t == "+Inf" ||
      t == "-Inf")
    return true;
  // The search also gives npos for an empty string, hence the test for empty first.
  return !t.empty() && t.find_first_not_of('*') == std::string::npos;
}

bool title_line(const std::string& l) {
  const std::size_t p = l.find_first_not_of(" \t");
  return p != std::string::npos && l[p] == '#';
}

}  // namespace

// A word anywhere rejects the whole line and empties out, so "1 2 abc" leaves no half-filled row
// behind.
bool numbers_of(const std::string& line, std::vector<double>& out) {
  out.clear();
  for (const FortranToken& t : fortran_tokens(line)) {
    if (t.kind != FortranToken::Kind::Text) {
      out.push_back(t.value);
    } else if (unprintable_field(t.text)) {
      // The NaN holds the field's place: "1.0 ****** 3.0" gives three values, and the third is
      // still at index 2.
      out.push_back(std::numeric_limits<double>::quiet_NaN());
    } else {
      out.clear();
      return false;
    }
  }
  return !out.empty();
}

std::vector<std::vector<double>> series_rows(const std::string& text) {
  std::vector<std::vector<double>> rows;
  std::vector<double> v;
  for (const std::string& l : lines_of(text))
    if (!title_line(l) && numbers_of(l, v)) rows.push_back(v);
  return rows;
}

double initial_volume(const std::string& balance) {
  // Without a line end find gives npos, and substr then takes the whole text as the first line.
  const std::string first = balance.substr(0, balance.find('\n'));
  const std::size_t eq = first.find('=');
  if (eq != std::string::npos) {
    const std::vector<FortranToken> t = fortran_tokens(first.substr(eq + 1));
    if (!t.empty() && t[0].kind != FortranToken::Kind::Text) return t[0].value;
  }
  return std::numeric_limits<double>::quiet_NaN();
}

std::vector<double> Snapshot::values() const {
  std::vector<double> all;
  for (const auto& r : rows) all.insert(all.end(), r.begin(), r.end());
  return all;
}

std::vector<double> Snapshot::column(std::size_t k) const {
  std::vector<double> c;
  // A short row yields NaN instead of being skipped, so entry i of the column still belongs to row
  // i.
  for (const auto& r : rows) c.push_back(k < r.size() ? r[k] : std::numeric_limits<double>::quiet_NaN());
  return c;
}

std::vector<Snapshot> snapshots(const std::string& text) {
  std::vector<Snapshot> out;
  std::vector<double> v;
  for (const std::string& l : lines_of(text)) {
    // The header is recognised before numbers_of sees the line, because its words would make
    // numbers_of reject it. The step and time are the first two tokens on it.
    if (l.find("NSTEP   TIME") != std::string::npos) {
      Snapshot s;
      std::vector<FortranToken> t = fortran_tokens(l);
      if (t.size() >= 2) {
        s.NSTEP = static_cast<int>(t[0].value);
        s.TIME = t[1].value;
      }
      // Number lines ahead of the first header belong to no snapshot and are dropped. Lines
      // starting with '#' need no test of their own here, since the '#' becomes a text token and
      // numbers_of refuses the line.
      out.push_back(s);
    } else if (!out.empty() && numbers_of(l, v)) {
      out.back().rows.push_back(v);
    }
  }
  return out;
}

Snapshot last_snapshot(const std::string& text) {
  std::vector<Snapshot> all = snapshots(text);
  return all.empty() ? Snapshot{} : std::move(all.back());
}

std::vector<double> vtk_point_scalars(const std::string& text, const std::string& name) {
  std::vector<double> p;
  std::istringstream in(text);
  std::string l;
  long n = -1;
  while (std::getline(in, l))
    if (l.rfind("POINT_DATA", 0) == 0) {
      // Reading starts after the ten characters of "POINT_DATA"; stol skips the blank and throws
      // if no number follows.
      n = std::stol(l.substr(10));
      break;
    }
  if (n < 0) return p;
  // The trailing blank makes the name match whole: "pressure" does not find an array called
  // "pressure_old".
  const std::string header = "SCALARS " + name + " ";
  while (std::getline(in, l)) {
    // Cell arrays may carry the same name, so the search ends where the cell section begins.
    if (l.rfind("CELL_DATA", 0) == 0) return p;
    if (l.rfind(header, 0) == 0) break;
  }
  if (!in) return p;
  std::getline(in, l);  // LOOKUP_TABLE default
  for (long i = 0; i < n; ++i) {
    double v = 0.0;
    // A truncated array gives fewer than n values, so callers should check the size.
    if (!(in >> v)) break;
    p.push_back(v);
  }
  return p;
}

std::string last_vtk(const TempDir& dir) {
  std::string best;
  std::error_code ec;
  // With ec a missing folder gives an empty loop rather than an exception. Names are compared as
  // text, which follows the numbers as long as they have equally many digits.
  for (const auto& e : fs::directory_iterator(dir.file("vtk"), ec))
    if (e.path().extension() == ".vtk" && e.path().filename().string() > best) best = e.path().filename().string();
  return best.empty() ? std::string() : dir.read("vtk/" + best);
}

namespace {

// One field of a record format: its kind, width, decimals and scale factor.
struct Field {
  char kind;  // 'I', 'E' (with its scale factor), 'F', 'X'
  // For X the width is the repeat count, so 3X is a single field three columns wide.
  int width, decimals, scale;
};

// Expands a format by recursive descent, with i, scale and out shared by all nesting levels.
// "(I6,1P,2(1X,E12.4))" becomes I6, X, E12.4, X, E12.4, both E fields with scale 1.
std::vector<Field> fields_of(const std::string& format) {
  std::vector<Field> out;
  std::size_t i = 0;
  int scale = 0;
  auto number = [&]() {
    int v = 0;
    while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i]))) v = 10 * v + (format[i++] - '0');
    return v;
  };
  // Parses up to the matching ')' and appends the fields.
  std::function<void()> group = [&]() {
    while (i < format.size() && format[i] != ')') {
      if (format[i] == ',' || format[i] == ' ') {
        ++i;
        continue;
      }
      int count = std::isdigit(static_cast<unsigned char>(format[i])) ? number() : 1;
      char c = static_cast<char>(std::toupper(static_cast<unsigned char>(format[i])));
      if (c == 'P') {  // the number read was a scale factor
        // The factor stays in force for the descriptors after it, also beyond the end of a group.
        // A repeat count may follow directly, as in 1P3E12.4, and is read on the next pass.
        scale = count;
        ++i;
        continue;
      }
      if (c == '(') {
        ++i;
        const std::size_t from = out.size();
        group();
        ++i;  // ')'
        // The group has been appended once already, so count - 1 copies remain. They come from a
        // separate vector because inserting a vector's own range into itself is not allowed.
        const std::vector<Field> once(out.begin() + static_cast<long>(from), out.end());
        for (int k = 1; k < count; ++k) out.insert(out.end(), once.begin(), once.end());
        continue;
      }
      ++i;
      if (c == 'X') {
        out.push_back({'X', count, 0, 0});
        continue;
      }
      const int w = number();
      int d = 0;
      if (i < format.size() && format[i] == '.') {
        ++i;
        d = number();
      }
      for (int k = 0; k < count; ++k) out.push_back({c, w, d, scale});
    }
  };
  // Without a '(' the npos + 1 wraps to 0 and the list is read from its start.
  i = format.find('(') + 1;
  group();
  return out;
}

// Whether one field s has the form of its descriptor: I right-aligned
// integer, X blanks, F fixed point with d decimals, E d.ddd…E+ee under 1P
// (scale 1) or [0].ddd…E+ee without, the exponent also as +eee.
bool field_matches(const std::string& s, char kind, int d, int scale) {
  // Leading blanks are skipped and each form must then end exactly at n, which is what enforces
  // right alignment: " 12" fits I3 and "12 " does not.
  std::size_t i = 0;
  const std::size_t n = s.size();
  auto digit = [&](std::size_t k) { return k < n && s[k] >= '0' && s[k] <= '9'; };
  auto digits = [&](std::size_t count) {
    for (std::size_t k = 0; k < count; ++k, ++i)
      if (!digit(i)) return false;
    return true;
  };
  while (i < n && s[i] == ' ') ++i;
  if (kind == 'X') return i == n;
  if (i < n && s[i] == '-') ++i;
  if (kind == 'I') {
    const std::size_t from = i;
    while (digit(i)) ++i;
    return i > from && i == n;
  }
  if (kind == 'F') {
    while (digit(i)) ++i;
    // Digits before the point are optional, so ".50" fits F5.2 when padded with two blanks.
    if (i >= n || s[i] != '.') return false;
    ++i;
    return digits(static_cast<std::size_t>(d)) && i == n;
  }
  if (scale == 1) {
    // Scale 1 demands exactly one digit before the point. Any other scale is checked as unscaled,
    // with at most a single 0 there.
    if (!digits(1)) return false;
  } else if (i < n && s[i] == '0') {
    ++i;
  }
  if (i >= n || s[i] != '.') return false;
  ++i;
  if (!digits(static_cast<std::size_t>(d))) return false;
  // With d = 3 and scale 1, "1.234E+05" and "1.234+105" both pass: two exponent digits after the
  // letter, three without it.
  if (i < n && s[i] == 'E') {
    ++i;
    if (i >= n || (s[i] != '+' && s[i] != '-')) return false;
    ++i;
    return digits(2) && i == n;
  }
  if (i >= n || (s[i] != '+' && s[i] != '-')) return false;
  ++i;
  return digits(3) && i == n;
}

}  // namespace

::testing::AssertionResult has_layout(const std::string& line, const std::string& format, int nvalues) {
  // Inside this function fs is the field list and hides the filesystem alias.
  std::vector<Field> fs = fields_of(format);
  if (nvalues >= 0) {
    std::size_t k = 0;
    // Stops at the first value descriptor beyond nvalues, keeping X fields that stand before it.
    // For X, I, X, E and nvalues = 1 the fields kept are X, I, X. If the format has no more values
    // than that, nothing is cut.
    for (int v = 0; k < fs.size(); ++k)
      if (fs[k].kind != 'X' && v++ == nvalues) break;
    fs.resize(k);
  }
  std::size_t pos = 0;
  for (std::size_t k = 0; k < fs.size(); ++k) {
    const Field& f = fs[k];
    // Checked before substr, which would quietly return a shorter piece.
    if (pos + static_cast<std::size_t>(f.width) > line.size())
      return ::testing::AssertionFailure() << "line ends before field " << k + 1 << " of " << format << ": \"" << line
                                           << "\"";
    const std::string s = line.substr(pos, static_cast<std::size_t>(f.width));
    bool ok = false;
    switch (f.kind) {
      case 'I': ok = field_matches(s, 'I', 0, 0); break;
      case 'X': ok = field_matches(s, 'X', 0, 0); break;
      case 'F': ok = field_matches(s, 'F', f.decimals, 0); break;
      case 'E': ok = field_matches(s, 'E', f.decimals, f.scale); break;
      default: return ::testing::AssertionFailure() << "unknown descriptor " << f.kind;
    }
    if (!ok)
      return ::testing::AssertionFailure() << "field " << k + 1 << " \"" << s << "\" is not " << f.kind << f.width
                                           << "." << f.decimals << " in \"" << line << "\"";
    pos += static_cast<std::size_t>(f.width);
  }
  // All fields fitted, so what is left is surplus text at the end of the line.
  if (pos != line.size())
    return ::testing::AssertionFailure() << "line is " << line.size() << " columns, the format " << pos << ": \""
                                         << line << "\"";
  return ::testing::AssertionSuccess();
}

}  // namespace quelm::test
