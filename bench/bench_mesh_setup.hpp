// The synthetic catchment of the mesh and Picard benchmarks: a structured
// surface of 179 x 180 nodes (63,724 triangles) over 5 layers, 193,320 nodes
// and 955,860 tetrahedra once extruded, near the standard capacities; and the
// scratch working directory a benchmark runs the mesh routines in.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "common/arrays.hpp"
#include "common/iounit.hpp"
#include "mesh/grid_input.hpp"
#include "mesh/mesh.hpp"

namespace quelm::bench {

inline constexpr int NX = 179, NY = 180, LAYERS = 5;

// One value a layer for one zone: top in the first layer, each layer below
// factor times the one above.
inline RArray2 per_layer(double top, double factor, int layers = LAYERS) {
  RArray2 a(layers, 1);
  double v = top;
  for (int l = 1; l <= layers; ++l, v *= factor) a(l, 1) = v;
  return a;
}

// A fresh directory with the "output" folder gen3d writes into ("." when
// none can be made).
inline std::string make_workdir() {
  std::string t = (std::filesystem::temp_directory_path() / "quelm-bench-XXXXXX").string();
  if (!mkdtemp(t.data())) return ".";
  std::filesystem::create_directories(t + "/output");
  return t;
}

// The channels of a run in a scratch directory, the run listing going
// nowhere; the directory is removed at the end.
struct BenchRun {
  std::string dir = make_workdir();
  Channels io{dir};
  BenchRun() { io.open_output(ch::listing, "/dev/null"); }
  ~BenchRun() {
    io.close_all();
    std::error_code ec;
    if (dir != ".") std::filesystem::remove_all(dir, ec);
  }
  BenchRun(const BenchRun&) = delete;
  BenchRun& operator=(const BenchRun&) = delete;
};

// The triangles of a structured surface of nx x ny nodes numbered row by
// row: each grid cell cut into two along alternating diagonals, one zone.
inline void cut_cells(Mesh& m, int nx, int ny) {
  auto node = [nx](int i, int j) { return j * nx + i + 1; };
  int t = 0;
  for (int j = 0; j + 1 < ny; ++j)
    for (int i = 0; i + 1 < nx; ++i) {
      const int a = node(i, j), b = node(i + 1, j), c = node(i + 1, j + 1), d = node(i, j + 1);
      const int tri[2][3] = {{a, b, c}, {a, c, d}};
      const int alt[2][3] = {{a, b, d}, {b, c, d}};
      for (int s = 0; s < 2; ++s) {
        ++t;
        for (int k = 0; k < 3; ++k) m.TRIANG(k + 1, t) = ((i + j) % 2 == 0 ? tri : alt)[s][k];
        m.TRIANG(4, t) = 1;
      }
    }
}

// The surface of the catchment, sized for LAYERS layers: nodes row by row
// over a gently tilted, undulating plane, each grid cell cut into two
// triangles along alternating diagonals, one zone.
inline Mesh catchment_surface() {
  Mesh m;
  m.NNOD = NX * NY;
  m.NTRI = 2 * (NX - 1) * (NY - 1);
  m.NSTR = LAYERS;
  m.NZONE = 1;
  m.N1 = 25;
  m.IVERT = 1;
  m.BASE = 10.0;
  size_mesh(m);
  for (int k = 1; k <= LAYERS; ++k) m.ZRATIO(k) = 0.2;
  auto node = [](int i, int j) { return j * NX + i + 1; };
  for (int j = 0; j < NY; ++j)
    for (int i = 0; i < NX; ++i) {
      const int n = node(i, j);
      m.X(n) = 25.0 * i;
      m.Y(n) = 25.0 * j;
      m.Z(n) = 100.0 + 0.01 * m.X(n) + 0.02 * m.Y(n) + 2.0 * ((i * 7 + j * 3) % 5);
    }
  cut_cells(m, NX, NY);
  return m;
}

}  // namespace quelm::bench
