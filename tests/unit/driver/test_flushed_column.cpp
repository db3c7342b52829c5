// The solute column flushed to the inlet concentration with time-centred
// face states (IADV 2; a 2 m column, inlet held at c = 1, 0.25 m/d, 16
// sub-steps per step), run in-process so that the element concentrations
// are seen at full precision after every step.  The concentrations stay
// within [0, 1] all the way (up to the dispersion solve's own undershoot
// at the front, which one stage shows too), the column reaches c = 1 to
// round-off with the solute balance closed, and once it has, the time
// correction has vanished: a sub-step with it is a sub-step without it.
//
// A correction of half the change over a whole flow step, added in each
// of its sub-steps, grows without bound here; one scaled to a sub-step but
// a flow step late holds only while the dispersion damps it (the column
// without dispersion).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "driver/openio.hpp"
#include "driver/run_state.hpp"
#include "driver/startup.hpp"
#include "driver/timeloop.hpp"
#include "support/case_run.hpp"

namespace quelm {
namespace {

struct Flushed {
  std::unique_ptr<RunState> s;
  double lo = 1e300, hi = -1e300;  // over every element after every step
  double off = 0.0;                // largest |c - 1| at the end
};

// Runs the deck to tmax; every step's solute balance error within 1e-9 of
// the mass moved so far.
Flushed flush(const char* deck, double tmax) {
  test::TempDir dir;
  test::lay_out(deck, dir);
  Channels io(dir.path());
  openio(io);
  Flushed r;
  r.s = std::make_unique<RunState>();
  RunState& s = *r.s;
  start_up(io, s);
  const bool early = time_loop(io, s, [&](const RunState& st) {
    for (int e = 1; e <= st.mesh.NT; ++e) {
      r.lo = std::min(r.lo, st.tr.CNEW(e));
      r.hi = std::max(r.hi, st.tr.CNEW(e));
    }
    return false;
  });
  EXPECT_FALSE(early);
  EXPECT_NEAR(s.rc.TIME, tmax, 1e-9);
  for (int e = 1; e <= s.mesh.NT; ++e) r.off = std::max(r.off, std::fabs(s.tr.CNEW(e) - 1.0));
  io.close_all();
  const auto rows = test::series_rows(dir.read("solbal.txt"));
  EXPECT_GT(rows.size(), 100u);
  double moved = 0.0;
  for (const auto& row : rows) {
    moved += std::fabs(row[6]) + std::fabs(row[8]) + std::fabs(row[5]);
    EXPECT_LE(std::fabs(row[12]), 1e-9 * moved) << "step " << row[0];
    EXPECT_GE(row[3], 6.0);  // NADV from the pore velocity
  }
  return r;
}

TEST(FlushedColumn, TimeCentredStatesStayBoundedAndFlushTheColumn) {
  const Flushed two = flush("tests/cases/solute_column/flush_iadv2", 16.0);
  // The front's undershoot comes from the dispersion solve: 1.5e-5 with one
  // stage, 2e-5 here; above 1 nothing beyond round-off (3e-15).
  EXPECT_GE(two.lo, -5e-5);
  EXPECT_LE(two.hi, 1.0 + 1e-10);
  // Flushed (measured 2.4e-12; one stage stays 4.5e-10 off, its planes
  // growing until the limiter's tolerance of 1e-10 stops them).
  EXPECT_LE(two.off, 1e-10);

  // One more sub-step from the flushed state, with and without the time
  // correction: the same to 1e-12.
  const RunState& s = *two.s;
  TransportState a = s.tr, b = s.tr;
  a.tp.IADV = 1;
  for (TransportState* t : {&a, &b}) {
    t->COLD = t->CNEW;
    t->SWPINT_EL = t->SWNEW;
    t->SWINT_EL = t->SWNEW;
    volfin(s.mesh, s.geometry.VOLUR, t->DTADV, *t);
  }
  double apart = 0.0, cdiff = 0.0;
  for (int e = 1; e <= s.mesh.NT; ++e) {
    apart = std::max(apart, std::fabs(a.CNEW(e) - b.CNEW(e)));
    cdiff = std::max(cdiff, std::fabs(s.tr.CDIFF(e)));
  }
  EXPECT_LE(cdiff, 1e-11);
  EXPECT_LE(apart, 1e-12);
}

// Advection alone (no dispersion to damp anything): the time correction
// must hold the front by itself.  Within [0, 1] to round-off at every step
// (measured 0 and 1 + 2e-10) and flushed to c = 1 by 12 d.
TEST(FlushedColumn, TimeCentredStatesAloneStayBounded) {
  const Flushed two = flush("tests/cases/solute_column/flush_iadv2_advection", 12.0);
  EXPECT_GE(two.lo, -1e-14);
  EXPECT_LE(two.hi, 1.0 + 1e-9);
  EXPECT_LE(two.off, 1e-10);
}

}  // namespace
}  // namespace quelm
