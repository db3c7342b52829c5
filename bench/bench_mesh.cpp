// Start-up mesh phases on a catchment-sized mesh: a structured surface of
// 179 x 180 nodes (63,724 triangles) in 5 layers, 193,320 nodes and 955,860
// tetrahedra, near the standard capacities.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "common/iounit.hpp"
#include "common/soil_records.hpp"
#include "input/params.hpp"
#include "mesh/geometry.hpp"
#include "mesh/grid_input.hpp"
#include "mesh/materials.hpp"
#include "mesh/mesh.hpp"
#include "mesh/mesh3d.hpp"
#include "mesh/pattern.hpp"

namespace {

using namespace quelm;

constexpr int NX = 179, NY = 180, LAYERS = 5;

// A working directory with the "output" folder gen3d writes into.
std::string workdir() {
  std::string t = (std::filesystem::temp_directory_path() / "quelm-bench-XXXXXX").string();
  if (!mkdtemp(t.data())) return ".";
  std::filesystem::create_directories(t + "/output");
  return t;
}

// Surface nodes row by row over a gently tilted, undulating plane; each grid
// cell cut into two triangles along alternating diagonals.
Mesh surface() {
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
  int t = 0;
  for (int j = 0; j + 1 < NY; ++j)
    for (int i = 0; i + 1 < NX; ++i) {
      const int a = node(i, j), b = node(i + 1, j), c = node(i + 1, j + 1), d = node(i, j + 1);
      const int tri[2][3] = {{a, b, c}, {a, c, d}};
      const int alt[2][3] = {{a, b, d}, {b, c, d}};
      for (int s = 0; s < 2; ++s) {
        ++t;
        for (int k = 0; k < 3; ++k) m.TRIANG(k + 1, t) = ((i + j) % 2 == 0 ? tri : alt)[s][k];
        m.TRIANG(4, t) = 1;
      }
    }
  riord(m.NTRI, m.TRIANG, 3);
  return m;
}

struct Setup {
  std::string dir = workdir();
  Channels io{dir};
  RunParams p;
  Mesh m = surface();
  Setup() { io.open_output(ch::listing, "/dev/null"); }
  ~Setup() {
    io.close_all();
    std::error_code ec;
    if (dir != ".") std::filesystem::remove_all(dir, ec);
  }
  // the 3-D mesh as grdsys leaves it for the given scheme
  void mesh3d(int iopt) {
    gen3d(io, p, m);
    if (iopt == 1) riord(m.NT, m.TETRA, 4);
  }
};

void BM_gen3d(benchmark::State& st) {
  Setup s;
  for (auto _ : st) {
    gen3d(s.io, s.p, s.m);
    benchmark::DoNotOptimize(s.m.Z.data());
  }
  st.counters["N"] = s.m.N;
  st.counters["NT"] = s.m.NT;
}

void BM_area2d(benchmark::State& st) {
  Setup s;
  Geometry g;
  for (auto _ : st) {
    area2d(s.io, s.m, g);
    benchmark::DoNotOptimize(g.ARENOD.data());
  }
}

void BM_volbas(benchmark::State& st) {
  Setup s;
  s.mesh3d(1);
  Geometry g;
  for (auto _ : st) {
    volbas(s.io, s.m, g);
    benchmark::DoNotOptimize(g.AI.data());
  }
}

void BM_strpic(benchmark::State& st) {
  Setup s;
  s.mesh3d(1);
  Pattern pat;
  for (auto _ : st) {
    strpic(s.io, s.m, pat);
    benchmark::DoNotOptimize(pat.JA.data());
  }
  st.counters["NTERM"] = pat.NTERM;
}

void BM_chkpic(benchmark::State& st) {
  Setup s;
  s.mesh3d(1);
  Pattern pat;
  strpic(s.io, s.m, pat);
  int count = 0;
  PatternError ierr{};
  for (auto _ : st) {
    chkpic(s.io, s.m.N, pat, count, ierr);
    benchmark::DoNotOptimize(ierr.data());
  }
}

void BM_tetpic(benchmark::State& st) {
  Setup s;
  s.mesh3d(1);
  Pattern pat;
  strpic(s.io, s.m, pat);
  for (auto _ : st) {
    tetpic(s.m, pat);
    benchmark::ClobberMemory();
  }
}

void BM_strnew(benchmark::State& st) {
  Setup s;
  s.mesh3d(2);
  Pattern pat;
  for (auto _ : st) {
    strnew(s.io, s.m, pat);
    benchmark::DoNotOptimize(pat.JA.data());
  }
  st.counters["NTERM"] = pat.NTERM;
}

void BM_chknew(benchmark::State& st) {
  Setup s;
  s.mesh3d(2);
  Pattern pat;
  strnew(s.io, s.m, pat);
  int count = 0;
  PatternError ierr{};
  for (auto _ : st) {
    chknew(s.io, s.m.N, pat, count, ierr);
    benchmark::DoNotOptimize(ierr.data());
  }
}

void BM_tetnew_topia(benchmark::State& st) {
  Setup s;
  s.mesh3d(2);
  Pattern pat;
  strnew(s.io, s.m, pat);
  for (auto _ : st) {
    tetnew(s.m, pat);
    topia(s.m.N, pat);
    benchmark::ClobberMemory();
  }
}

void BM_tpnodi(benchmark::State& st) {
  Setup s;
  s.mesh3d(1);
  SoilInput soil;
  for (RArray2* a : {&soil.POROS, &soil.ELSTOR, &soil.VGNCELL, &soil.VGRMCCELL, &soil.VGPSATCELL}) {
    a->resize(LAYERS, 1);
    a->fill(0.4);
  }
  Materials mat;
  vg v;
  for (auto _ : st) {
    tpnodi(s.io, s.m, soil, RArray2{}, RArray2{}, mat, v);
    benchmark::DoNotOptimize(mat.PNODI.data());
  }
}

BENCHMARK(BM_gen3d)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_area2d)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_volbas)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_strpic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_chkpic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_tetpic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_strnew)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_chknew)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_tetnew_topia)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_tpnodi)->Unit(benchmark::kMillisecond);

}  // namespace
