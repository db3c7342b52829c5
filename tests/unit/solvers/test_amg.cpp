// The symmetric solver with the multigrid preconditioner: the solutions of
// systems whose answers are known, the stopping rule and listing record it
// shares with the IC(0) solver, the prescribed rows, and the hierarchy kept
// between calls.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "common/fatal.hpp"
#include "solvers/amg.hpp"
#include "sym_fixtures.hpp"

namespace quelm::test {
namespace {

struct AmgSolved {
  std::vector<double> x;
  int ITLIN = 0;
  SymslvEnd how = SymslvEnd::converged;
  std::vector<std::string> lines;  // the run listing
};

// One call of amgslv on a stored system, with the hierarchy `amg` kept by
// the caller (the storage too: the hierarchy is tied to its arrays).
AmgSolved solve_amg(AmgSolver& amg, const Storage& st, const SymSystem& s, const std::vector<double>& b, int itmxcg,
                    double tolcg) {
  TempDir dir;
  AmgSolved out;
  {
    Channels io(dir.path());
    io.open_output(ch::listing, "listing.txt");
    out.x.assign(static_cast<std::size_t>(s.N), std::numeric_limits<double>::quiet_NaN());  // entry value unused
    std::vector<double> scr(5 * static_cast<std::size_t>(s.N), 0.0);
    out.how = amgslv(io, ch::listing, amg, s.N, st.NTERM, static_cast<int>(s.NODDIR.size()), out.ITLIN, itmxcg,
                     tolcg, RMIN, s.NODDIR, st.JA, st.TOPOL, out.x, b, st.COEF1, scr);
    io.close(ch::listing);
  }
  out.lines = split_lines(dir.read("listing.txt"));
  return out;
}

AmgSolved solve_amg(const SymSystem& s, const std::vector<double>& b, int itmxcg, double tolcg) {
  AmgSolver amg;
  const Storage st = storage(s);
  return solve_amg(amg, st, s, b, itmxcg, tolcg);
}

// The scaled residual of x over the rows not held, computed from the entries.
double scaled_residual(const SymSystem& s, const std::vector<double>& b, const std::vector<double>& x) {
  const std::vector<double> ax = reference_product(s, x);
  std::vector<bool> held(static_cast<std::size_t>(s.N), false);
  for (int i : s.NODDIR) held[i - 1] = true;
  double r2 = 0.0, b2 = 0.0;
  for (int i = 0; i < s.N; ++i)
    if (!held[i]) {
      r2 += (b[i] - ax[i]) * (b[i] - ax[i]);
      b2 += b[i] * b[i];
    }
  return std::sqrt(r2 / b2);
}

// The discrete eigenmode of the seven-point Laplacian on an m^3 box with the
// boundary held: b = lambda u has the solution u.
struct Eigenmode {
  SymSystem s;
  std::vector<double> b, x;
};
Eigenmode eigenmode(int m) {
  const double h = 1.0 / (m - 1), pi = std::numbers::pi;
  Eigenmode e{laplace_3d(m, m, m, h), {}, {}};
  const double lambda = 3.0 * (2.0 - 2.0 * std::cos(pi * h)) / (h * h);
  e.x.assign(static_cast<std::size_t>(e.s.N), 0.0);
  for (int c = 1; c <= m; ++c)
    for (int bb = 1; bb <= m; ++bb)
      for (int a = 1; a <= m; ++a)
        e.x[a + m * (bb - 1 + m * (c - 1)) - 1] =
            std::sin(pi * (a - 1) * h) * std::sin(pi * (bb - 1) * h) * std::sin(pi * (c - 1) * h);
  for (int i : e.s.NODDIR) e.x[i - 1] = 0.0;
  e.b.resize(e.x.size());
  for (std::size_t i = 0; i < e.x.size(); ++i) e.b[i] = lambda * e.x[i];
  return e;
}

// Layered soil: thin layers (vertical spacing dz much below the horizontal
// dx) with conductivities k(layer) changing by orders of magnitude, the top
// plane held, a source in the middle of the base.
SymSystem layered(int nx, int nz, double dx, double dz) {
  SymSystem s;
  s.N = nx * nx * nz;
  auto id = [&](int a, int b, int c) { return a + nx * (b - 1 + nx * (c - 1)); };
  auto k = [](int c) { return std::pow(10.0, (c % 3) - 1.0); };
  // A flux coupling of conductance w between nodes i and j.
  auto couple = [&s](int i, int j, double w) {
    s.set(i, j, -w);
    s.set(i, i, s.at(i, i) + w);
    s.set(j, j, s.at(j, j) + w);
  };
  for (int c = 1; c <= nz; ++c)
    for (int b = 1; b <= nx; ++b)
      for (int a = 1; a <= nx; ++a) {
        const int i = id(a, b, c);
        const double kh = k(c) * dz, kv = c < nz ? std::min(k(c), k(c + 1)) * dx * dx / dz : 0.0;
        if (a < nx) couple(i, id(a + 1, b, c), kh);
        if (b < nx) couple(i, id(a, b + 1, c), kh);
        if (c < nz) couple(i, id(a, b, c + 1), kv);
      }
  for (int b = 1; b <= nx; ++b)
    for (int a = 1; a <= nx; ++a) s.prescribe(id(a, b, 1));
  return s;
}

class MultigridSolver : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!amg_available()) GTEST_SKIP() << "this build has no multigrid preconditioner";
  }
};

// ---------------------------------------------------------------- solutions

TEST_F(MultigridSolver, SolvesKnownSystemsWithTheStoppingRuleOfIcZero) {
  struct Case {
    const char* name;
    SymSystem s;
    std::vector<double> b, x;  // x empty: compared with IC(0) at a tight tolerance
    int max_itlin;
  };
  std::vector<Case> cases;
  {
    Eigenmode e = eigenmode(12);
    cases.push_back({"Laplacian eigenmode", e.s, e.b, e.x, 15});
  }
  {
    const SymSystem s = random_spd(300, 3, 7u);
    std::vector<double> b(300);
    for (int i = 0; i < 300; ++i) b[i] = std::sin(0.1 * i) + 0.5;
    cases.push_back({"random diagonally dominant", s, b, {}, 15});
  }
  {
    const SymSystem s = layered(14, 10, 10.0, 0.5);
    std::vector<double> b(static_cast<std::size_t>(s.N), 0.0);
    b[static_cast<std::size_t>(s.N) - 14 * 7 - 7] = 1.0;
    cases.push_back({"thin layers, contrasting conductivities", s, b, {}, 25});
  }
  const double tolcg = 1e-10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const AmgSolved r = solve_amg(c.s, c.b, 200, tolcg);
    EXPECT_EQ(r.how, SymslvEnd::converged);
    EXPECT_GE(r.ITLIN, 1);
    EXPECT_LE(r.ITLIN, c.max_itlin);
    std::vector<double> ref = c.x;
    if (ref.empty()) ref = solve(c.s, c.b, 5000, 1e-14).x;
    double scale = 0.0;
    for (double v : ref) scale = std::max(scale, std::abs(v));
    EXPECT_LT(max_abs_diff(r.x, ref), 1e-7 * scale);
    // The record of symslv: ITLIN, the scaled residual at which the iteration
    // stopped, and the true residual of the returned solution.
    ASSERT_EQ(r.lines.size(), 1u);
    EXPECT_NE(r.lines[0].find("  <<SYMMETRIC SOLVER>>"), std::string::npos);
    const SolverRecord rec = parse_record(r.lines[0]);
    EXPECT_EQ(rec.itlin, r.ITLIN);
    EXPECT_LE(rec.res, tolcg);
    EXPECT_NEAR(rec.real, scaled_residual(c.s, c.b, r.x), 1e-3 * rec.real + 1e-14);
    EXPECT_LT(rec.real, 10 * tolcg);
  }
}

// Multigrid's point: the iterations stay nearly the same as the mesh is
// refined, where IC(0)'s grow with the number of nodes along a side.
TEST_F(MultigridSolver, IterationsStayFlatUnderRefinement) {
  int it[2], ic0[2];
  const int sides[2] = {12, 28};
  for (int k = 0; k < 2; ++k) {
    const Eigenmode e = eigenmode(sides[k]);
    const AmgSolved r = solve_amg(e.s, e.b, 500, 1e-10);
    ASSERT_EQ(r.how, SymslvEnd::converged);
    EXPECT_LT(max_abs_diff(r.x, e.x), 1e-8);
    it[k] = r.ITLIN;
    ic0[k] = solve(e.s, e.b, 500, 1e-10).ITLIN;
  }
  EXPECT_LE(it[1], it[0] + 3) << "multigrid " << it[0] << " -> " << it[1];
  EXPECT_GT(ic0[1], ic0[0] + 5) << "IC(0) " << ic0[0] << " -> " << ic0[1];
  EXPECT_LT(it[1], ic0[1]);
}

// Held rows: their increments vanish, and the free rows solve the system
// with the held columns removed, whatever the penalty.
TEST_F(MultigridSolver, PrescribedRowsSolveTheReducedSystem) {
  SymSystem held = layered(8, 6, 10.0, 1.0);
  SymSystem reduced = held;  // the same couplings, held rows as identity rows cut off
  reduced.NODDIR.clear();
  for (int i : held.NODDIR) {
    for (auto& [ij, v] : reduced.upper)
      if (ij.first != ij.second && (ij.first == i || ij.second == i)) v = 0.0;
    reduced.set(i, i, 1.0);
  }
  std::vector<double> b(static_cast<std::size_t>(held.N));
  for (int i = 0; i < held.N; ++i) b[i] = std::cos(0.3 * i);
  for (int i : held.NODDIR) b[i - 1] = 0.0;
  const AmgSolved r = solve_amg(held, b, 200, 1e-12);
  ASSERT_EQ(r.how, SymslvEnd::converged);
  const std::vector<double> ref = solve(reduced, b, 5000, 1e-14).x;
  for (int i : held.NODDIR) EXPECT_LT(std::abs(r.x[i - 1]), 1e-60) << "row " << i;
  double scale = 0.0;
  for (double v : ref) scale = std::max(scale, std::abs(v));
  EXPECT_LT(max_abs_diff(r.x, ref), 1e-9 * scale);
}

// ---------------------------------------------------------------- the ends of a solve

TEST_F(MultigridSolver, EndsOfASolve) {
  const Eigenmode e = eigenmode(10);
  {
    SCOPED_TRACE("ITMXCG = 1: one iteration, however large the residual");
    const AmgSolved r = solve_amg(e.s, e.b, 1, 1e-30);
    EXPECT_EQ(r.ITLIN, 1);
    EXPECT_EQ(r.how, SymslvEnd::iteration_limit);
    EXPECT_EQ(parse_record(r.lines.at(0)).itlin, 1);
  }
  {
    SCOPED_TRACE("a zero right-hand side: the zero solution, at once");
    const std::vector<double> zero(e.b.size(), 0.0);
    const AmgSolved r = solve_amg(e.s, zero, 50, 1e-10);
    EXPECT_EQ(r.ITLIN, 1);
    EXPECT_TRUE(r.how == SymslvEnd::exact || r.how == SymslvEnd::converged);
    for (double v : r.x) EXPECT_EQ(v, 0.0);
  }
  {
    SCOPED_TRACE("a NaN in the right-hand side: a failed solve");
    std::vector<double> b = e.b;
    b[b.size() / 2] = std::numeric_limits<double>::quiet_NaN();
    const AmgSolved r = solve_amg(e.s, b, 40, 1e-10);
    EXPECT_EQ(r.how, SymslvEnd::not_a_number);
    EXPECT_EQ(r.ITLIN, 40);
  }
  {
    SCOPED_TRACE("a prescribed row outside 1..N stops the run");
    SymSystem s = e.s;
    s.NODDIR.push_back(s.N + 1);
    EXPECT_THROW(solve_amg(s, e.b, 40, 1e-10), RunStop);
  }
}

// ---------------------------------------------------------------- the kept hierarchy

TEST_F(MultigridSolver, HierarchyIsKeptForTheSameMatrixAndRebuiltForAnother) {
  const Eigenmode e = eigenmode(14);
  AmgSolver amg;
  const Storage st = storage(e.s);
  const AmgSolved first = solve_amg(amg, st, e.s, e.b, 200, 1e-10);
  ASSERT_EQ(first.how, SymslvEnd::converged);
  EXPECT_EQ(amg.setups(), 1);

  // The same matrix: the hierarchy is kept and gives the same solution.
  const AmgSolved again = solve_amg(amg, st, e.s, e.b, 200, 1e-10);
  EXPECT_EQ(amg.setups(), 1);
  EXPECT_EQ(amg.solves(), 2);
  EXPECT_EQ(again.ITLIN, first.ITLIN);
  EXPECT_EQ(max_abs_diff(again.x, first.x), 0.0);

  // A copy is a fresh cache: it builds its own hierarchy.
  AmgSolver copy = amg;
  EXPECT_EQ(copy.setups(), 0);
  EXPECT_LT(max_abs_diff(solve_amg(copy, st, e.s, e.b, 200, 1e-10).x, e.x), 1e-8);
  EXPECT_EQ(copy.setups(), 1);

  // Changed values (D A D, D = 30 on the first half of the rows), written
  // into the arrays the hierarchy was built on, rebuild it: the solve is the
  // one of a hierarchy of its own.
  SymSystem changed = e.s;
  const auto d = [&](int i) { return i <= changed.N / 2 ? 30.0 : 1.0; };
  for (auto& [ij, v] : changed.upper)
    if (v != PENALTY) v *= d(ij.first) * d(ij.second);
  const Storage target = storage(changed);
  Storage st2 = storage(e.s);
  AmgSolver kept;
  solve_amg(kept, st2, e.s, e.b, 200, 1e-10);
  std::copy(target.COEF1.begin(), target.COEF1.end(), st2.COEF1.begin());
  const AmgSolved r = solve_amg(kept, st2, changed, e.b, 200, 1e-10);
  ASSERT_EQ(r.how, SymslvEnd::converged);
  EXPECT_EQ(kept.setups(), 2);
  EXPECT_LT(scaled_residual(changed, e.b, r.x), 1e-9);
  const AmgSolved own = solve_amg(changed, e.b, 200, 1e-10);
  EXPECT_EQ(r.ITLIN, own.ITLIN);
  EXPECT_EQ(max_abs_diff(r.x, own.x), 0.0);
}

// The hierarchy follows the arrays it is given: another system in other
// arrays is solved on a hierarchy of its own.
TEST_F(MultigridSolver, AnotherPatternGetsItsOwnHierarchy) {
  AmgSolver amg;
  const Eigenmode small = eigenmode(8), large = eigenmode(11);
  const Storage s1 = storage(small.s), s2 = storage(large.s);
  EXPECT_LT(max_abs_diff(solve_amg(amg, s1, small.s, small.b, 200, 1e-10).x, small.x), 1e-8);
  EXPECT_LT(max_abs_diff(solve_amg(amg, s2, large.s, large.b, 200, 1e-10).x, large.x), 1e-8);
  EXPECT_LT(max_abs_diff(solve_amg(amg, s1, small.s, small.b, 200, 1e-10).x, small.x), 1e-8);
  EXPECT_EQ(amg.setups(), 3);
}

}  // namespace
}  // namespace quelm::test
