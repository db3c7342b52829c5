// Start-up mesh phases on a catchment-sized mesh (bench_mesh_setup.hpp): a
// structured surface of 179 x 180 nodes (63,724 triangles) in 5 layers,
// 193,320 nodes and 955,860 tetrahedra, near the standard capacities.
#include <benchmark/benchmark.h>

#include "bench_mesh_setup.hpp"
#include "common/soil_records.hpp"
#include "input/params.hpp"
#include "mesh/geometry.hpp"
#include "mesh/materials.hpp"
#include "mesh/mesh3d.hpp"
#include "mesh/pattern.hpp"

namespace {

using namespace quelm;
using bench::LAYERS;

// Holds one benchmark's private surface mesh and scratch channels. The BenchRun base is built
// first, so io exists before mesh3d needs it, and its destructor removes the scratch directory.
// Because m starts as a surface only, benchmarks that need tetrahedra must call mesh3d before
// timing.
struct Setup : bench::BenchRun {
  RunParams p;
  Mesh m = surface();
  // The surface with its triangles ordered as grdsys orders them before gen3d.
  static Mesh surface() {
    Mesh s = bench::catchment_surface();
    // The 3 covers the node rows alone; row 4 of TRIANG holds the zone number, set to 1 by
    // cut_cells.
    riord(s.NTRI, s.TRIANG, 3);
    return s;
  }
  // the 3-D mesh as grdsys leaves it for the given scheme
  void mesh3d(int iopt) {
    gen3d(io, p, m);
    // Only scheme 1 reorders the tetrahedra; with 2 they stay as gen3d wrote them.
    if (iopt == 1) riord(m.NT, m.TETRA, 4);
  }
};

void BM_gen3d(benchmark::State& st) {
  Setup s;
  for (auto _ : st) {
    // Passes after the first extrude the same mesh again, over the results of the previous one.
    gen3d(s.io, s.p, s.m);
    benchmark::DoNotOptimize(s.m.Z.data());
  }
  // For 5 layers, N is 32,220 surface nodes x 6 levels = 193,320, and NT is 63,724 triangles x 5
  // layers x 3 = 955,860.
  st.counters["N"] = s.m.N;
  st.counters["NT"] = s.m.NT;
}

void BM_area2d(benchmark::State& st) {
  // The surface is enough here, so mesh3d is not called.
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
    benchmark::DoNotOptimize(g.BI.data());
  }
}

// The matrix-pattern phases of one scheme on the 3-D mesh it is built for:
// the structure, its check and the element-to-pattern topology.
struct Scheme {
  int iopt;
  void (*structure)(Channels&, const Mesh&, Pattern&);
  void (*check)(Channels&, int, const Pattern&, int&, PatternError&);
  void (*topology)(const Mesh&, Pattern&);
};
// Joins two calls under the signature Scheme::topology expects, so they are timed as one phase.
void tetnew_topia(const Mesh& m, Pattern& pat) {
  tetnew(m, pat);
  topia(m.N, pat);
}
constexpr Scheme PICARD{1, strpic, chkpic, tetpic};
constexpr Scheme NEWTON{2, strnew, chknew, tetnew_topia};

void structure(benchmark::State& st, const Scheme& scheme) {
  Setup s;
  s.mesh3d(scheme.iopt);
  Pattern pat;
  for (auto _ : st) {
    // pat outlives the loop, so later passes rebuild a pattern that already has its storage.
    scheme.structure(s.io, s.m, pat);
    benchmark::DoNotOptimize(pat.JA.data());
  }
  st.counters["NTERM"] = pat.NTERM;
}

void check(benchmark::State& st, const Scheme& scheme) {
  Setup s;
  s.mesh3d(scheme.iopt);
  Pattern pat;
  // Built once, untimed; the check takes it as const, so each pass sees the same pattern.
  scheme.structure(s.io, s.m, pat);
  int count = 0;
  PatternError ierr{};
  for (auto _ : st) {
    scheme.check(s.io, s.m.N, pat, count, ierr);
    benchmark::DoNotOptimize(ierr.data());
  }
}

void topology(benchmark::State& st, const Scheme& scheme) {
  Setup s;
  s.mesh3d(scheme.iopt);
  Pattern pat;
  // The topology phase adds to this pattern, so the structure must come first.
  scheme.structure(s.io, s.m, pat);
  for (auto _ : st) {
    scheme.topology(s.m, pat);
    benchmark::ClobberMemory();
  }
}

void BM_strpic(benchmark::State& st) { structure(st, PICARD); }
void BM_chkpic(benchmark::State& st) { check(st, PICARD); }
void BM_tetpic(benchmark::State& st) { topology(st, PICARD); }
void BM_strnew(benchmark::State& st) { structure(st, NEWTON); }
void BM_chknew(benchmark::State& st) { check(st, NEWTON); }
void BM_tetnew_topia(benchmark::State& st) { topology(st, NEWTON); }

void BM_tpnodi(benchmark::State& st) {
  Setup s;
  s.mesh3d(1);
  SoilInput soil;
  for (RArray2* a : {&soil.POROS, &soil.ELSTOR, &soil.VGNCELL, &soil.VGRMCCELL, &soil.VGPSATCELL}) {
    // One row a layer and a single column, matching NZONE = 1.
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

// The library may call a benchmark function several times while choosing its iteration count, so
// the setup is repeated, but outside the timed loop.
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
