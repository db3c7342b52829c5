// The routing sweep on several threads gives the numbers of the sweep on one,
// to the last bit: inflows, outflows, storages, the solute coefficients and
// the largest-Courant record, over sub-steps with changing discharges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/iounit.hpp"
#include "common/threads.hpp"
#include "surface/routing.hpp"

namespace quelm {
namespace {

bool same_bits(const RArray1& a, const RArray1& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), sizeof(double) * a.size()) == 0;
}
bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A network of NROW x NCOL cells, 20 m apart, with varying slopes and
// widths so that each cell's discharge and Courant number differ.
struct Grid {
  int NROW, NCOL, NCELL = 0;
  rivernetwork rn;
  Grid(int nrow, int ncol) : NROW(nrow), NCOL(ncol) {
    rn.DELTA_X = rn.DELTA_Y = 20.0;
    auto real = [&](RArray2& a, double v) { a.resize(ncol, nrow, v); };
    real(rn.CARFRAC, 1.0);
    real(rn.DIAFRAC, 0.0);
    real(rn.CARLEN, 20.0);
    real(rn.DIALEN, 28.28);
    real(rn.CARKS, 30.0);
    real(rn.DIAKS, 25.0);
    real(rn.CARWID, 5.0);
    real(rn.DIAWID, 3.0);
    real(rn.HGEXP1, 0.0);
    real(rn.HGEXP2, 0.0);
    real(rn.QSCALE, 1.0);
    real(rn.CARSLOPE, 0.01);
    real(rn.DIASLOPE, 0.01);
    rn.CARDIR.resize(ncol, nrow, 5);
    rn.DIADIR.resize(ncol, nrow, 5);
    for (int j = 1; j <= ncol; ++j)
      for (int r = 1; r <= nrow; ++r) {
        rn.CARSLOPE(j, r) = 0.004 + 0.001 * ((7 * j + 3 * r) % 11);
        rn.DIASLOPE(j, r) = 0.8 * rn.CARSLOPE(j, r);
        rn.CARWID(j, r) = 2.0 + (j * r) % 5;
      }
  }
  int cell(int j, int r) const { return (j - 1) * NROW + r; }
  void sequence(const std::vector<int>& seq) {
    NCELL = static_cast<int>(seq.size());
    rn.CELLSEQ.resize(NCELL);
    for (int k = 1; k <= NCELL; ++k) rn.CELLSEQ(k) = seq[static_cast<std::size_t>(k - 1)];
  }
};

// Hillslopes falling east and west to a channel in the middle column, the
// channel south to the outlet (the DEM deck's network).
Grid v_catchment() {
  Grid g(90, 61);
  const int ch = 31;
  std::vector<int> seq;
  for (int j = 1; j <= g.NCOL; ++j)
    for (int r = 1; r <= g.NROW; ++r) g.rn.CARDIR(j, r) = j < ch ? 8 : j > ch ? 2 : r > 1 ? 4 : 5;
  for (int j = 1; j < ch; ++j)
    for (int r = 1; r <= g.NROW; ++r) seq.push_back(g.cell(j, r));
  for (int j = g.NCOL; j > ch; --j)
    for (int r = 1; r <= g.NROW; ++r) seq.push_back(g.cell(j, r));
  for (int r = g.NROW; r >= 1; --r) seq.push_back(g.cell(ch, r));
  g.sequence(seq);
  return g;
}

// Every cell sends 60 % south and 40 % south-east (the bottom row and the
// east column one part, to the outlet in the south-east corner), visited by
// diagonals: each cell takes water from two cells, across any cut.
Grid braided() {
  Grid g(70, 70);
  for (int j = 1; j <= g.NCOL; ++j)
    for (int r = 1; r <= g.NROW; ++r) {
      if (r == 1 || j == g.NCOL) {
        g.rn.CARDIR(j, r) = r == 1 && j < g.NCOL ? 8 : 4;
        if (r == 1 && j == g.NCOL) g.rn.CARDIR(j, r) = 5;
      } else {
        g.rn.CARDIR(j, r) = 4;
        g.rn.DIADIR(j, r) = 7;
        g.rn.CARFRAC(j, r) = 0.6;
        g.rn.DIAFRAC(j, r) = 0.4;
      }
    }
  std::vector<int> seq;
  for (int d = 1 - g.NROW; d <= g.NCOL - 1; ++d)
    for (int r = g.NROW; r >= 1; --r) {
      const int j = d + r;
      if (j >= 1 && j <= g.NCOL && !(j == g.NCOL && r == 1)) seq.push_back(g.cell(j, r));
    }
  seq.push_back(g.cell(g.NCOL, 1));
  g.sequence(seq);
  return g;
}

// The V catchment visited with some hillslope cells after the cells they
// drain to, and a part draining to a cell left out of the sequence: water
// that arrives after its cell was routed stays in the cell's inflow.
Grid out_of_order() {
  Grid g = v_catchment();
  std::vector<int> seq(g.rn.CELLSEQ.data(), g.rn.CELLSEQ.data() + g.NCELL);
  // Column 30 (next to the channel) of rows 1..40 moves behind the channel.
  std::vector<int> moved, kept;
  for (int l : seq) (l >= g.cell(30, 1) && l <= g.cell(30, 40) ? moved : kept).push_back(l);
  const int outlet = kept.back();
  kept.pop_back();
  kept.insert(kept.end(), moved.begin(), moved.end());
  // Cell (1, 5) is not visited; (1, 6) on column 1 of the west slope
  // drains south into it.
  std::erase(kept, g.cell(1, 5));
  g.rn.CARDIR(1, 6) = 4;
  kept.push_back(outlet);
  g.sequence(kept);
  return g;
}

// The sweep as a plain loop over the sequence, each outflow added to the
// cell downstream at once: the reference the planned sweep must match.
void plain_route(int NCELL, const rivernetwork& rn, surfwater& sw, double DT) {
  sw.COURANT_MAX = 0.0;
  sw.CKDX_MAX = 0.0;
  for (int k = 1; k <= NCELL; ++k) {
    const rivernetwork::SweepCell& c = rn.SWEEP(k);
    const int l = c.l;
    const double er = sw.QLAT(l) / c.qscale;
    for (int p = 0; p < 2; ++p) {
      const double f = c.frac[p];
      if (f == 0.0) continue;
      const double qo_in = sw.QIN_OLD(l) * f / c.qscale, qn_in = sw.QIN_NEW(l) * f / c.qscale;
      const double qo_out = (p == 0 ? sw.QOUT_CAR_OLD(l) : sw.QOUT_DIA_OLD(l)) / c.qscale;
      const double len = c.len[p];
      const McCoef m = mc_coef_from(c.ck_factor[p], c.ck_exp, c.d_denom[p], c.d_exp, c.omega, len, DT, qo_in, qn_in,
                                    qo_out);
      const double q = std::max(m.c0 * qo_in + m.c1 * qn_in + m.c2 * qo_out + m.c3 * (er * f / len), 0.0) * c.qscale;
      (p == 0 ? sw.QOUT_CAR_NEW(l) : sw.QOUT_DIA_NEW(l)) = q;
      double* cc = sw.MCC.data() + 8 * (k - 1) + 4 * p;
      cc[0] = m.c0;
      cc[1] = m.c1;
      cc[2] = m.c2;
      cc[3] = m.c3;
      if (m.Cr >= sw.COURANT_MAX) {
        sw.COURANT_MAX = m.Cr;
        sw.CKDX_MAX = m.ck / len;
      }
      if (k < NCELL) sw.QIN_NEW(c.down[p]) += q;
    }
  }
}

struct Result {
  surfwater sw;
  std::vector<double> courant, ckdx;
  int plan_threads = 0;
};

// n sub-steps of changing rain on a prepared network with `threads` threads
// (threads 0: the plain loop).
Result run(Grid g, int threads, int n) {
  const int saved = thread_count();
  set_thread_count(threads > 0 ? threads : 1);
  prepare_sweep(g.NROW, g.NCELL, g.rn);
  Result res;
  res.plan_threads = g.rn.PLAN.threads;
  surfwater& sw = res.sw;
  size_surfwater(sw, routing_slots(g.NROW, g.NCOL), 0);
  sw.MCC.resize(8 * g.NCELL, 0.0);
  Channels io{"."};
  io.open_output(ch::dem_log, "/dev/null");
  for (int s = 1; s <= n; ++s) {
    for (int l = 1; l <= sw.QLAT.size(); ++l) sw.QLAT(l) = (s < n / 2 ? 2.0e-3 : 1.0e-4) * (1 + l % 7);
    const double dt = 2.0 + 0.25 * (s % 3);
    if (threads > 0)
      route(io, g.NROW, g.NCELL, g.rn, sw, s * dt, dt);
    else
      plain_route(g.NCELL, g.rn, sw, dt);
    altezze(g.rn, sw, dt);
    res.courant.push_back(sw.COURANT_MAX);
    res.ckdx.push_back(sw.CKDX_MAX);
    if (s < n) shift_surface_step(sw);
  }
  set_thread_count(saved);
  return res;
}

struct Case {
  const char* name;
  std::function<Grid()> make;
  bool late;  // some water arrives after its cell was routed
};

TEST(RouteThreads, SameBitsAsThePlainLoopOnOneAndThreeThreads) {
  const Case cases[] = {{"V catchment", v_catchment, false},
                        {"braided two-part network", braided, false},
                        {"sequence out of order, a cell left out", out_of_order, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Grid g = c.make();
    ASSERT_GE(g.NCELL, THREAD_MIN_LOOP);
    const Result plain = run(g, 0, 40), one = run(g, 1, 40), three = run(g, 3, 40);
    EXPECT_EQ(one.plan_threads, 1);
    EXPECT_EQ(three.plan_threads, threads_built() ? 3 : 1);
    Grid planned = g;
    prepare_sweep(planned.NROW, planned.NCELL, planned.rn);
    plan_sweep(planned.NCELL, routing_slots(g.NROW, g.NCOL), 3, planned.rn);
    EXPECT_EQ(!planned.rn.PLAN.LATE.empty(), c.late);
    // Every position but the outlet's belongs to one thread, in ascending order.
    std::vector<int> seen(static_cast<std::size_t>(g.NCELL) + 1, 0);
    for (int t = 0; t < 3; ++t)
      for (int i = planned.rn.PLAN.START[t]; i < planned.rn.PLAN.START[t + 1]; ++i) {
        ++seen[planned.rn.PLAN.CELLS[i]];
        if (i > planned.rn.PLAN.START[t]) {
          EXPECT_LT(planned.rn.PLAN.CELLS[i - 1], planned.rn.PLAN.CELLS[i]);
        }
      }
    for (int k = 1; k < g.NCELL; ++k) ASSERT_EQ(seen[k], 1) << "position " << k;
    EXPECT_EQ(seen[g.NCELL], 0);

    for (const Result* r : {&one, &three}) {
      SCOPED_TRACE(r == &one ? "one thread" : "three threads");
      const surfwater &a = plain.sw, &b = r->sw;
      EXPECT_TRUE(same_bits(a.QIN_NEW, b.QIN_NEW));
      EXPECT_TRUE(same_bits(a.QIN_OLD, b.QIN_OLD));
      EXPECT_TRUE(same_bits(a.QOUT_CAR_NEW, b.QOUT_CAR_NEW));
      EXPECT_TRUE(same_bits(a.QOUT_DIA_NEW, b.QOUT_DIA_NEW));
      EXPECT_TRUE(same_bits(a.VOL_NEW, b.VOL_NEW));
      EXPECT_TRUE(same_bits(a.H_CELL, b.H_CELL));
      EXPECT_TRUE(same_bits(a.MCC, b.MCC));
      ASSERT_EQ(plain.courant.size(), r->courant.size());
      for (std::size_t s = 0; s < plain.courant.size(); ++s) {
        EXPECT_TRUE(same_bits(plain.courant[s], r->courant[s])) << "sub-step " << s + 1;
        EXPECT_TRUE(same_bits(plain.ckdx[s], r->ckdx[s])) << "sub-step " << s + 1;
      }
    }
    const surfwater& a = plain.sw;
    // The water reached the outlet and the Courant numbers vary.
    EXPECT_GT(a.QOUT_CAR_NEW(g.rn.CELLSEQ(g.NCELL)), 0.0);
    EXPECT_GT(plain.courant.back(), 0.0);
  }
}

// A small network is planned for one thread; a sequence the plan cannot
// follow keeps the plain loop.
TEST(RouteThreads, PlainSweepWhereNoPlan) {
  Grid small(20, 20);
  std::vector<int> seq;
  for (int l = 1; l <= 400; ++l) seq.push_back(l);
  small.sequence(seq);
  prepare_sweep(small.NROW, small.NCELL, small.rn);
  plan_sweep(small.NCELL, 400, 4, small.rn);
  EXPECT_EQ(small.rn.PLAN.threads, 1);  // below the size that pays

  Grid twice = v_catchment();
  twice.rn.CELLSEQ(7) = twice.rn.CELLSEQ(8);  // a cell visited twice
  prepare_sweep(twice.NROW, twice.NCELL, twice.rn);
  plan_sweep(twice.NCELL, routing_slots(twice.NROW, twice.NCOL), 4, twice.rn);
  EXPECT_EQ(twice.rn.PLAN.threads, 0);

  Grid off = v_catchment();
  off.rn.CARDIR(1, 3) = 2;  // the west edge draining off the raster
  prepare_sweep(off.NROW, off.NCELL, off.rn);
  plan_sweep(off.NCELL, routing_slots(off.NROW, off.NCOL), 4, off.rn);
  EXPECT_EQ(off.rn.PLAN.threads, 0);
}

}  // namespace
}  // namespace quelm
