// Running a subsurface case deck and reading its outputs back: the column
// series (numbers as a formatted write prints them, "#" lines are titles),
// the last VTK snapshot's pressure heads (written at full precision) and the
// layout of a record against its format text.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "support/fortran_compare.hpp"
#include "support/workdir.hpp"

namespace quelm::subsurface_case {

namespace fs = std::filesystem;

// The deck tests/cases/<name> (or any folder under the source tree) copied
// into dir as a user would lay it out: the run makes output/ and vtk/ itself.
inline void lay_out(const std::string& folder, const test::TempDir& dir) {
  test::copy_tree(std::string(QUELM_SOURCE_DIR) + "/" + folder, dir.path());
}

inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// The rows of numbers of a column series; lines starting with "#" are titles.
// Touching fields ("-1.0E+00-2.0E+00") and three-digit exponents without the
// letter ("1.700000+100") are read as the writer meant them.
inline std::vector<std::vector<double>> rows(const std::string& text) {
  std::vector<std::vector<double>> out;
  for (const std::string& l : lines_of(text)) {
    if (l.empty() || l[0] == '#') continue;
    std::vector<double> r;
    for (const test::FortranToken& t : test::fortran_tokens(l)) {
      if (t.kind == test::FortranToken::Kind::Text) {
        r.clear();
        break;
      }
      r.push_back(t.value);
    }
    if (!r.empty()) out.push_back(r);
  }
  return out;
}

// Pressure heads of a VTK snapshot, node by node.
inline std::vector<double> vtk_pressure(const std::string& text) {
  std::vector<double> p;
  std::istringstream in(text);
  std::string l;
  int n = 0;
  while (std::getline(in, l))
    if (l.rfind("POINT_DATA", 0) == 0) {
      n = std::stoi(l.substr(10));
      break;
    }
  std::getline(in, l);  // SCALARS pressure float
  std::getline(in, l);  // LOOKUP_TABLE default
  for (int i = 0; i < n && in; ++i) {
    double v = 0.0;
    in >> v;
    p.push_back(v);
  }
  return p;
}

// The VTK snapshot with the highest number in dir/vtk (the one at the end of the run).
inline std::string last_vtk(const test::TempDir& dir) {
  std::string best;
  for (const auto& e : fs::directory_iterator(dir.file("vtk")))
    if (e.path().extension() == ".vtk" && e.path().filename().string() > best) best = e.path().filename().string();
  return best.empty() ? std::string() : dir.read("vtk/" + best);
}

// Fields of a record format made of I, E, F and X descriptors, scale factors
// and repeated groups, with no literal text: each field's width and kind.
struct Field {
  char kind;  // 'I', 'E' (with its scale factor), 'F', 'X'
  int width, decimals, scale;
};

inline std::vector<Field> fields_of(const std::string& format) {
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
        scale = count;
        ++i;
        continue;
      }
      if (c == '(') {
        ++i;
        const std::size_t from = out.size();
        group();
        ++i;  // ')'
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
  i = format.find('(') + 1;
  group();
  return out;
}

// Whether one field s has the form of its descriptor: I right-aligned
// integer, X blanks, F fixed point with d decimals, E d.ddd…E+ee under 1P
// (scale 1) or [0].ddd…E+ee without, the exponent also as +eee.
inline bool field_matches(const std::string& s, char kind, int d, int scale) {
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
    if (i >= n || s[i] != '.') return false;
    ++i;
    return digits(static_cast<std::size_t>(d)) && i == n;
  }
  if (scale == 1) {
    if (!digits(1)) return false;
  } else if (i < n && s[i] == '0') {
    ++i;
  }
  if (i >= n || s[i] != '.') return false;
  ++i;
  if (!digits(static_cast<std::size_t>(d))) return false;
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

// Whether a record line has exactly the layout of its format: its length and
// every field's form (right-aligned integer; d.ddd…E+ee under 1P, .ddd…E+ee
// or 0.ddd…E+ee without; fixed point with d decimals; blanks for X).  With
// nvalues >= 0 the record ends after that many values.
inline ::testing::AssertionResult has_layout(const std::string& line, const std::string& format, int nvalues = -1) {
  std::vector<Field> fs = fields_of(format);
  if (nvalues >= 0) {
    std::size_t k = 0;
    for (int v = 0; k < fs.size(); ++k)
      if (fs[k].kind != 'X' && v++ == nvalues) break;
    fs.resize(k);
  }
  std::size_t pos = 0;
  for (std::size_t k = 0; k < fs.size(); ++k) {
    const Field& f = fs[k];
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
  if (pos != line.size())
    return ::testing::AssertionFailure() << "line is " << line.size() << " columns, the format " << pos << ": \""
                                         << line << "\"";
  return ::testing::AssertionSuccess();
}

}  // namespace quelm::subsurface_case
