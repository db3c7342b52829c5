// Soil characteristics over a catchment-sized mesh: picuns and newuns with
// van Genuchten curves (KSLOPE 0 and 1) on about 200,000 nodes and
// 1,000,000 tetrahedra; picuns with lookup tables (100 and 1000 points, at
// the element mean heads and at the nodes), and the saturations the balance
// evaluates every iteration (chsw).  The mesh is a structured surface triangulation
// extruded in 5 layers, numbered as the mesh generator numbers it (node
// k*NNOD + m below surface node m, tetrahedra prism by prism, layer by
// layer); heads and parameters vary from node to node.
//
// Counter ns_per_node: wall time of one call divided by the number of nodes,
// in nanoseconds (the benchmark library prints it with an "s" suffix).
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "common/iounit.hpp"
#include "flow/characteristics.hpp"
#include "flow/chparm.hpp"
#include "flow/curves.hpp"

namespace quelm {
namespace {

struct Catchment {
  int NX = 182, NY = 183, NSTR = 5;
  int NNOD = 0, NTRI = 0, N = 0, NT = 0;
  IArray2 TETRA;
  IArray1 TP;
  SoilInput soil;
  vg VG;
  RArray1 SNODI, PNODI, PNEW, PTIMEP, PTNEW, PTOLD, PEL;
  SoilChar sc;

  Catchment() {
    NNOD = NX * NY;
    NTRI = 2 * (NX - 1) * (NY - 1);
    N = NNOD * (NSTR + 1);
    NT = 3 * NSTR * NTRI;
    // surface triangles, two per grid cell
    IArray2 tri(3, NTRI);
    int t = 0;
    for (int j = 0; j < NY - 1; ++j)
      for (int i = 0; i < NX - 1; ++i) {
        const int a = j * NX + i + 1, b = a + 1, c = a + NX, d = c + 1;
        ++t;
        tri(1, t) = a, tri(2, t) = b, tri(3, t) = d;
        ++t;
        tri(1, t) = a, tri(2, t) = d, tri(3, t) = c;
      }
    // each prism (triangle a b c over a' b' c') cut into three tetrahedra
    TETRA.resize(5, NT);
    TP.resize(N);
    int e = 0;
    for (int k = 0; k < NSTR; ++k)
      for (int s = 1; s <= NTRI; ++s) {
        const int a = tri(1, s) + k * NNOD, b = tri(2, s) + k * NNOD, c = tri(3, s) + k * NNOD;
        const int a2 = a + NNOD, b2 = b + NNOD, c2 = c + NNOD;
        const int tets[3][4] = {{a, b, c, a2}, {b, c, a2, b2}, {c, a2, b2, c2}};
        for (const auto& tt : tets) {
          ++e;
          for (int j = 0; j < 4; ++j) {
            TETRA(j + 1, e) = tt[j];
            TP(tt[j]) += 1;
          }
          TETRA(5, e) = 1;
        }
      }

    std::mt19937_64 rng(12345);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    VG.VGN.resize(N);
    VG.VGRMC.resize(N);
    VG.VGPSAT.resize(N);
    SNODI.resize(N);
    PNODI.resize(N);
    PNEW.resize(N);
    PTIMEP.resize(N);
    PTNEW.resize(N);
    PTOLD.resize(N);
    PEL.resize(NT);
    for (int i = 1; i <= N; ++i) {
      VG.VGN(i) = 1.4 + 1.2 * u(rng);
      VG.VGRMC(i) = 0.03 + 0.05 * u(rng);
      VG.VGPSAT(i) = -0.5 - 1.5 * u(rng);
      PNODI(i) = 0.35 + 0.15 * u(rng);
      SNODI(i) = 1.0e-4 + 9.0e-4 * u(rng);
      // about one node in six saturated, the rest between -10 and 0
      const double psi = u(rng) < 0.17 ? 2.0 * u(rng) : -10.0 * u(rng) * u(rng);
      PNEW(i) = psi;
      PTNEW(i) = psi;  // TETAF = 1
      PTIMEP(i) = psi + 0.1 * (u(rng) - 0.5);
      PTOLD(i) = psi - 0.02 * (u(rng) - 0.5);  // about half the steps at or above TOLKSL
    }
    soil.IVGHU = 0;
    soil.chord_rec.TOLKSL = 0.005;
    Channels io("/tmp");
    chparm(io, N, SNODI, PNODI, 0, VG, soil.hu_rec, soil.bc_rec);
    size_soil_char(sc, N, NT, 0);
  }
};

Catchment& catchment() {
  static Catchment c;
  return c;
}

void set_counters(benchmark::State& state, const Catchment& c) {
  state.counters["ns_per_node"] =
      benchmark::Counter(static_cast<double>(c.N) * 1.0e-9, benchmark::Counter::kIsIterationInvariantRate |
                                                              benchmark::Counter::kInvert);
  state.counters["N"] = c.N;
  state.counters["NT"] = c.NT;
}

void BM_picuns(benchmark::State& state) {
  Catchment& c = catchment();
  const int kslope = static_cast<int>(state.range(0));
  for (auto _ : state) {
    picuns(c.N, c.NT, kslope, c.NTRI, c.TP, c.TETRA, c.PNEW, c.PTIMEP, c.PTNEW, c.PTOLD, c.SNODI, c.PNODI, c.soil,
           c.VG, c.sc, c.PEL);
    benchmark::DoNotOptimize(c.sc.ETAE.data());
    benchmark::ClobberMemory();
  }
  set_counters(state, c);
}
BENCHMARK(BM_picuns)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_newuns(benchmark::State& state) {
  Catchment& c = catchment();
  const int kslope = static_cast<int>(state.range(0));
  for (auto _ : state) {
    newuns(c.N, c.NT, kslope, c.NTRI, c.TP, c.TETRA, c.PNEW, c.PTIMEP, c.PTNEW, c.PTOLD, c.SNODI, c.PNODI, c.soil,
           c.VG, c.sc);
    benchmark::DoNotOptimize(c.sc.ETAE.data());
    benchmark::ClobberMemory();
  }
  set_counters(state, c);
}
BENCHMARK(BM_newuns)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The nodal pass alone (no element means), to split the cost.
void BM_chpic0_nodes(benchmark::State& state) {
  Catchment& c = catchment();
  const NodalHeads h{c.PNEW, c.PTIMEP, c.PTNEW, c.PTOLD};
  for (auto _ : state) {
    chpic0(c.N, h, c.SNODI, c.PNODI, c.soil, c.VG, c.sc);
    benchmark::DoNotOptimize(c.sc.ETAI.data());
    benchmark::ClobberMemory();
  }
  set_counters(state, c);
}
BENCHMARK(BM_chpic0_nodes)->Unit(benchmark::kMillisecond);

// The same mesh and heads with lookup tables (IVGHU = -1): one curve per
// layer, the van Genuchten curve of node 1 at NLKP heads log-spaced from
// -50 to -0.01 (range(0)), evaluated at the element mean heads (range(1) =
// 0, the default) or at the nodes' own heads (1, --nodal-tables).  The
// searches at the element means start from the segments of the last pass.
struct TableSoil {
  SoilInput soil;
  SoilChar sc;
  explicit TableSoil(const Catchment& c, int nlkp, bool nodal) {
    soil.IVGHU = -1;
    soil.tblkup_rec.NLKP = nlkp;
    soil.tblkup_rec.NODAL = nodal;
    tblkup& t = soil.tblkup_rec;
    t.PCAP.resize(c.NSTR, 1, nlkp);
    t.SATC.resize(c.NSTR, 1, nlkp);
    t.KRWC.resize(c.NSTR, 1, nlkp);
    for (int l = 1; l <= c.NSTR; ++l)
      for (int k = 1; k <= nlkp; ++k) {
        const double psi = -std::exp(std::log(50.0) + (std::log(0.01) - std::log(50.0)) * (k - 1) / (nlkp - 1));
        t.PCAP(l, 1, k) = psi;
        t.SATC(l, 1, k) = fvgse(psi, 1, c.VG);
        t.KRWC(l, 1, k) = fvgkr(psi, t.SATC(l, 1, k), 1, c.VG);
      }
    size_soil_char(sc, c.N, c.NT, -1);
  }
};

// The second head set of the alternating iterate: the catchment's heads
// each moved by up to 2.5 per cent, the same on every run.
RArray1 other_heads(const Catchment& c) {
  RArray1 other = c.PTNEW;
  std::mt19937_64 rng(777);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  for (int i = 1; i <= c.N; ++i) other(i) *= 1.0 + 0.05 * (u(rng) - 0.5);
  return other;
}

// range(1) = 2: at the element means, the iterate alternating between two
// head sets a few per cent apart, so that the searches start from the
// segments of the other set (between iterations heads move little).
void BM_picuns_tables(benchmark::State& state) {
  Catchment& c = catchment();
  const bool moving = state.range(1) == 2;
  TableSoil t(c, static_cast<int>(state.range(0)), state.range(1) == 1);
  const RArray1 other = other_heads(c);
  int pass = 0;
  for (auto _ : state) {
    const RArray1& p = moving && (pass++ & 1) ? other : c.PTNEW;
    picuns(c.N, c.NT, 0, c.NTRI, c.TP, c.TETRA, p, c.PTIMEP, p, c.PTOLD, c.SNODI, c.PNODI, t.soil, c.VG, t.sc,
           c.PEL);
    benchmark::DoNotOptimize(t.sc.ETAE.data());
    benchmark::ClobberMemory();
  }
  set_counters(state, c);
}
BENCHMARK(BM_picuns_tables)
    ->Args({100, 0})
    ->Args({100, 2})
    ->Args({100, 1})
    ->Args({1000, 0})
    ->Args({1000, 2})
    ->Unit(benchmark::kMillisecond);

// Newton characteristics with the same tables at the element means (the
// heads alternating as in BM_picuns_tables with range(1) = 2).
void BM_newuns_tables(benchmark::State& state) {
  Catchment& c = catchment();
  TableSoil t(c, static_cast<int>(state.range(0)), false);
  const RArray1 other = other_heads(c);
  int pass = 0;
  for (auto _ : state) {
    const RArray1& p = (pass++ & 1) ? other : c.PTNEW;
    newuns(c.N, c.NT, 0, c.NTRI, c.TP, c.TETRA, p, c.PTIMEP, p, c.PTOLD, c.SNODI, c.PNODI, t.soil, c.VG, t.sc);
    benchmark::DoNotOptimize(t.sc.ETAE.data());
    benchmark::ClobberMemory();
  }
  set_counters(state, c);
}
BENCHMARK(BM_newuns_tables)->Arg(100)->Unit(benchmark::kMillisecond);

// The saturations alone at the new heads, as the balance evaluates them
// every iteration (closed form, tables at element means, tables at nodes).
void BM_chsw(benchmark::State& state) {
  Catchment& c = catchment();
  const int mode = static_cast<int>(state.range(0));
  TableSoil t(c, 100, mode == 2);
  const SoilInput& soil = mode == 0 ? c.soil : t.soil;
  SoilChar& sc = mode == 0 ? c.sc : t.sc;
  for (auto _ : state) {
    chsw(c.N, c.NT, c.NTRI, c.TP, c.TETRA, c.PNEW, c.SNODI, c.PNODI, soil, c.VG, sc, sc.SWUPD);
    benchmark::DoNotOptimize(sc.SWUPD.data());
    benchmark::ClobberMemory();
  }
  set_counters(state, c);
}
BENCHMARK(BM_chsw)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The balance's evaluations at the new heads, storage coefficients and
// saturations, with 100-point tables at the element means: chmass then chsw
// (range 0) or both in one pass (chmass_sw, range 1); and the closed form
// in one pass (range 2).
void BM_balance_pass(benchmark::State& state) {
  Catchment& c = catchment();
  const int mode = static_cast<int>(state.range(0));
  TableSoil t(c, 100, false);
  const SoilInput& soil = mode == 2 ? c.soil : t.soil;
  SoilChar& sc = mode == 2 ? c.sc : t.sc;
  for (auto _ : state) {
    if (mode == 0) {
      chmass(c.N, c.NT, c.NTRI, c.TP, c.TETRA, c.PNEW, c.SNODI, c.PNODI, soil, c.VG, sc.ETAI, sc.ETAE);
      chsw(c.N, c.NT, c.NTRI, c.TP, c.TETRA, c.PNEW, c.SNODI, c.PNODI, soil, c.VG, sc, sc.SWUPD);
    } else {
      chmass_sw(c.N, c.NT, c.NTRI, c.TP, c.TETRA, c.PNEW, c.SNODI, c.PNODI, soil, c.VG, sc, sc.ETAI, sc.ETAE,
                sc.SWUPD);
    }
    benchmark::DoNotOptimize(sc.SWUPD.data());
    benchmark::ClobberMemory();
  }
  set_counters(state, c);
}
BENCHMARK(BM_balance_pass)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quelm
