#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <sstream>
#include <vector>

#include "capacities.hpp"
#include "common/fatal.hpp"
#include "network_fixture.hpp"

namespace quelm::test {
namespace {

// A one-column channel draining north: routing numbers 1..n from the south,
// the outlet at the top.  The outlet's own code points back into the channel:
// its outflow leaves the catchment all the same.
Net straight_channel(int n, double qscale) {
  Net net(n, 1);
  for (int r = 1; r <= n; ++r) net.rn.CARDIR(1, r) = 6;
  net.rn.CARDIR(1, n) = 4;
  net.rn.QSCALE.fill(qscale);
  net.NCELL = n;
  net.rn.CELLSEQ.resize(n);
  for (int k = 1; k <= n; ++k) net.rn.CELLSEQ(k) = k;
  return net;
}

// A 3 x 3 block draining to its south-east cell: every cell sends a share
// east (south on the east column) and, where it can, the rest south-east.
// The outlet splits too, so both of its parts leave the catchment.
Net two_part_block() {
  Net net(3, 3);
  for (int c = 1; c <= 3; ++c)
    for (int r = 1; r <= 3; ++r) {
      net.rn.CARDIR(c, r) = c < 3 ? 8 : 4;
      if (c < 3 && r > 1) {
        net.rn.CARFRAC(c, r) = 0.6;
        net.rn.DIAFRAC(c, r) = 0.4;
        net.rn.DIADIR(c, r) = 7;
      }
    }
  net.rn.CARDIR(3, 1) = 8;  // the outlet points out of the raster
  net.rn.CARFRAC(3, 1) = 0.7;
  net.rn.DIAFRAC(3, 1) = 0.3;
  net.rn.DIADIR(3, 1) = 7;
  // Downstream cells have a larger column minus row, so sort by it.
  net.sequence({net.cell(1, 3), net.cell(1, 2), net.cell(2, 3), net.cell(1, 1), net.cell(2, 2), net.cell(3, 3),
                net.cell(2, 1), net.cell(3, 2), net.cell(3, 1)});
  return net;
}

struct SteadyCase {
  const char* name;
  Net (*make)();
  double rate;  // lateral input per unit area on every cell
};

Net channel_unscaled() { return straight_channel(6, 1.0); }
Net channel_scaled() { return straight_channel(6, 40.0); }

// Constant lateral input on every cell: the outlet settles at the input rate
// times the contributing area, and no water is lost or made on the way.
TEST(RouteSweep, ConstantLateralInputReachesSteadyOutflowAndConservesWater) {
  const SteadyCase cases[] = {
      {"straight channel", channel_unscaled, 1.0e-5},
      {"straight channel with a discharge scale", channel_scaled, 1.0e-5},
      {"two-part block", two_part_block, 2.0e-5},
  };
  for (const SteadyCase& c : cases) {
    SCOPED_TRACE(c.name);
    RoutingIo rio;
    Net net = c.make();
    const double area = net.rn.DELTA_X * net.rn.DELTA_Y;
    for (int k = 1; k <= net.NCELL; ++k) net.sw.QLAT(net.rn.CELLSEQ(k)) = c.rate * area;
    const double expected = c.rate * area * net.NCELL;

    Totals t;
    double min_storage = 1.0;
    for (int block = 0; block < 40; ++block) {
      run_steps(rio.io, net, 300.0, 10, t);
      for (int k = 1; k <= net.NCELL; ++k) min_storage = std::min(min_storage, net.sw.VOL_NEW(net.rn.CELLSEQ(k)));
    }
    EXPECT_GT(min_storage, 0.0);  // no clipping, so the balance below is exact
    EXPECT_NEAR(net.outlet_outflow() / expected, 1.0, 1.0e-6);
    EXPECT_NEAR((net.stored() + t.outflow) / t.input, 1.0, 1.0e-12);
    EXPECT_LE(net.sw.COURANT_MAX, 1.0);
  }
}

// Before steady state too: storage plus outflow equals input at every step,
// while the outlet hydrograph rises monotonically towards the input rate.
TEST(RouteSweep, RisingHydrographBalancesAtEveryStep) {
  RoutingIo rio;
  Net net = two_part_block();
  for (int k = 1; k <= net.NCELL; ++k) net.sw.QLAT(net.rn.CELLSEQ(k)) = 0.2;
  Totals t;
  double last = 0.0;
  for (int s = 0; s < 30; ++s) {
    run_steps(rio.io, net, 60.0, 1, t);
    EXPECT_NEAR(net.stored() + t.outflow, t.input, 1.0e-12 * t.input);
    EXPECT_GE(net.outlet_outflow(), last);
    last = net.outlet_outflow();
  }
  EXPECT_GT(last, 0.0);
  EXPECT_LT(last, 0.2 * 9);
}

// The outlet writes one DEM-log record per part routed by Muskingum-Cunge,
// with its column and row counted from the south.
TEST(RouteSweep, OutletRecordPerPart) {
  RoutingIo rio;
  Net net = two_part_block();
  net.sw.QLAT(net.outlet()) = 1.0;
  prepare_sweep(net.NROW, net.NCELL, net.rn);
  route(rio.io, net.NROW, net.NCELL, net.rn, net.sw, 12.5, 10.0);
  const std::string log = rio.text("dem.log");
  std::istringstream in(log);
  std::string line;
  int lines = 0;
  while (std::getline(in, line)) {
    ++lines;
    ASSERT_EQ(line.size(), 16u + 2 * 6 + 4 * 17);
    EXPECT_EQ(line.substr(0, 16), "  1.25000000E+01");
    EXPECT_EQ(line.substr(16, 12), "     3     1");
  }
  EXPECT_EQ(lines, 2);
}

// Negative Muskingum-Cunge outflows are cut to zero: no water is taken from
// the cell downstream.  A short reach with a falling inflow has c0 < 0.
TEST(RouteSweep, NegativeOutflowIsClippedToZero) {
  RoutingIo rio;
  Net net = straight_channel(2, 1.0);
  net.rn.CARLEN(1, 1) = 1.0;
  net.sw.QIN_OLD(1) = 5.0;
  const McCoef m = mc_coef(0.01, 1.0, 30.0, 10.0, 0.0, 0.0, 1.0, 5.0, 0.0, 0.0);
  ASSERT_LT(m.c0, 0.0);
  prepare_sweep(net.NROW, net.NCELL, net.rn);
  route(rio.io, net.NROW, net.NCELL, net.rn, net.sw, 0.0, 1.0);
  EXPECT_EQ(net.sw.QOUT_CAR_NEW(1), 0.0);
  EXPECT_EQ(net.sw.QIN_NEW(2), 0.0);
}

// The sweep records the largest Courant number of its parts and the
// celerity / length of the part where it occurs, as mc gives them for that
// reach (hydraulic-geometry exponents included).
TEST(RouteSweep, LargestCourantRecord) {
  RoutingIo rio;
  Net net = straight_channel(3, 1.0);
  net.rn.HGEXP1.fill(0.3);
  net.rn.HGEXP2.fill(0.1);
  net.rn.CARLEN(1, 2) = 25.0;  // the shortest reach has the largest Courant number
  for (int l = 1; l <= 3; ++l) net.sw.QLAT(l) = 0.5;
  prepare_sweep(net.NROW, net.NCELL, net.rn);
  route(rio.io, net.NROW, net.NCELL, net.rn, net.sw, 0.0, 20.0);
  const McCoef m = mc_coef(0.01, 25.0, 30.0, 10.0, 0.3, 0.1, 20.0, 0.0, net.sw.QIN_NEW(2), 0.0);
  EXPECT_EQ(net.sw.COURANT_MAX, m.Cr);
  EXPECT_EQ(net.sw.CKDX_MAX, m.ck / 25.0);
}

TEST(RouteSweep, ReservoirTypeAbove999Stops) {
  RoutingIo rio;
  Net net(2, 1, 1);
  net.rn.CARDIR(1, 1) = 6;
  net.sequence({1, 2});
  net.sw.TIPO_R(1) = 1000;
  net.sw.RESERVR(1) = 1;
  prepare_sweep(net.NROW, net.NCELL, net.rn);
  EXPECT_THROW(route(rio.io, net.NROW, net.NCELL, net.rn, net.sw, 0.0, 1.0), RunStop);
  EXPECT_EQ(rio.text("console.txt"), " INCOMPRENSIBILE CASE!\n");
}

// Direction codes: code = 5 + 3 * (column step) + (row step).
TEST(RoutingNumbers, DirectionCodesAndCellNumbers) {
  const int NROW = 7;
  const int l = (4 - 1) * NROW + 3;  // column 4, row 3 from the south
  const struct {
    int code, dcol, drow;
  } codes[] = {{1, -1, -1}, {2, -1, 0}, {3, -1, 1}, {4, 0, -1}, {5, 0, 0},
               {6, 0, 1},   {7, 1, -1}, {8, 1, 0},  {9, 1, 1}};
  for (const auto& c : codes) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(downstream_cell(NROW, l, c.code), (4 + c.dcol - 1) * NROW + 3 + c.drow);
  }
  EXPECT_EQ(downstream_cell(NROW, l, 8), l + NROW);
  EXPECT_EQ(downstream_cell(NROW, l, 6), l + 1);

  const int NCOL = 5;
  EXPECT_EQ(routing_number(NROW, NROW, 1), 1);                 // south-west
  EXPECT_EQ(routing_number(NROW, 1, 1), NROW);                 // north-west
  EXPECT_EQ(routing_number(NROW, NROW, NCOL), (NCOL - 1) * NROW + 1);  // south-east
  int col = 0, row = 0;
  routing_position(NROW, (NCOL - 1) * NROW + 1, col, row);
  EXPECT_EQ(col, NCOL);
  EXPECT_EQ(row, 1);
}

TEST(SurfaceSubsteps, CountFromPreviousCourant) {
  const struct {
    double ckdx;  // celerity / length of the largest Courant number
    int n;
  } cases[] = {{0.0, 1}, {0.0999, 1}, {0.1, 1}, {0.10001, 2}, {0.25, 3}, {0.2, 3}, {1.234, 13}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ckdx);
    surfwater sw;
    sw.CKDX_MAX = c.ckdx;
    double dt = 0.0;
    EXPECT_EQ(surface_substeps(10.0, sw, dt), c.n);
    EXPECT_DOUBLE_EQ(dt, 10.0 / c.n);
  }
}

// A count the build cannot take ends the run early (status 2) with the
// values in full, instead of overflowing: the largest count allowed is
// MAXSUB - 1 + 1 = MAXSUB sub-steps.
TEST(SurfaceSubsteps, CountBeyondItsCapacityEndsTheRun) {
  const double inf = std::numeric_limits<double>::infinity();
  const double max = cap::MAXSUB;
  const struct {
    double ckdx;  // over DELTAT = 1
    int n;        // 0: the run ends
  } cases[] = {{max - 0.5, cap::MAXSUB}, {max, 0}, {1.0e300, 0}, {inf, 0}, {std::nan(""), 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ckdx);
    surfwater sw;
    sw.CKDX_MAX = c.ckdx;
    double dt = 0.0;
    if (c.n > 0) {
      EXPECT_EQ(surface_substeps(1.0, sw, dt), c.n);
      continue;
    }
    try {
      surface_substeps(1.0, sw, dt);
      ADD_FAILURE() << "no stop";
    } catch (const RunStop& s) {
      EXPECT_EQ(s.status(), RUN_ENDED_EARLY);
      EXPECT_NE(s.reason().find("more sub-steps than the MAXSUB = " + std::to_string(cap::MAXSUB)), std::string::npos)
          << s.reason();
    }
  }
}

TEST(CellStorage, DepthFromBalanceAndNegativeBalanceEmpties) {
  Net net(3, 1);
  net.rn.DELTA_X = 10.0;
  net.rn.DELTA_Y = 5.0;
  surfwater& sw = net.sw;
  // cell 1: inflow and lateral input; cell 2: drains more than it holds; cell 3 untouched.
  sw.VOL_OLD(1) = 2.0;
  sw.QIN_OLD(1) = 1.0;
  sw.QIN_NEW(1) = 3.0;
  sw.QLAT(1) = 0.5;
  sw.QOUT_CAR_OLD(1) = 1.0;
  sw.QOUT_CAR_NEW(1) = 2.0;
  sw.QOUT_DIA_OLD(1) = 0.5;
  sw.QOUT_DIA_NEW(1) = 0.5;
  sw.VOL_OLD(2) = 1.0;
  sw.QOUT_CAR_NEW(2) = 4.0;
  altezze(net.rn, sw, 2.0);
  // 2 + 2 * (2 + 0.5 - 0.75 - 1.25) = 3
  EXPECT_DOUBLE_EQ(sw.VOL_NEW(1), 3.0);
  EXPECT_DOUBLE_EQ(sw.H_CELL(1), 3.0 / 50.0);
  EXPECT_EQ(sw.VOL_NEW(2), 0.0);
  EXPECT_EQ(sw.H_CELL(2), 0.0);
  EXPECT_EQ(sw.VOL_NEW(3), 0.0);
}

}  // namespace
}  // namespace quelm::test
