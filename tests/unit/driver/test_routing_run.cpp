// The surface step of the driver: sub-steps chosen from the previous sweep,
// and the same water routed as a hand-made loop of sweeps routes it.
#include <gtest/gtest.h>

#include "driver/routing_run.hpp"
#include "unit/surface/network_fixture.hpp"

namespace quelm {
namespace {

using test::Net;
using test::RoutingIo;

// A row of three cells draining east, 5 of lateral input on each.
Net channel() {
  Net n(1, 3);
  for (int c = 1; c <= 2; ++c) n.rn.CARDIR(c, 1) = 8;
  n.sequence({1, 2, 3});
  prepare_sweep(n.NROW, n.NCELL, n.rn);
  for (int l = 1; l <= 3; ++l) n.sw.QLAT(l) = 5.0;
  return n;
}

TEST(SurfaceStep, SubStepsFollowThePreviousSweepsCourantNumber) {
  struct Case {
    double ckdx, dt;
    int n;
  };
  const Case cases[] = {{0.0, 100.0, 1}, {0.01, 100.0, 1}, {0.025, 100.0, 3}, {0.1, 100.0, 11}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ckdx);
    RoutingIo r;
    Net n = channel();
    n.sw.CKDX_MAX = c.ckdx;
    EXPECT_EQ(surface_step(r.io, n.NROW, n.NCELL, n.rn, n.sw, 1000.0, c.dt), c.n);
    // One outlet line per sweep in the DEM log, the last at the step's end.
    const std::string log = r.text("dem.log");
    int lines = 0;
    for (char ch : log) lines += ch == '\n';
    EXPECT_EQ(lines, c.n);
    EXPECT_EQ(log.substr(log.rfind('\n', log.size() - 2) + 1, 16), "  1.00000000E+03");
  }
}

TEST(SurfaceStep, RoutesLikeSweepsByHandAndKeepsTheWater) {
  RoutingIo r, h;
  Net a = channel(), b = channel();
  test::Totals t;
  double stored_in = 0.0;
  for (int step = 1; step <= 20; ++step) {
    if (step > 1) shift_surface_step(a.sw);
    surface_step(r.io, a.NROW, a.NCELL, a.rn, a.sw, step * 300.0, 300.0);
    stored_in += 300.0 * 15.0;
  }
  test::run_steps(h.io, b, 300.0, 20, t);
  EXPECT_GT(t.substeps, 20);  // the steps were long enough to be cut
  for (int l = 1; l <= 3; ++l) {
    EXPECT_DOUBLE_EQ(a.sw.VOL_NEW(l), b.sw.VOL_NEW(l)) << l;
    EXPECT_DOUBLE_EQ(a.sw.QOUT_CAR_NEW(l), b.sw.QOUT_CAR_NEW(l)) << l;
  }
  EXPECT_NEAR(b.stored() + t.outflow, stored_in, 1e-9 * stored_in);
}

}  // namespace
}  // namespace quelm
