// Nudging and peat on the catchment mesh of bench_mesh_setup.hpp (193,320
// nodes, 955,860 tetrahedra), van Genuchten soil with the water table 3
// below the surface.
//
// Reported:
//   BM_Asspic        one asspic of the same mesh, the yardstick of nudpic
//   BM_Nudpic        the nudging source of one assembly: 100 head
//                    observations spread over the catchment, compact
//                    weights (radii 60 and 2), one open window; the space
//                    weights come from the tables built once per run
//   BM_NudgingSetup  those tables (nudreach), once per run
//   BM_Picuns        the Picard characteristics, per node (PNEW = PTNEW, the
//                    previous level 5 cm wetter)
//   BM_Peatch        the peat characteristics of the same heads, per node
#include <benchmark/benchmark.h>

#include "bench_mesh_setup.hpp"
#include "boundary/nudging.hpp"
#include "common/soil_records.hpp"
#include "flow/characteristics.hpp"
#include "flow/chparm.hpp"
#include "flow/nudsource.hpp"
#include "flow/peat.hpp"
#include "flow/picard.hpp"
#include "input/params.hpp"
#include "mesh/geometry.hpp"
#include "mesh/materials.hpp"
#include "mesh/mesh3d.hpp"
#include "mesh/pattern.hpp"

namespace {

using namespace quelm;

using bench::LAYERS;
using bench::NX;
using bench::per_layer;
using bench::NY;

struct Problem : bench::BenchRun {
  RunParams p;
  Mesh m = bench::catchment_surface();
  Geometry g;
  Pattern pat;
  SoilInput soil;
  vg VG;
  Materials mat;
  SoilChar sc;
  Heads h;
  FlowSystem sys;
  Nudging nud;

  Problem() {
    p.IOPT = 1;
    p.LUMP = 1;
    grdsys(io, p, m, g);
    strpic(io, m, pat);
    tetpic(m, pat);
    soil.IVGHU = 0;
    soil.PERMX = soil.PERMY = per_layer(2.0, 0.6);
    soil.PERMZ = per_layer(1.0, 0.5);
    soil.POROS = per_layer(0.8, 0.95);
    soil.ELSTOR = per_layer(1e-3, 1.0);
    soil.VGNCELL = per_layer(1.8, 1.0);
    soil.VGRMCCELL = per_layer(0.05, 1.0);
    soil.VGPSATCELL = per_layer(-1.2, 1.0);
    soil.campo_rec = campo{0.5, 0.1};
    tpnodi(io, m, soil, RArray2(), RArray2(), mat, VG);
    hu HU;
    quelm::bc BC;
    chparm(io, m.N, mat.SNODI, mat.PNODI, soil.IVGHU, VG, HU, BC);
    size_soil_char(sc, m.N, m.NT, soil.IVGHU);
    size_heads(h, m.N);
    size_flow_system(sys, m.N, m.NNOD, pat.NTERM, NX, p.LUMP);
    for (int i = 1; i <= m.N; ++i) {
      const int s = (i - 1) % m.NNOD + 1;
      h.PTIMEP(i) = h.PNEW(i) = h.PTNEW(i) = h.POLD(i) = h.PTOLD(i) = (m.Z(s) - 3.0) - m.Z(i);
    }
    mat.PORE = mat.PNODI;
    mat.INDE.resize(m.N);
    mat.INDE0.resize(m.N);
    mat.DEF.resize(m.N);
    peatone(m, h.PTIMEP, soil, VG, mat, sc);
    // An iteration under way with TETAF = 1: the previous level 5 cm wetter.
    for (int i = 1; i <= m.N; ++i) h.PTIMEP(i) = h.PNEW(i) + 0.05;
    picuns(m.N, m.NT, 0, m.NTRI, m.TP, m.TETRA, h.PNEW, h.PTIMEP, h.PTNEW, h.PTOLD, mat.SNODI, mat.PNODI, soil, VG,
           sc, mat.PEL);

    // 100 observation points on a 10 x 10 lattice, 1 below the surface.
    nud.NUDN = 100;
    nud.NUDIVAR = 1;
    nud.NUDWMODE = 0;
    nud.NUDT = 1;
    nud.NUDG = 0.1;
    nud.NUDRXY = 60.0;
    nud.NUDRZ = 2.0;
    nud.NUDTAU = 10.0;
    nud.NUDTIM.resize(1, 10.0);
    for (RArray1* a : {&nud.XOBS, &nud.YOBS, &nud.ZOBS, &nud.NUDEPS, &nud.NUDSMC, &nud.NUDINN}) a->resize(100);
    nud.NUDTET.resize(100);
    nud.NUDPHI.resize(4, 100);
    nud.NUDOBS.resize(1, 100);
    for (int a = 0; a < 10; ++a)
      for (int b = 0; b < 10; ++b) {
        const int k = a * 10 + b + 1;
        // surface node near (x, y), the point 1 below it
        const int i = (NX / 11) * (a + 1), j = (NY / 11) * (b + 1);
        const int s = j * NX + i + 1;
        nud.XOBS(k) = m.X(s) + 3.0;
        nud.YOBS(k) = m.Y(s) + 4.0;
        nud.ZOBS(k) = m.Z(s) - 1.0;
        nud.NUDEPS(k) = 1.0;
        nud.NUDOBS(1, k) = 0.5;
      }
    nudlocate(io, m, g, nud);
    nud.NUDNOD.resize(m.N);
    nud.NUDCUM.resize(m.N);
    nudreach(m, nud);
    nud.NUDLAST = 1;
    nud.NUDACT = 1;
  }
};

Problem& problem() {
  static Problem s;
  return s;
}

void BM_Asspic(benchmark::State& st) {
  Problem& s = problem();
  element_stiffness(s.m, s.g, s.soil, s.sys.STIFE);
  for (auto _ : st) {
    asspic(s.m, s.g, s.pat, s.sys.STIFE, s.sc, s.mat.PEL, s.sys.LMASS, s.sys.COEF1, s.sys.COEF2, s.sys.COEF4,
           s.sys.MED, s.sys.MPD, s.sys.XT5);
    benchmark::DoNotOptimize(s.sys.COEF1.data());
  }
  st.counters["NT"] = s.m.NT;
}
BENCHMARK(BM_Asspic)->Unit(benchmark::kMillisecond);

void BM_Nudpic(benchmark::State& st) {
  Problem& s = problem();
  for (auto _ : st) {
    nudpic(s.m, s.g, 10.0, s.h.PTNEW, s.sc.SW, s.mat.PNODI, s.nud, s.sys.TNOTI);
    benchmark::DoNotOptimize(s.sys.TNOTI.data());
  }
  st.counters["reached_elements"] = static_cast<double>(s.nud.REACH_E.size());
}
BENCHMARK(BM_Nudpic)->Unit(benchmark::kMillisecond);

void BM_NudgingSetup(benchmark::State& st) {
  Problem& s = problem();
  for (auto _ : st) {
    nudreach(s.m, s.nud);
    benchmark::DoNotOptimize(s.nud.REACH_B.data());
  }
}
BENCHMARK(BM_NudgingSetup)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Picuns(benchmark::State& st) {
  Problem& s = problem();
  for (auto _ : st) {
    picuns(s.m.N, s.m.NT, 0, s.m.NTRI, s.m.TP, s.m.TETRA, s.h.PNEW, s.h.PTIMEP, s.h.PTNEW, s.h.PTOLD, s.mat.SNODI,
           s.mat.PNODI, s.soil, s.VG, s.sc, s.mat.PEL);
    benchmark::DoNotOptimize(s.sc.CKRWE.data());
  }
  st.counters["ns_per_node"] = benchmark::Counter(static_cast<double>(s.m.N) * st.iterations(),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Picuns)->Unit(benchmark::kMillisecond);

void BM_Peatch(benchmark::State& st) {
  Problem& s = problem();
  s.soil.IPEAT = 1;
  for (auto _ : st) {
    peatch(s.m, s.h, s.soil, s.VG, s.mat, s.sc);
    benchmark::DoNotOptimize(s.sc.ETAE.data());
  }
  s.soil.IPEAT = 0;
  st.counters["ns_per_node"] = benchmark::Counter(static_cast<double>(s.m.N) * st.iterations(),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Peatch)->Unit(benchmark::kMillisecond);

}  // namespace
