// Reading back the outputs of a case run: the column series (one row of
// numbers per line, '#' lines are titles) and the snapshot files (a
// "NSTEP   TIME" header, then title lines and numbers).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/workdir.hpp"

namespace quelm::test {

// The deck tests/cases/<name> copied into dir with the sub-directories a run needs.
inline void lay_out_case(const std::string& name, const TempDir& dir) {
  copy_tree(std::string(QUELM_SOURCE_DIR) + "/tests/cases/" + name, dir.path());
  std::filesystem::create_directories(dir.file("output"));
  std::filesystem::create_directories(dir.file("vtk"));
}

// The numbers of one line; false when a word is not a number.
inline bool numbers_of(const std::string& line, std::vector<double>& out) {
  out.clear();
  std::istringstream in(line);
  for (std::string w; in >> w;) {
    char* end = nullptr;
    const double v = std::strtod(w.c_str(), &end);
    if (end == w.c_str() || *end != '\0') return false;
    out.push_back(v);
  }
  return !out.empty();
}

// The rows of a column series: every line made of numbers only.
inline std::vector<std::vector<double>> series_rows(const std::string& text) {
  std::vector<std::vector<double>> rows;
  std::istringstream in(text);
  std::vector<double> v;
  for (std::string l; std::getline(in, l);)
    if (l.find('#') == std::string::npos && numbers_of(l, v)) rows.push_back(v);
  return rows;
}

struct Snapshot {
  int NSTEP = 0;
  double TIME = 0.0;
  std::vector<std::vector<double>> rows;  // the lines of numbers after the header
  // All the numbers of the snapshot in order (a block of values).
  std::vector<double> values() const {
    std::vector<double> all;
    for (const auto& r : rows) all.insert(all.end(), r.begin(), r.end());
    return all;
  }
};

// The snapshots of a detailed-output file, in file order.
inline std::vector<Snapshot> snapshots(const std::string& text) {
  std::vector<Snapshot> out;
  std::istringstream in(text);
  std::vector<double> v;
  for (std::string l; std::getline(in, l);) {
    if (l.find("NSTEP   TIME") != std::string::npos) {
      Snapshot s;
      std::istringstream h(l);
      h >> s.NSTEP >> s.TIME;
      out.push_back(s);
    } else if (!out.empty() && numbers_of(l, v)) {
      out.back().rows.push_back(v);
    }
  }
  return out;
}

}  // namespace quelm::test
