// The Newton system and its solvers on the catchment mesh of
// bench_mesh_setup.hpp (193,320 nodes, 955,860 tetrahedra, the full-row
// pattern), and the direct solver on a smaller block (30 x 30 surface nodes,
// 10 layers, 9,900 nodes).
//
// Reported, each on its own:
//   BM_NewtonAssembly  newuns, zeroing, assnew, rhsnew, cfmatn, rhsgrv and
//                      bcnew: the system of one Newton iteration
//   BM_Ilu0            inclu, the ILU(0) factors on the full pattern
//   BM_KrylovIteration/ISOLV  one iteration of each Krylov method, from the
//                      difference of two solves with fixed iteration limits
//                      (TOLCG 0), with the bytes one iteration moves (an
//                      estimate counted from the passes the method makes),
//                      the bandwidth achieved and its fraction of the triad
//                      bandwidth measured in the same sample
//   BM_DirectSymbolic  the counting pass and the symbolic phase of the direct
//                      solver, with the fill of the factors
//   BM_DirectNumeric   one numeric factorisation and one solve
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>
#include <vector>

#include "bench_mesh_setup.hpp"
#include "bench_shared.hpp"
#include "boundary/atmospheric.hpp"
#include "boundary/prescribed.hpp"
#include "boundary/seepage.hpp"
#include "common/arrays.hpp"
#include "common/mb_hgraph.hpp"
#include "common/soil_records.hpp"
#include "flow/characteristics.hpp"
#include "flow/chparm.hpp"
#include "flow/newton.hpp"
#include "input/params.hpp"
#include "mesh/geometry.hpp"
#include "mesh/materials.hpp"
#include "mesh/mesh3d.hpp"
#include "mesh/pattern.hpp"
#include "solvers/nsyslv.hpp"

namespace {

using namespace quelm;

constexpr double DELTAT = 0.05, RMIN = 1.7e-100;

// A small block for the direct solver: nx x nx surface nodes 10 apart, the
// given layers, the same cut into triangles as the catchment.
Mesh block_surface(int nx, int layers) {
  Mesh m;
  m.NNOD = nx * nx;
  m.NTRI = 2 * (nx - 1) * (nx - 1);
  m.NSTR = layers;
  m.NZONE = 1;
  m.N1 = 25;
  m.IVERT = 0;
  m.BASE = 10.0;
  size_mesh(m);
  for (int k = 1; k <= layers; ++k) m.ZRATIO(k) = 1.0 / layers;
  auto node = [nx](int i, int j) { return j * nx + i + 1; };
  for (int j = 0; j < nx; ++j)
    for (int i = 0; i < nx; ++i) {
      m.X(node(i, j)) = 10.0 * i;
      m.Y(node(i, j)) = 10.0 * j;
      m.Z(node(i, j)) = 100.0 + 0.01 * i;
    }
  bench::cut_cells(m, nx, nx);
  return m;
}

struct Problem : bench::BenchRun {
  RunParams p;
  Mesh m;
  Geometry g;
  Pattern pat;
  SoilInput soil;
  vg VG;
  Materials mat;
  SoilChar sc;
  Heads h;
  FlowSystem sys;
  Prescribed bc;
  AtmosphericState atm;
  Seepage sf;

  Problem(Mesh surface, int isolv) : m(std::move(surface)) {
    const int layers = m.NSTR;
    p.IOPT = 2;
    p.ISOLV = isolv;
    p.TETAF = 1.0;
    p.LUMP = 1;
    p.exact_derivative = true;
    grdsys(io, p, m, g);
    strnew(io, m, pat);
    tetnew(m, pat);
    topia(m.N, pat);
    soil.IVGHU = 0;
    soil.PERMX = soil.PERMY = bench::per_layer(2.0, 0.9, layers);
    soil.PERMZ = bench::per_layer(1.0, 0.9, layers);
    soil.POROS = bench::per_layer(0.45, 0.99, layers);
    soil.ELSTOR = bench::per_layer(1e-3, 1.0, layers);
    soil.VGNCELL = bench::per_layer(1.8, 1.0, layers);
    soil.VGRMCCELL = bench::per_layer(0.05, 1.0, layers);
    soil.VGPSATCELL = bench::per_layer(-1.2, 1.0, layers);
    soil.chord_rec.PMIN = -1e5;
    tpnodi(io, m, soil, RArray2(), RArray2(), mat, VG);
    hu HU;
    quelm::bc BC;
    chparm(io, m.N, mat.SNODI, mat.PNODI, soil.IVGHU, VG, HU, BC);
    size_soil_char(sc, m.N, m.NT, soil.IVGHU);
    const int N = m.N;
    const int nx = static_cast<int>(std::sqrt(static_cast<double>(m.NNOD)));
    size_heads(h, N);
    size_flow_system(sys, N, m.NNOD, pat.NTERM, m.NNOD, p.LUMP);
    size_newton_system(io, pat, N, isolv, sys);
    for (int i = 1; i <= N; ++i) {
      const int s = (i - 1) % m.NNOD + 1;
      h.PTIMEP(i) = (m.Z(s) - 3.0) - m.Z(i);
      h.PNEW(i) = h.PTIMEP(i) + 0.05;
    }
    vcopyr(N, h.POLD, h.PNEW);
    vcopyr(N, h.PTNEW, h.PNEW);
    vcopyr(N, h.PTOLD, h.PNEW);
    bench::hold_base_and_rain(m, g, h, nx, bc, atm);
  }
  void assemble() {
    newuns(m.N, m.NT, p.KSLOPE, m.NTRI, m.TP, m.TETRA, h.PNEW, h.PTIMEP, h.PTNEW, h.PTOLD, mat.SNODI, mat.PNODI,
           soil, VG, sc);
    const bool lumped = lumped_mass(sys.LMASS);
    init0r(pat.NTERM, sys.COEF1);
    if (!lumped) init0r(pat.NTERM, sys.COEF2);
    init0r(pat.NTERM, sys.COEF3);
    init0r(m.N, sys.MED);
    assnew(m, g, pat, soil, sc, h, sys.LMASS, p.TETAF, DELTAT, true, sys.COEF1, sys.COEF2, sys.COEF3, sys.MED);
    rhsnew(m.N, DELTAT, pat, lumped, sys.COEF1, sys.COEF2, sys.MED, h, sys.TNOTI);
    cfmatn(m.N, p.TETAF, DELTAT, pat, lumped, sys.COEF2, sys.MED, sys.COEF3, sys.COEF1);
    rhsgrv(m, g, soil, sc.CKRWE, sys.TNOTI);
    vcopyr(m.N, sys.XT5, sys.TNOTI);
    bcnew(m.NNOD, p.TETAF, pat, bc, sf, atm, sys);
  }
  void restore() { shlnew(m.NNOD, pat, bc, sf, atm, h, sys); }
  int solve(int isolv, int itmxcg, double tolcg, NsyWork& w) {
    int itlin = 0, ierr = 0;
    const int N = m.N, NT = pat.NTERM;
    nsyslv(io, isolv, ch::listing, N, NT, sys.NUMDIR, sys.NODDIR.span(sys.NUMDIR), itmxcg, ierr, itlin,
           pat.IA.span(NT), pat.JA.span(NT), pat.TOPOL.span(N + 1), tolcg, RMIN, sys.COEF1.span(NT),
           sys.COEF2.span(NT), sys.COEF3.span(NT), sys.SCR.span(11 * N), w, sys.PDIFF.span(N), sys.TNOTI.span(N));
    return itlin;
  }
};

Problem& catchment() {
  static Problem s(bench::catchment_surface(), 0);
  static bool assembled = false;
  if (!assembled) {
    s.assemble();
    assembled = true;
  }
  return s;
}

// Bytes one iteration of a method moves: its operator applications (ILU:
// the backward pass reads U's values and columns, the fused pass A's values,
// L's values and all columns; diagonal and none: A's values and columns)
// and its vector passes, 8 bytes a value read or written.
double bytes_per_iteration(int isolv, double N, double NTERM) {
  const bool ilu = isolv >= -1 && isolv <= 2;
  const double op = ilu ? 8.0 * NTERM + 8.0 * NTERM + 4.0 * NTERM + 2.0 * NTERM + 8.0 * N * 6 : 12.0 * NTERM + 8.0 * N * 3;
  double applications = 2.0, vector_passes = 22.0;
  switch (isolv) {
    case -3: case -2: case -1: vector_passes = 26.0; break;              // TFQMR
    case 1: applications = 1.0; vector_passes = 2.0 * 4.0 + 6.0; break;  // one Arnoldi step, about half the basis
    case 2: applications = 1.0; vector_passes = 5.0 * 6.0 + 8.0; break;  // ORTHOMIN(5)
    default: break;                                                      // BiCGSTAB
  }
  return applications * op + vector_passes * 8.0 * N;
}

void BM_NewtonAssembly(benchmark::State& st) {
  Problem& s = catchment();
  for (auto _ : st) {
    s.assemble();
    s.restore();
    benchmark::DoNotOptimize(s.sys.COEF1.data());
  }
  st.counters["N"] = s.m.N;
  st.counters["NTERM"] = s.pat.NTERM;
}
BENCHMARK(BM_NewtonAssembly)->Unit(benchmark::kMillisecond);

void BM_Ilu0(benchmark::State& st) {
  Problem& s = catchment();
  s.assemble();
  const int N = s.m.N, NT = s.pat.NTERM;
  for (auto _ : st) {
    inclu(s.io, ch::listing, N, s.pat.TOPOL.span(N + 1), s.pat.JA.span(NT), s.sys.COEF1.span(NT),
          s.sys.COEF2.span(NT), s.sys.nsy.IDIAG, s.sys.nsy.DINV);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Ilu0)->Unit(benchmark::kMillisecond);

void BM_KrylovIteration(benchmark::State& st) {
  const int isolv = static_cast<int>(st.range(0));
  Problem& s = catchment();
  s.assemble();
  NsyWork w;
  size_nsy_work(s.io, ch::listing, isolv, s.m.N, s.pat.TOPOL.span(s.m.N + 1), s.pat.JA.span(s.pat.NTERM), w);
  bench::Triad triad;
  constexpr int K1 = 2, K2 = 12;
  const double bytes = bytes_per_iteration(isolv, s.m.N, s.pat.NTERM);
  std::vector<double> fractions, rates;
  for (auto _ : st) {
    const double bw = triad.bandwidth(3);
    const double per = bench::seconds_per_iteration(K1, K2, [&](int k) { s.solve(isolv, k, 0.0, w); });
    st.SetIterationTime(per);
    fractions.push_back(bytes / per / bw);
    rates.push_back(bytes / per);
  }
  std::sort(fractions.begin(), fractions.end());
  std::sort(rates.begin(), rates.end());
  st.counters["MB_per_iter"] = bytes / 1e6;
  st.counters["GBps"] = rates[rates.size() / 2] / 1e9;
  st.counters["of_triad"] = fractions[fractions.size() / 2];
}
BENCHMARK(BM_KrylovIteration)->DenseRange(-5, 2)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

Problem& block() {
  static Problem s(block_surface(30, 10), 3);
  static bool assembled = false;
  if (!assembled) {
    s.assemble();
    assembled = true;
  }
  return s;
}

void BM_DirectSymbolic(benchmark::State& st) {
  Problem& s = block();
  const int N = s.m.N;
  for (auto _ : st) {
    NsyWork w;
    size_nsy_work(s.io, ch::listing, 3, N, s.pat.TOPOL.span(N + 1), s.pat.JA.span(s.pat.NTERM), w);
    int rows = 0;
    fasins(N, s.pat.TOPOL.span(N + 1), s.pat.JA.span(s.pat.NTERM), w.direct, false, rows);
    benchmark::DoNotOptimize(w.direct.JU.data());
    st.counters["fill"] = w.direct.NFILL;
  }
  st.counters["N"] = N;
  st.counters["NNOD"] = s.m.NNOD;
  st.counters["fill_per_N_NNOD"] = static_cast<double>(s.sys.nsy.direct.NFILL) / (static_cast<double>(N) * s.m.NNOD);
}
BENCHMARK(BM_DirectSymbolic)->Unit(benchmark::kMillisecond);

void BM_DirectNumeric(benchmark::State& st) {
  Problem& s = block();
  s.solve(3, 1, 0.0, s.sys.nsy);  // the first call runs the symbolic phase
  for (auto _ : st) {
    s.solve(3, 1, 0.0, s.sys.nsy);
    benchmark::DoNotOptimize(s.sys.PDIFF.data());
  }
  st.counters["fill"] = s.sys.nsy.direct.NFILL;
  st.counters["N"] = s.m.N;
}
BENCHMARK(BM_DirectNumeric)->Unit(benchmark::kMillisecond);

}  // namespace
