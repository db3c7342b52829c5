// The solute column flushed to the inlet concentration (a 2 m column, inlet
// held at c = 1, 0.25 m/d, 16 sub-steps per step), run in-process so that
// the element concentrations are seen at full precision after every step.
// With time-centred face states (IADV 2) the concentrations stay within
// [0, 1] all the way (up to the dispersion solve's own undershoot at the
// front, which the one-stage scheme shows too) and the column reaches
// c = 1 to round-off; once it has, the time correction has vanished and a
// sub-step of either scheme from that state is the same.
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
  return r;
}

TEST(FlushedColumn, TimeCentredStatesStayBoundedAndFlushTheColumn) {
  const Flushed one = flush("tests/cases/solute_column/flush_iadv1", 16.0);
  const Flushed two = flush("tests/cases/solute_column/flush_iadv2", 16.0);
  // The front's undershoot comes from the dispersion solve: 1.5e-5 with one
  // stage, 2e-5 here; above 1 nothing beyond round-off (3e-15).
  EXPECT_GE(two.lo, -5e-5);
  EXPECT_LE(two.hi, 1.0 + 1e-10);
  EXPECT_GE(one.lo, -5e-5);
  // Flushed (measured 2.4e-12).  The one-stage scheme stays at 4.5e-10:
  // its planes grow until the limiter's tolerance of 1e-10 stops them.
  EXPECT_LE(two.off, 1e-10);
  EXPECT_LE(one.off, 1e-9);
  const RunState& s1 = *one.s;
  const RunState& s2 = *two.s;
  for (int e = 1; e <= s1.mesh.NT; ++e) EXPECT_NEAR(s2.tr.CNEW(e), s1.tr.CNEW(e), 2e-9) << "element " << e;

  // One more sub-step from the flushed state, with and without the time
  // correction: the same to 1e-12.
  TransportState a = s2.tr, b = s2.tr;
  a.COLD = a.CNEW;
  b.COLD = b.CNEW;
  a.tp.IADV = 1;
  for (TransportState* t : {&a, &b}) {
    t->SWPINT_EL = t->SWNEW;
    t->SWINT_EL = t->SWNEW;
    volfin(s2.mesh, s2.geometry.VOLUR, t->DTADV, *t);
  }
  double apart = 0.0, cdiff = 0.0;
  for (int e = 1; e <= s2.mesh.NT; ++e) {
    apart = std::max(apart, std::fabs(a.CNEW(e) - b.CNEW(e)));
    cdiff = std::max(cdiff, std::fabs(s2.tr.CDIFF(e)));
  }
  EXPECT_LE(cdiff, 1e-11);
  EXPECT_LE(apart, 1e-12);
}

// Advection alone (no dispersion to damp anything): the time correction
// must hold the front by itself.  Within [0, 1] to round-off at every step
// and flushed to c = 1 by 12 d.
TEST(FlushedColumn, TimeCentredStatesAloneStayBounded) {
  const Flushed two = flush("tests/cases/solute_column/flush_iadv2_advection", 12.0);
  EXPECT_GE(two.lo, -1e-14);
  EXPECT_LE(two.hi, 1.0 + 1e-9);
  EXPECT_LE(two.off, 1e-10);
}

}  // namespace
}  // namespace quelm
