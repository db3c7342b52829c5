// The symmetric solver on the Picard matrix of a layered tetrahedral mesh of
// 200,000 nodes (a problem whose matrix and vectors, about 57 MB, do not all
// stay in a 32 MiB last-level cache between passes) and of 800,000 nodes
// (about four times that: every pass brings its data from memory).
//
// The mesh is built here as the run builds it: a structured surface
// triangulation (NX x NY nodes, two triangles per cell) extruded in NSTR
// layers, node k*NNOD + m below surface node m, each prism cut into three
// tetrahedra.  The matrix is the linear-element Laplacian plus a lumped mass
// term (storage over a time step), with a strip of surface nodes held at
// prescribed head by the penalty diagonal, as the Picard assembly leaves it.
//
// Reported:
//   BM_Triad        single-core memory bandwidth of a clean triad,
//                   a[i] = b[i] + s*c[i], in a loop of its own (not inlined
//                   into the caller, so nothing is spilled to the stack),
//                   counted as the bytes that cross the memory bus:
//                   32 per element (b and c read, the line of a read for
//                   ownership and written back);
//   BM_Factorise    time of incldp;
//   BM_CgIteration  time of one conjugate-gradient iteration at 200,000 and
//                   800,000 nodes, from the difference of two solves with
//                   fixed iteration limits, against a clean triad measured
//                   just before it in the same process.  Its bytes are
//                   counted the way the triad's are: for each of the four
//                   passes, every array the pass touches once (what the pass
//                   must bring from memory when the earlier passes left
//                   nothing in the cache), written arrays twice (read and
//                   written back); gathered neighbours count as cache hits.
//                   It also gives the distinct data of the whole iteration
//                   (each array once), the traffic if the cache kept
//                   everything between passes, and the fraction of the
//                   triad bandwidth under each count;
//   BM_Solve        the whole call of symslv at a usual tolerance.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "bench_shared.hpp"
#include "common/iounit.hpp"
#include "solvers/symslv.hpp"

namespace {

using quelm::bench::Triad;

constexpr int NSTR = 19;  // 20 node levels: NX*NY surface nodes, 20*NX*NY nodes
constexpr int NX_SMALL = 100, NX_LARGE = 200;  // square surfaces: 200,000 and 800,000 nodes
constexpr double DX = 10.0, DZ = 0.5;          // metres: thin layers, as in a catchment
constexpr double STORAGE = 0.02;               // lumped mass coefficient (storage / time step)
constexpr double PENALTY = 1.0e-9 * 1.7e+100;
constexpr double RMIN = 1.7e-100;

struct PicardSystem {
  int N = 0, NTERM = 0;
  std::vector<int> TOPOL, JA, NODDIR;
  std::vector<double> COEF1, TNOTI;
};

// Element stiffness (gradients of the barycentric functions) of a tetrahedron.
void element_stiffness(const std::array<std::array<double, 3>, 4>& p, double k[4][4], double& vol) {
  double m[3][3];
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) m[r][c] = p[r + 1][c] - p[0][c];
  const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                     m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                     m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  vol = std::abs(det) / 6.0;
  // Rows of inv(m)^T are the gradients of the functions of vertices 1..3.
  double inv[3][3];
  inv[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) / det;
  inv[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det;
  inv[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det;
  inv[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) / det;
  inv[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det;
  inv[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det;
  inv[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) / det;
  inv[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det;
  inv[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det;
  double g[4][3];
  for (int a = 0; a < 3; ++a)
    for (int c = 0; c < 3; ++c) g[a + 1][c] = inv[c][a];
  for (int c = 0; c < 3; ++c) g[0][c] = -(g[1][c] + g[2][c] + g[3][c]);
  for (int a = 0; a < 4; ++a)
    for (int b = 0; b < 4; ++b) k[a][b] = vol * (g[a][0] * g[b][0] + g[a][1] * g[b][1] + g[a][2] * g[b][2]);
}

PicardSystem build_system(const int NX) {
  const int NY = NX;
  const int nnod = NX * NY;
  const int n = nnod * (NSTR + 1);
  std::vector<std::array<double, 3>> xyz(static_cast<std::size_t>(n));
  for (int k = 0; k <= NSTR; ++k)
    for (int j = 0; j < NY; ++j)
      for (int i = 0; i < NX; ++i) {
        const double relief = 5.0 * std::sin(0.05 * i) * std::cos(0.04 * j);
        xyz[static_cast<std::size_t>(k) * nnod + j * NX + i] = {i * DX, j * DX, relief - k * DZ};
      }
  // Surface triangles (0-based surface nodes), then three tetrahedra per prism:
  // with the triangle's nodes sorted a < b < c, the diagonal of every side face
  // runs from the lower-numbered top node down, so neighbouring prisms match.
  std::vector<std::array<int, 3>> tri;
  for (int j = 0; j + 1 < NY; ++j)
    for (int i = 0; i + 1 < NX; ++i) {
      const int v00 = j * NX + i, v10 = v00 + 1, v01 = v00 + NX, v11 = v01 + 1;
      tri.push_back({v00, v10, v11});
      tri.push_back({v00, v11, v01});
    }
  std::vector<std::array<int, 4>> tets;
  tets.reserve(tri.size() * 3 * NSTR);
  for (int k = 0; k < NSTR; ++k)
    for (auto t : tri) {
      std::sort(t.begin(), t.end());
      const int top = k * nnod, bot = (k + 1) * nnod;
      const int a = t[0] + top, b = t[1] + top, c = t[2] + top;
      const int a2 = t[0] + bot, b2 = t[1] + bot, c2 = t[2] + bot;
      tets.push_back({a, b, c, c2});
      tets.push_back({a, b, b2, c2});
      tets.push_back({a, a2, b2, c2});
    }

  // Upper pattern, diagonal first.
  std::vector<std::vector<int>> cols(static_cast<std::size_t>(n));
  for (const auto& t : tets)
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c)
        if (t[c] > t[r]) cols[t[r]].push_back(t[c]);
  PicardSystem s;
  s.N = n;
  s.TOPOL.assign(static_cast<std::size_t>(n) + 1, 1);
  for (int i = 0; i < n; ++i) {
    auto& c = cols[i];
    std::sort(c.begin(), c.end());
    c.erase(std::unique(c.begin(), c.end()), c.end());
    s.JA.push_back(i + 1);
    for (int j : c) s.JA.push_back(j + 1);
    s.TOPOL[i + 1] = static_cast<int>(s.JA.size()) + 1;
  }
  s.NTERM = static_cast<int>(s.JA.size());
  s.COEF1.assign(static_cast<std::size_t>(s.NTERM), 0.0);
  auto position = [&](int row, int col) {  // 0-based row and column
    const auto first = s.JA.begin() + (s.TOPOL[row] - 1), last = s.JA.begin() + (s.TOPOL[row + 1] - 1);
    return static_cast<std::size_t>(std::lower_bound(first + 1, last, col + 1) - s.JA.begin());
  };
  for (const auto& t : tets) {
    std::array<std::array<double, 3>, 4> p;
    for (int r = 0; r < 4; ++r) p[r] = xyz[t[r]];
    double ke[4][4], vol;
    element_stiffness(p, ke, vol);
    for (int r = 0; r < 4; ++r) {
      s.COEF1[s.TOPOL[t[r]] - 1] += ke[r][r] + STORAGE * vol / 4.0;
      for (int c = 0; c < 4; ++c)
        if (t[c] > t[r]) s.COEF1[position(t[r], t[c])] += ke[r][c];
    }
  }
  // Right-hand side: a smooth field, zero on the held rows (a strip of the
  // surface along one edge, as a ponded outlet).
  s.TNOTI.resize(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) s.TNOTI[i] = std::sin(1e-3 * i) + 0.1 * std::cos(0.37 * i);
  for (int j = 0; j < NY; ++j)
    for (int i = 0; i < 3; ++i) {
      const int node = j * NX + i;
      s.NODDIR.push_back(node + 1);
      s.COEF1[s.TOPOL[node] - 1] = PENALTY;
      s.TNOTI[node] = 0.0;
    }
  return s;
}

const PicardSystem& picard_system(int nx = NX_SMALL) {
  if (nx == NX_LARGE) {
    static const PicardSystem large = build_system(NX_LARGE);
    return large;
  }
  static const PicardSystem small = build_system(NX_SMALL);
  return small;
}

// Bytes of one conjugate-gradient iteration, pass by pass, each array the
// pass touches counted once, and once more when the pass writes it (the line
// is read, then written back), as for the triad; T = NTERM, N = rows:
//   1. q = A p              A values (8T) and columns (4T), TOPOL (4N); p read;
//                           q read and written                  12T + 28N
//   2. r, x update and      U values and columns, TOPOL; r, x, z read and
//      forward solve        written; p, q, reciprocal diagonal read
//                                                               12T + 76N
//   3. backward solve       U values and columns, TOPOL; z, q read and
//                           written; reciprocal diagonal read   12T + 44N
//   4. p = z + beta p       p, z read and written; r read       40N
double bytes_per_pass_sum(int n, int nterm) {
  const double T = nterm, N = n;
  return 36.0 * T + 188.0 * N;
}

// Distinct data of the whole iteration, each array once (A, U, their columns,
// TOPOL, the reciprocal diagonal; x, r, p, q, z read and written back): the
// traffic of an iteration whose passes all found the others' data cached.
double bytes_distinct(int n, int nterm) {
  const double T = nterm, N = n;
  return 24.0 * T + 4.0 * N + 8.0 * N + 5.0 * 16.0 * N;
}


double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct Workspace {
  explicit Workspace(const PicardSystem& s)
      : x(static_cast<std::size_t>(s.N)), coef2(static_cast<std::size_t>(s.NTERM)),
        scr(5 * static_cast<std::size_t>(s.N)), io(std::make_unique<quelm::Channels>(".")) {
    io->open_output(quelm::ch::listing, "/dev/null");
  }
  quelm::SymslvEnd solve(const PicardSystem& s, int itmxcg, double tolcg, int& itlin) {
    return quelm::symslv(*io, quelm::ch::listing, s.N, s.NTERM, static_cast<int>(s.NODDIR.size()), itlin, itmxcg,
                         tolcg, RMIN, s.NODDIR, s.JA, s.TOPOL, x, s.TNOTI, s.COEF1, coef2, scr);
  }
  std::vector<double> x, coef2, scr;
  std::unique_ptr<quelm::Channels> io;
};

void BM_Triad(benchmark::State& state) {
  Triad t;
  for (auto _ : state) state.SetIterationTime(t.pass(3.0));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(Triad::bytes));
  state.SetLabel("32 B/element: b, c read; a read for ownership and written back");
}
BENCHMARK(BM_Triad)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Factorise(benchmark::State& state) {
  const PicardSystem& s = picard_system();
  Workspace w(s);
  for (auto _ : state) {
    quelm::incldp(*w.io, quelm::ch::listing, s.JA, s.TOPOL, s.COEF1, w.coef2, s.N, s.NTERM);
    benchmark::ClobberMemory();
  }
  state.counters["N"] = s.N;
  state.counters["NTERM"] = s.NTERM;
}
BENCHMARK(BM_Factorise)->Unit(benchmark::kMillisecond);

// Each sample measures the triad bandwidth just before timing the solver, so
// that a machine shared with other work is compared with itself.
void BM_CgIteration(benchmark::State& state) {
  const PicardSystem& s = picard_system(static_cast<int>(state.range(0)));
  Workspace w(s);
  Triad triad;
  constexpr int K1 = 5, K2 = 45;
  const double bytes = bytes_per_pass_sum(s.N, s.NTERM);
  const double distinct = bytes_distinct(s.N, s.NTERM);
  int itlin = 0;
  std::vector<double> times, bandwidths, fractions;
  for (auto _ : state) {
    const double bw = triad.bandwidth(3);
    const auto t0 = std::chrono::steady_clock::now();
    w.solve(s, K1, 0.0, itlin);
    const auto t1 = std::chrono::steady_clock::now();
    w.solve(s, K2, 0.0, itlin);
    const auto t2 = std::chrono::steady_clock::now();
    const double per = (std::chrono::duration<double>(t2 - t1).count() -
                        std::chrono::duration<double>(t1 - t0).count()) / (K2 - K1);
    state.SetIterationTime(per);
    times.push_back(per);
    bandwidths.push_back(bw);
    fractions.push_back(bytes / per / bw);
  }
  const double t = median(times), bw = median(bandwidths);
  state.counters["N"] = s.N;
  state.counters["MB_per_iter"] = bytes * 1e-6;
  state.counters["MB_distinct"] = distinct * 1e-6;
  state.counters["achieved_GBps"] = bytes / t * 1e-9;
  state.counters["triad_GBps"] = bw * 1e-9;
  // (bytes / time per iteration) / triad bandwidth, median of the samples.
  state.counters["frac_of_triad"] = median(fractions);
  state.counters["frac_distinct"] = distinct / t / bw;
  state.SetLabel("bytes: per pass, each array once, written ones twice; triad at 32 B/element");
}
BENCHMARK(BM_CgIteration)->Arg(NX_SMALL)->Arg(NX_LARGE)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_Solve(benchmark::State& state) {
  const PicardSystem& s = picard_system();
  Workspace w(s);
  int itlin = 0;
  for (auto _ : state) {
    w.solve(s, 1000, 1e-10, itlin);
    benchmark::ClobberMemory();
  }
  state.counters["ITLIN"] = itlin;
}
BENCHMARK(BM_Solve)->Unit(benchmark::kMillisecond);

}  // namespace
