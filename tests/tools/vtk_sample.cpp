// Writes the VTK snapshot that tests/tools/check_vtk.py reads back with
// VTK's own legacy reader: two prisms stacked (9 nodes, 6 tetrahedra), every
// section (VTKFLAG 4), into <dir>/vtk/100.vtk.
//   vtk_sample <dir>
// The pressures are those the vtk_reader test passes to the script.
#include <cstdio>
#include <exception>
#include <filesystem>

#include "common/fatal.hpp"
#include "common/iounit.hpp"
#include "results/vtk.hpp"

int main(int argc, char** argv) {
  using namespace quelm;
  if (argc != 2) {
    std::fprintf(stderr, "usage: vtk_sample <dir>\n");
    return 2;
  }
  try {
    std::filesystem::create_directories(std::filesystem::path(argv[1]) / "vtk");
    Channels io(argv[1]);
    constexpr int N = 9, NT = 6;
    IArray2 TETRA(5, NT);
    const int cut[3][4] = {{1, 2, 3, 4}, {4, 5, 6, 3}, {2, 3, 5, 4}};
    for (int layer = 0; layer < 2; ++layer)
      for (int t = 0; t < 3; ++t) {
        const int e = 3 * layer + t + 1;
        for (int k = 0; k < 4; ++k) TETRA(k + 1, e) = cut[t][k] + 3 * layer;
        TETRA(5, e) = 1;
      }
    RArray1 X(N), Y(N), Z(N), PNEW(N), SW(N), KS(NT), UU(NT), VV(NT), WW(NT);
    const double xy[3][2] = {{0.0, 0.0}, {10.0, 0.0}, {0.0, 10.0}};
    const double p[N] = {-0.5, -0.25, 0.1, 1.0 / 3.0, -1.0e-7, 2.5e6, 0.0, -12.75, 3.0};
    for (int i = 1; i <= N; ++i) {
      X(i) = 5.0e5 + xy[(i - 1) % 3][0];
      Y(i) = 4.0e6 + xy[(i - 1) % 3][1];
      Z(i) = 100.0 - 1.5 * ((i - 1) / 3);
      PNEW(i) = p[i - 1];
      SW(i) = 0.5 + 0.05 * i;
    }
    for (int e = 1; e <= NT; ++e) {
      KS(e) = 1.0e-5 * e;
      UU(e) = 1.0e-7 * e;
      VV(e) = -2.0e-7 * e;
      WW(e) = -3.0e-6 * e;
    }
    vtkris3d(io, NT, N, 100, TETRA, PNEW, SW, UU, VV, WW, X, Y, Z, KS, 86400.0, 4);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vtk_sample: %s\n", e.what());
    return 1;
  }
  return 0;
}
