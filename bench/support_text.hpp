// The deck of the catchment of bench_mesh_setup.hpp as a user writes it: the
// file-name table, the parameter file and the grid parameter file.
#pragma once

#include <fstream>
#include <string>

#include "bench_mesh_setup.hpp"

namespace quelm::bench {

// Builds the surface mesh in memory and streams it out as text under dir, which must already exist
// because ofstream creates no directories; files of the same names are overwritten.
inline void write_grid_deck(const std::string& dir) {
  const Mesh m = catchment_surface();
  std::ofstream(dir + "/empty");
  {
    std::ofstream t(dir + "/quelm.fnames");
    t << ".\nparm\ngrid\n";
    // After the "." line, parm and grid are entries 1 and 2, so k is the entry's position: 3 to 40
    // share the one zero-length file, 41 is the null device.
    for (int k = 3; k <= 40; ++k) t << "empty\n";
    t << "'/dev/null'\n";
    for (int k = 42; k <= 77; ++k) t << "out" << k << ".txt\n";
  }
  std::ofstream(dir + "/parm") << "0 0 0\n0 0.0 0\n0 1.0E-2\n-1.0 -0.5 -2.0 -0.25\n-3.0 -2.0 -1.0 0.0\n0 0 0\n"
                                  "1.0 1 1\n0 1.0\n0 1.0E-5 1.0E-2 1.0E+9\n15 5 10\n0 500 1.0E-14\n"
                                  "5.0 1.0 20.0 7200.0\n0.0 1.2 0.0 0.5\n0 0 0\n0\n0\n0\n";
  std::ofstream g(dir + "/grid");
  g << "1 0 " << m.NSTR << " 25\n" << m.NNOD << " " << m.NTRI << "\n1 1 10.0\n";
  for (int k = 1; k <= m.NSTR; ++k) g << m.ZRATIO(k) << " ";
  g << "\n";
  // The default six significant digits would turn 1234.567 into 1234.57; this covers the
  // elevations and coordinates below, not the ratios already written.
  g.precision(10);
  for (int i = 1; i <= m.NNOD; ++i) g << m.Z(i) << (i % 8 == 0 ? "\n" : " ");
  g << "\n";
  for (int t = 1; t <= m.NTRI; ++t) g << m.TRIANG(1, t) << " " << m.TRIANG(2, t) << " " << m.TRIANG(3, t) << " 1\n";
  for (int i = 1; i <= m.NNOD; ++i) g << m.X(i) << " " << m.Y(i) << "\n";
  g << "0\n";
}

}  // namespace quelm::bench
