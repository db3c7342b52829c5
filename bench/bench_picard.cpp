// One Picard iteration on a catchment-sized mesh (bench_mesh_setup.hpp): a
// structured surface of 179 x 180 nodes (63,724 triangles) over 5 layers,
// 193,320 nodes and 955,860 tetrahedra, built with the mesh routines as the
// run builds it.
// The soil is van Genuchten with the water table 3 below the surface, rain
// on every surface node and a prescribed head, half a metre below the
// hydrostatic one, along the base of one edge, so that every phase has real
// work to do.
//
// Reported, each on its own:
//   BM_Characteristics   picuns (the nodal soil characteristics; the element
//                        means are formed by the assembly, as in the run)
//   BM_ZeroMatrices      zeroing COEF1, the nodal storage MED (the porosity
//                        mass MPD is kept from the first iteration) and the
//                        gravity sums
//   BM_LocalAssembly     asspic as the iteration runs it (element loop through
//                        TETJA: the stored stiffness, the element means of the
//                        nodal characteristics, the storage and the gravity)
//   BM_Residual          rhspic
//   BM_GlobalLhs         cfmatp
//   BM_BoundaryTerms     the gravity into the residual, the copy into XT5, bcpic
//                        (and the restore shlpic)
//   BM_Solve             symslv at TOLCG = 1E-10, with its iteration count and
//                        the time per conjugate-gradient iteration (factor
//                        included)
//   BM_CgIteration       one conjugate-gradient iteration alone, from the
//                        difference of two solves with fixed iteration limits
//   BM_PicardIteration   the whole of picard, with the share of each phase as
//                        the run summary's CPU categories measure it, and
//                        "iteration_over_solve": the sum of all phases over
//                        the solver's, in the same iterations
//   BM_RechargeFlux      wnod3d at the nodes the recharge reads, in a run
//                        without element velocities (once per step)
//
// The assembly, residual, boundary, solver and whole-iteration benchmarks run
// twice: argument 1 with the element loops by colours and the products
// gathered by rows on the threads (OMP_NUM_THREADS, one thread when unset,
// as the program) and the serial IC(0) preconditioner, argument 0 with the
// colours and the gather lists taken away, that is the plain loops over the
// elements and the scatter products on one thread.  The solver and
// whole-iteration benchmarks also run with argument 2: as argument 1 with
// the factor and triangular solves on the threads too (symslv_parts), as a
// run on more than one thread has them on this mesh (on one thread too, to
// show their cost there).  Counter "threads".
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench_mesh_setup.hpp"
#include "bench_shared.hpp"
#include "boundary/atmospheric.hpp"
#include "boundary/prescribed.hpp"
#include "boundary/seepage.hpp"
#include "common/arrays.hpp"
#include "common/threads.hpp"
#include "common/mb_hgraph.hpp"
#include "common/soil_records.hpp"
#include "flow/characteristics.hpp"
#include "flow/lower_rows.hpp"
#include "flow/chparm.hpp"
#include "flow/picard.hpp"
#include "flow/velocity.hpp"
#include "input/params.hpp"
#include "mesh/geometry.hpp"
#include "mesh/lower_index.hpp"
#include "mesh/materials.hpp"
#include "mesh/mesh3d.hpp"
#include "mesh/pattern.hpp"
#include "mesh/solve_order.hpp"
#include "solvers/symslv.hpp"
#include "surface/recharge.hpp"

namespace {

using namespace quelm;

using bench::NX;
using bench::per_layer;
constexpr double DELTAT = 0.05, RMIN = 1.7e-100;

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
  Prescribed bc;
  AtmosphericState atm;
  Seepage sf;
  RunStats stats;
  RArray1 start;  // PNEW at the start of the iteration
  bool porosity_mass_formed = false;
  RArray1 lfact;  // the threaded solver's lower factor

  Problem() {
    set_threads_from_environment();
    p.IOPT = 1;
    p.TETAF = 1.0;
    p.LUMP = 1;
    p.KSLOPE = 0;
    p.ITMXCG = 1000;
    p.TOLCG = 1e-10;
    grdsys(io, p, m, g);
    g.BI = g.CI = g.DI = RArray2();  // as a Picard run without transport keeps them
    strpic(io, m, pat);
    tetpic(m, pat);
    if (!pat.order.built())  // one thread: made here for argument 2
      build_solve_order(m.N, m.NNOD, solve_strips(m.NNOD), pat.TOPOL, pat.JA, pat.order);
    if (pat.LSTART.size() == 0) build_lower_index(m.N, pat);
    lfact.resize(pat.LPOS.size());

    soil.IVGHU = 0;
    soil.PERMX = soil.PERMY = per_layer(2.0, 0.6);
    soil.PERMZ = per_layer(1.0, 0.5);
    soil.POROS = per_layer(0.45, 0.95);
    soil.ELSTOR = per_layer(1e-3, 1.0);
    soil.VGNCELL = per_layer(1.8, 1.0);
    soil.VGRMCCELL = per_layer(0.05, 1.0);
    soil.VGPSATCELL = per_layer(-1.2, 1.0);
    soil.chord_rec.PMIN = -1e5;
    tpnodi(io, m, soil, RArray2(), RArray2(), mat, VG);
    hu HU;
    quelm::bc BC;
    chparm(io, m.N, mat.SNODI, mat.PNODI, soil.IVGHU, VG, HU, BC);
    size_soil_char(sc, m.N, m.NT, soil.IVGHU);

    const int N = m.N;
    size_heads(h, N);
    size_flow_system(sys, N, m.NNOD, pat.NTERM, NX, p.LUMP);
    element_stiffness(m, g, soil, sys.STIFE);
    for (int i = 1; i <= N; ++i) {
      const int s = (i - 1) % m.NNOD + 1;
      h.PTIMEP(i) = h.PNEW(i) = (m.Z(s) - 3.0) - m.Z(i);
    }
    vcopyr(N, h.POLD, h.PNEW);
    vcopyr(N, h.PTNEW, h.PNEW);
    vcopyr(N, h.PTOLD, h.PNEW);
    start = h.PNEW;

    bench::hold_base_and_rain(m, g, h, NX, bc, atm);
  }

  void characteristics() {
    picuns(m.N, m.NT, p.KSLOPE, m.NTRI, m.TP, m.TETRA, h.PNEW, h.PTIMEP, h.PTNEW, h.PTOLD, mat.SNODI, mat.PNODI,
           soil, VG, sc, mat.PEL, false);
  }
  void zero() {
    init0r(pat.NTERM, sys.COEF1);
    init0r(m.N, sys.MED);
    if (!porosity_mass_formed) init0r(m.N, sys.MPD);
    init0r(m.N, sys.XT5);
  }
  void local() {
    asspic(m, g, pat, sys.STIFE, sc, mat.PEL, sys.LMASS, sys.COEF1, sys.COEF2, sys.COEF4, sys.MED, sys.MPD, sys.XT5,
           &mat.PNODI, !porosity_mass_formed);
    porosity_mass_formed = true;
  }
  void residual() { rhspic(m.N, DELTAT, pat, true, sys.COEF1, sys.COEF2, sys.COEF4, sys.MED, sys.MPD, h, sc, sys.TNOTI); }
  void lhs() {
    cfmatp(m.N, pat.NTERM, p.TETAF, DELTAT, pat.TOPOL, true, sc.ET2, sys.COEF2, sys.MED, sys.MPD, sys.COEF5,
           sys.COEF1);
  }
  void boundary() {
    for (int i = 1; i <= m.N; ++i) sys.TNOTI(i) -= sys.XT5(i);
    vcopyr(m.N, sys.XT5, sys.TNOTI);
    bcpic(m.NNOD, p.TETAF, pat.TOPOL, bc, sf, atm, sys);
  }
  // The system of the iteration, as the solver receives it.
  void assemble() {
    characteristics();
    zero();
    local();
    residual();
    lhs();
    boundary();
  }
  int solve(int itmxcg, double tolcg) {
    int itlin = 0;
    if (pat.order.built()) {
      symslv_parts(io, ch::listing, m.N, pat.NTERM, sys.NUMDIR, itlin, itmxcg, tolcg, RMIN, sys.NODDIR.span(sys.NUMDIR),
                   pat.JA.span(pat.NTERM), pat.TOPOL.span(m.N + 1), sys.PDIFF.span(m.N), sys.TNOTI.span(m.N),
                   sys.COEF1.span(pat.NTERM), sys.COEF2.span(pat.NTERM), lfact.span(), sys.SCR.span(5 * m.N),
                   lower_rows(pat), parts_order(pat));
      return itlin;
    }
    symslv(io, ch::listing, m.N, pat.NTERM, sys.NUMDIR, itlin, itmxcg, tolcg, RMIN, sys.NODDIR.span(sys.NUMDIR),
           pat.JA.span(pat.NTERM), pat.TOPOL.span(m.N + 1), sys.PDIFF.span(m.N), sys.TNOTI.span(m.N),
           sys.COEF1.span(pat.NTERM), sys.COEF2.span(pat.NTERM), sys.SCR.span(5 * m.N), lower_rows(pat));
    return itlin;
  }
};

Problem& problem() {
  static Problem s;
  return s;
}

// Argument 0: the gather lists taken away for the benchmark (the serial
// loops); below 2, the tasks of the threaded factor taken away too.
struct Loops {
  Problem& s;
  bool gathered, parts;
  NodeElements ne;
  ElementColours colours;
  IArray1 ls, lp, lr;
  SolveOrder order;
  Loops(Problem& s_, const benchmark::State& st) : s(s_), gathered(st.range(0) != 0), parts(st.range(0) == 2) {
    if (!gathered) swap_out();
    if (!parts) std::swap(order, s.pat.order);
  }
  ~Loops() {
    if (!gathered) swap_out();
    if (!parts) std::swap(order, s.pat.order);
  }
  void swap_out() {
    std::swap(ne, s.m.node_elements);
    std::swap(colours, s.m.colours);
    std::swap(ls, s.pat.LSTART);
    std::swap(lp, s.pat.LPOS);
    std::swap(lr, s.pat.LROW);
  }
  void count(benchmark::State& st) const {
    st.counters["threads"] = gathered ? thread_count() : 1;
    if (parts) st.counters["tasks"] = s.pat.order.tasks();
  }
};

void sizes(benchmark::State& st, const Problem& s) {
  st.counters["N"] = s.m.N;
  st.counters["NT"] = s.m.NT;
  st.counters["NTERM"] = s.pat.NTERM;
}

void BM_Characteristics(benchmark::State& st) {
  Problem& s = problem();
  for (auto _ : st) {
    s.characteristics();
    benchmark::DoNotOptimize(s.sc.CKRWE.data());
  }
  sizes(st, s);
}
BENCHMARK(BM_Characteristics)->Unit(benchmark::kMillisecond);

void BM_ZeroMatrices(benchmark::State& st) {
  Problem& s = problem();
  for (auto _ : st) {
    s.zero();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ZeroMatrices)->Unit(benchmark::kMillisecond);

void BM_LocalAssembly(benchmark::State& st) {
  Problem& s = problem();
  Loops loops(s, st);
  s.characteristics();
  for (auto _ : st) {
    s.local();  // accumulates; the values are irrelevant to the time
    benchmark::ClobberMemory();
  }
  loops.count(st);
}
BENCHMARK(BM_LocalAssembly)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Residual(benchmark::State& st) {
  Problem& s = problem();
  Loops loops(s, st);
  s.characteristics();
  s.zero();
  s.local();
  for (auto _ : st) {
    s.residual();
    benchmark::DoNotOptimize(s.sys.TNOTI.data());
  }
  loops.count(st);
}
BENCHMARK(BM_Residual)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_GlobalLhs(benchmark::State& st) {
  Problem& s = problem();
  s.characteristics();
  s.zero();
  s.local();
  for (auto _ : st) {
    s.lhs();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_GlobalLhs)->Unit(benchmark::kMillisecond);

void BM_BoundaryTerms(benchmark::State& st) {
  Problem& s = problem();
  Loops loops(s, st);
  s.characteristics();
  s.zero();
  s.local();
  s.lhs();
  for (auto _ : st) {
    s.boundary();
    shlpic(s.m.NNOD, s.pat.TOPOL, s.bc, s.sf, s.atm, s.h, s.sys);
    benchmark::ClobberMemory();
  }
  s.h.PNEW = s.start;
  loops.count(st);
}
BENCHMARK(BM_BoundaryTerms)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Solve(benchmark::State& st) {
  Problem& s = problem();
  Loops loops(s, st);
  s.assemble();
  int itlin = 0;
  double seconds = 0.0;
  for (auto _ : st) {
    const auto t0 = std::chrono::steady_clock::now();
    itlin = s.solve(s.p.ITMXCG, s.p.TOLCG);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    benchmark::ClobberMemory();
  }
  st.counters["ITLIN"] = itlin;
  if (itlin > 0 && st.iterations() > 0)
    st.counters["ms_per_iteration_with_factor"] = 1e3 * seconds / (static_cast<double>(st.iterations()) * itlin);
  loops.count(st);
}
BENCHMARK(BM_Solve)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_CgIteration(benchmark::State& st) {
  Problem& s = problem();
  Loops loops(s, st);
  s.assemble();
  constexpr int K1 = 5, K2 = 45;
  for (auto _ : st) {
    st.SetIterationTime(bench::seconds_per_iteration(K1, K2, [&](int k) { s.solve(k, 0.0); }));
  }
  loops.count(st);
}
BENCHMARK(BM_CgIteration)->Arg(0)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_PicardIteration(benchmark::State& st) {
  Problem& s = problem();
  Loops loops(s, st);
  s.stats = RunStats{};
  int itlin = 0, lsfail = 0;
  for (auto _ : st) {
    vcopyr(s.m.N, s.h.PNEW, s.start);
    picard(s.io, s.p, DELTAT, s.m, s.g, s.pat, s.soil, s.VG, s.mat, s.h, s.sc, s.sys, s.bc, s.atm, s.sf, s.stats,
           itlin, lsfail);
    benchmark::ClobberMemory();
  }
  sizes(st, s);
  st.counters["ITLIN"] = itlin;
  static const char* const names[8] = {"cpu_ms_characteristics", "cpu_ms_zero", "cpu_ms_local",
                                       "cpu_ms_rhs",             "cpu_ms_lhs",  "cpu_ms_bc",
                                       "cpu_ms_solver",          "cpu_ms_restore"};
  const double n = static_cast<double>(st.iterations());
  double all = 0.0;
  for (int k = 0; k < 8; ++k) {
    st.counters[names[k]] = 1e3 * s.stats.CPUVEC[static_cast<std::size_t>(k)] / n;
    all += s.stats.CPUVEC[static_cast<std::size_t>(k)];
  }
  if (s.stats.CPUVEC[6] > 0.0F) st.counters["iteration_over_solve"] = all / s.stats.CPUVEC[6];
  s.h.PNEW = s.start;
  loops.count(st);
}
BENCHMARK(BM_PicardIteration)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// Once per accepted step of a run that keeps no element velocities (IPRT <=
// 1, no transport or face fluxes): the nodal vertical flux at the nodes the
// recharge reads (marked, wnod3d, unmarked, as the program does it), to set
// beside one Picard iteration; "wanted" counts those nodes.
void BM_RechargeFlux(benchmark::State& st) {
  Problem& s = problem();
  Loops loops(s, st);
  s.characteristics();
  RArray1 w(s.m.N);
  IArray1 wanted(s.m.N);
  for (auto _ : st) {
    recharge_nodes(s.m.NNOD, s.m.NSTR, s.h.PNEW, wanted, 1);
    wnod3d(s.m, s.g, s.h.PNEW, s.sc.CKRW, s.soil.PERMZ, w, &s.m.node_elements, &wanted);
    recharge_nodes(s.m.NNOD, s.m.NSTR, s.h.PNEW, wanted, 0);
    benchmark::DoNotOptimize(w.data());
  }
  recharge_nodes(s.m.NNOD, s.m.NSTR, s.h.PNEW, wanted, 1);
  int n = 0;
  for (int i = 1; i <= s.m.N; ++i) n += wanted(i);
  st.counters["wanted"] = n;
  sizes(st, s);
  loops.count(st);
}
BENCHMARK(BM_RechargeFlux)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
