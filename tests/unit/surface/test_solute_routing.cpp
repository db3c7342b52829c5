// Solute on the routing cells: it rides the water with the water's own
// coefficients, the cell balance closes over every cell of the sequence,
// a lake is a mixed tank, and the cells' concentrations come back to the
// nodes block by block.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "common/fatal.hpp"
#include "dem_fixture.hpp"
#include "network_fixture.hpp"
#include "surface/exchange.hpp"
#include "surface/routing.hpp"
#include "surface/transpsurf.hpp"

namespace quelm::test {
namespace {

void set_reservoir(surfwater& sw, double area, double bottom, double sill) {
  sw.N_HA(1) = 3;
  sw.HA_LEVEL(1, 1) = bottom - 1.0;
  sw.HA_LEVEL(2, 1) = bottom;
  sw.HA_LEVEL(3, 1) = bottom + 10.0;
  for (int p = 1; p <= 3; ++p) sw.HA_AREA(p, 1) = area;
  sw.H_FONDO(1) = bottom;
  sw.H_SOGLIA(1) = bottom + sill;
  sw.H_RES_OLD(1) = sw.H_RES_NEW(1) = bottom;
}

// A network with its solute state, stepped as the coupled exchange steps it.
struct SoluteNet {
  Net& n;
  transpsurf ts;
  explicit SoluteNet(Net& net) : n(net) {
    const int slots = routing_slots(n.NROW, n.NCOL);
    size_transpsurf(ts, slots, slots, 0, 0, 0);
  }
  // One step DELTAT of water and solute; after each sub-step `check`.
  int step(Channels& io, double DELTAT, double& time, bool solute, const std::function<void(double)>& check = {}) {
    double dt = 0.0;
    const int ns = surface_substeps(DELTAT, n.sw, dt);
    for (int k = 0; k < ns; ++k) {
      if (time > 0.0) {
        shift_surface_step(n.sw);
        if (solute) shift_surface_tra(ts);
      }
      route(io, n.NROW, n.NCELL, n.rn, n.sw, time + dt, dt);
      altezze(n.rn, n.sw, dt);
      if (solute) {
        route_tra(io, n.NCELL, n.rn, n.sw, ts, dt);
        masbil(io, n.NCELL, n.rn.CELLSEQ, n.sw.VOL_NEW, ts, dt);
      }
      time += dt;
      if (check) check(dt);
    }
    accept_reservoir_levels(n.sw);
    return ns;
  }
};

// A channel 1 -> 2 (a lake that starts empty) -> 3 -> 4 (outlet), under a
// lateral water input that varies in time and space, with a solute input c
// times the water's: every solute flux of every cell is c times its
// discharge at every sub-step, doubling c doubles every solute flux, and
// the water's sub-step counts, Courant record and lake levels are those of
// the same run without solute.  Also where the cells route a scaled
// discharge.
TEST(RouteTra, SoluteRidesWithTheWater) {
  for (double qscale : {1.0, 3.0}) {
    SCOPED_TRACE(qscale);
    RoutingIo rio;
    auto make = [&](Net& net) {
      for (int r = 1; r <= 4; ++r) net.rn.CARDIR(1, r) = 6;
      net.rn.QSCALE.fill(qscale);
      net.rn.CARLEN(1, 3) = 40.0;  // a short cell: several sub-steps per step
      net.sequence({1, 2, 3, 4});
      net.sw.TIPO_R(2) = 1;
      net.sw.RESERVR(2) = 1;
      set_reservoir(net.sw, 2.0e3, 1.0, 0.2);
      prepare_sweep(net.NROW, net.NCELL, net.rn);
      net.sw.MCC.resize(8 * net.NCELL, 0.0);
    };
    Net water(4, 1, 1), a(4, 1, 1), b(4, 1, 1);
    make(water), make(a), make(b);
    water.sw.MCC.resize(0);
    SoluteNet sa(a), sb(b);
    const double c = 2.5;
    double tw = 0.0, ta = 0.0, tb = 0.0;
    int max_sub = 0;
    for (int s = 1; s <= 60; ++s) {
      for (int l = 1; l <= 4; ++l) {
        const double q = s <= 30 ? 0.05 * l * (1.0 + std::sin(0.3 * s + l)) : 0.0;
        water.sw.QLAT(l) = a.sw.QLAT(l) = b.sw.QLAT(l) = q;
        sa.ts.QLAT(l) = c * q;
        sb.ts.QLAT(l) = 2.0 * c * q;
      }
      const int nw = sa.step(rio.io, 300.0, ta, true, [&](double) {
        for (int l = 1; l <= 4; ++l) {
          for (auto [qs, qw] : {std::pair{sa.ts.QOUT_CAR_NEW(l), a.sw.QOUT_CAR_NEW(l)},
                                std::pair{sa.ts.QIN_NEW(l), a.sw.QIN_NEW(l)}})
            ASSERT_NEAR(qs, c * qw, 1e-12 * std::max(1.0, c * qw)) << "step " << s << " cell " << l;
        }
      });
      sb.step(rio.io, 300.0, tb, true);
      SoluteNet(water).step(rio.io, 300.0, tw, false);
      max_sub = std::max(max_sub, nw);
      for (int l = 1; l <= 4; ++l) {
        EXPECT_NEAR(sb.ts.QOUT_CAR_NEW(l), 2.0 * sa.ts.QOUT_CAR_NEW(l), 1e-12 * std::max(1.0, sb.ts.QOUT_CAR_NEW(l)));
        EXPECT_NEAR(sb.ts.MASS_NEW(l), 2.0 * sa.ts.MASS_NEW(l), 1e-12 * std::max(1.0, sb.ts.MASS_NEW(l)));
      }
      // The water's own records are untouched by the solute sweep.
      ASSERT_EQ(a.sw.COURANT_MAX, water.sw.COURANT_MAX);
      ASSERT_EQ(a.sw.CKDX_MAX, water.sw.CKDX_MAX);
      ASSERT_EQ(a.sw.H_RES_NEW(1), water.sw.H_RES_NEW(1));
      ASSERT_EQ(a.sw.QOUT_CAR_NEW(4), water.sw.QOUT_CAR_NEW(4));
    }
    EXPECT_GT(max_sub, 1);
    EXPECT_GT(a.sw.H_RES_NEW(1), 1.2);      // the lake filled above its sill
    EXPECT_GT(sa.ts.QOUT_CAR_OLD(4) + sa.ts.QOUT_CAR_NEW(4), 0.0);
    EXPECT_NEAR(sa.ts.CONCCEL(2), c, 1e-12 * c);  // the tank holds the input's concentration
  }
}

// The L-shaped catchment (3 x 3 raster, column 1 south to north and row 1
// west to east): routing numbers 3, 2, 1, 4, 7, the last above NCELL = 5.
// Over one sweep the change of the cell masses plus the outlet's solute is
// the lateral solute, to round-off; the outlet cell is balanced like any
// other.
TEST(Masbil, LShapedCatchmentBalancesEveryCellOfTheSequence) {
  RoutingIo rio;
  Net net(3, 3);
  net.rn.CARDIR(1, 3) = 4;
  net.rn.CARDIR(1, 2) = 4;
  net.rn.CARDIR(1, 1) = 8;
  net.rn.CARDIR(2, 1) = 8;
  net.rn.CARDIR(3, 1) = 5;
  net.sequence({3, 2, 1, 4, 7});
  prepare_sweep(net.NROW, net.NCELL, net.rn);
  net.sw.MCC.resize(8 * net.NCELL, 0.0);
  SoluteNet sn(net);
  double time = 0.0;
  const int cells[] = {3, 2, 1, 4, 7};
  int i = 0;
  for (int l : cells) {
    net.sw.QLAT(l) = 0.02 * (++i);
    sn.ts.QLAT(l) = 0.02 * i * (1.0 + 0.5 * i);  // a different concentration on every cell
  }
  for (int s = 0; s < 20; ++s) sn.step(rio.io, 200.0, time, true);
  // One more sweep, checked.
  double before = 0.0, lateral = 0.0;
  for (int l : cells) {
    before += sn.ts.MASS_NEW(l);
    lateral += sn.ts.QLAT(l);
  }
  const double out_old = sn.ts.QOUT_CAR_NEW(7);
  double dt_last = 0.0;
  sn.step(rio.io, 30.0, time, true, [&](double dt) { dt_last = dt; });
  double after = 0.0;
  for (int l : cells) after += sn.ts.MASS_NEW(l);
  const double out = dt_last * 0.5 * (out_old + sn.ts.QOUT_CAR_NEW(7));
  EXPECT_GT(sn.ts.MASS_NEW(7), 0.0);
  EXPECT_GT(out, 0.0);
  EXPECT_NEAR(after - before + out, lateral * dt_last, 1e-12 * lateral * dt_last);
}

// The cell cases of the balance: a cell with water keeps its mass at mass
// over storage; a negative balance, or a cell practically without water,
// hands its mass to MIX_CORRECT and keeps none; a reservoir cell is
// balanced like any other; a concentration of 1.0E+30 stops the run.
TEST(Masbil, CellCases) {
  struct Case {
    int tipo;
    double m_old, q_in, q_lat, q_out, V;
    double mass, conc, mix;
  } cases[] = {
      {0, 2.0, 0.1, 0.05, 0.05, 4.0, 3.0, 0.75, 0.0},
      {0, 0.5, 0.0, 0.0, 0.2, 4.0, 0.0, 0.0, -1.5},       // negative: to MIX_CORRECT
      {0, 0.5, 0.0, 0.0, 0.0, 1.0e-9, 0.0, 0.0, 0.5},     // no water: the whole mass to MIX_CORRECT
      {1, 2.0, 0.1, 0.05, 0.05, 4.0, 3.0, 0.75, 0.0},  // a reservoir cell (its tank)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.m_old + c.V + c.tipo);
    RoutingIo rio;
    Net net(1, 1);
    net.sequence({1});
    net.sw.TIPO_R(1) = c.tipo;
    SoluteNet sn(net);
    sn.ts.MASS_OLD(1) = c.m_old;
    sn.ts.QIN_OLD(1) = sn.ts.QIN_NEW(1) = c.q_in;
    sn.ts.QLAT(1) = c.q_lat;
    sn.ts.QOUT_CAR_OLD(1) = sn.ts.QOUT_CAR_NEW(1) = c.q_out;
    sn.ts.MIX_CORRECT(1) = 7.0;  // from an earlier sub-step: cleared
    RArray1 VOL(1, c.V);
    masbil(rio.io, 1, net.rn.CELLSEQ, VOL, sn.ts, 10.0);
    EXPECT_NEAR(sn.ts.MASS_NEW(1), c.mass, 1e-14);
    EXPECT_NEAR(sn.ts.CONCCEL(1), c.conc, 1e-14);
    EXPECT_NEAR(sn.ts.MIX_CORRECT(1), c.mix, 1e-14);
  }
  RoutingIo rio;
  Net net(1, 1);
  net.sequence({1});
  SoluteNet sn(net);
  RArray1 VOL(1, 1.0e-8 * 1.0001);
  sn.ts.MASS_OLD(1) = 2.0e22;
  EXPECT_THROW(masbil(rio.io, 1, net.rn.CELLSEQ, VOL, sn.ts, 1.0), RunStop);
  EXPECT_NE(rio.text("console.txt").find("2.0"), std::string::npos);
}

// A lake fed by a channel cell, filled below and then above its sill with
// a solute input whose concentration changes in time: below the sill it
// keeps all the solute it receives and releases none; above it, its
// outflow leaves at the tank's concentration; all along, the tank's mass
// is the solute in less the solute out.
TEST(RouteTra, LakeIsAMixedTank) {
  RoutingIo rio;
  Net net(3, 1, 1);
  for (int r = 1; r <= 3; ++r) net.rn.CARDIR(1, r) = 6;
  net.sequence({1, 2, 3});
  net.sw.TIPO_R(2) = 1;
  net.sw.RESERVR(2) = 1;
  set_reservoir(net.sw, 1.0e4, 1.0, 0.5);
  prepare_sweep(net.NROW, net.NCELL, net.rn);
  net.sw.MCC.resize(8 * net.NCELL, 0.0);
  SoluteNet sn(net);
  double time = 0.0, in = 0.0, out = 0.0;
  bool above = false, below = false;
  for (int s = 1; s <= 150; ++s) {
    const double c = 1.0 + 0.5 * std::cos(0.2 * s);
    net.sw.QLAT(1) = 0.3;
    net.sw.QLAT(2) = 0.05;
    sn.ts.QLAT(1) = c * 0.3;
    sn.ts.QLAT(2) = 2.0 * c * 0.05;
    sn.step(rio.io, 600.0, time, true, [&](double dt) {
      in += dt * (0.5 * (sn.ts.QIN_OLD(2) + sn.ts.QIN_NEW(2)) + sn.ts.QLAT(2));
      out += dt * 0.5 * (sn.ts.QOUT_CAR_OLD(2) + sn.ts.QOUT_CAR_NEW(2));
      const double m = sn.ts.MASS_NEW(2);
      ASSERT_NEAR(m, in - out, 1e-12 * in);
      if (net.sw.QOUT_CAR_NEW(2) == 0.0) {
        below = true;
        ASSERT_EQ(sn.ts.QOUT_CAR_NEW(2), 0.0);
        ASSERT_NEAR(m, in, 1e-12 * in);
      } else {
        above = true;
        ASSERT_NEAR(sn.ts.QOUT_CAR_NEW(2) / net.sw.QOUT_CAR_NEW(2), sn.ts.CONCCEL(2), 1e-12 * sn.ts.CONCCEL(2));
        ASSERT_NEAR(sn.ts.CONCCEL(2), m / net.sw.VOL_NEW(2), 1e-12 * sn.ts.CONCCEL(2));
      }
    });
  }
  EXPECT_TRUE(below);
  EXPECT_TRUE(above);
  EXPECT_GT(out, 0.1 * in);
}

TEST(RouteTra, UnknownReservoirTypeStops) {
  RoutingIo rio;
  Net net(2, 1);
  net.rn.CARDIR(1, 1) = 6;
  net.sequence({1, 2});
  prepare_sweep(net.NROW, net.NCELL, net.rn);
  net.sw.MCC.resize(8 * net.NCELL, 0.0);
  net.sw.TIPO_R(1) = 1000;
  SoluteNet sn(net);
  EXPECT_THROW(route_tra(rio.io, net.NCELL, net.rn, net.sw, sn.ts, 10.0), RunStop);
  EXPECT_NE(rio.text("console.txt").find("INCOMPRENSIBILE CASE!"), std::string::npos);
}

// Cells to nodes: every block gathers its own cells (routing-numbered
// concentrations, raster-numbered depths), and a node takes the
// water-weighted concentration of the triangles around it.  Hand values on
// a 2 x 3 raster (cell concentration 1..6 row by row from the north) and on
// a 4 x 4 raster in 2 x 2 blocks (cells 1..16).
TEST(CellNodTra, NodesTakeTheirBlocksConcentrations) {
  struct Case {
    int nrow, ncol, d;
    std::vector<double> expected;  // per node, corner row by corner row from the north
  } cases[] = {
      {2, 3, 1, {1.0, 5.0 / 3, 8.0 / 3, 3.0, 3.0, 3.0, 4.0, 4.0, 4.0, 13.0 / 3, 16.0 / 3, 6.0}},
      {4, 4, 2, {3.5, 14.5 / 3, 5.5, 26.5 / 3, 8.5, 24.5 / 3, 11.5, 36.5 / 3, 13.5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nrow);
    Dem d(c.nrow, c.ncol, c.d);
    const RArray1 ARENOD = d.arenod();
    const SurfaceTables t = d.tables(ARENOD);
    surfwater sw;
    size_surfwater(sw, routing_slots(c.nrow, c.ncol), 0);
    transpsurf ts;
    size_transpsurf(ts, routing_slots(c.nrow, c.ncol), c.nrow * c.ncol, d.NBLOCK, d.NNOD, 0);
    RArray1 PONDCEL(c.nrow * c.ncol, 0.0);
    for (int i = 1; i <= c.nrow; ++i)
      for (int j = 1; j <= c.ncol; ++j) {
        ts.CONCCEL(routing_number(c.nrow, i, j)) = (i - 1) * c.ncol + j;
        PONDCEL(d.INDCELWL(i, j)) = 0.01;
      }
    RArray1 PONDNOD(d.NNOD, 0.01), CONCNOD(d.NNOD, -1.0);
    ASSERT_EQ(static_cast<int>(c.expected.size()), d.NNOD);
    cell_nod_tra(t, sw, PONDCEL, PONDNOD, ts, CONCNOD);
    for (int n = 1; n <= d.NNOD; ++n) EXPECT_NEAR(CONCNOD(n), c.expected[n - 1], 1e-13) << "node " << n;
    // A node without ponding gets 0; the depths weigh the cells.
    PONDNOD(1) = 0.0;
    PONDCEL(d.INDCELWL(1, 1)) = 0.03;
    cell_nod_tra(t, sw, PONDCEL, PONDNOD, ts, CONCNOD);
    EXPECT_EQ(CONCNOD(1), 0.0);
    if (c.d == 1) {
      EXPECT_NEAR(CONCNOD(2), (2 * 2.0 * 0.01 + 1.0 * 0.03) / (2 * 0.01 + 0.03), 1e-13);
    }
  }
}

}  // namespace
}  // namespace quelm::test

namespace quelm::test {
namespace {

// A lake cell hands its nodes the concentration of its reservoir's tank,
// found through the reservoir table or, without it, by the cells.
TEST(CellNodTra, LakeCellsTakeTheirTanksConcentration) {
  Dem d(2, 2, 1);
  d.LAKES_MAP(1, 1) = 1;  // the north-west cell is lake 1
  d.build();
  const RArray1 ARENOD = d.arenod();
  const SurfaceTables t = d.tables(ARENOD);
  surfwater sw;
  size_surfwater(sw, 4, 1);
  const int tank = routing_number(2, 1, 2);  // the north-east cell holds the reservoir
  sw.TIPO_R(tank) = 1;
  sw.RESERVR(tank) = 1;
  for (bool table : {false, true}) {
    SCOPED_TRACE(table);
    transpsurf ts;
    size_transpsurf(ts, 4, 4, d.NBLOCK, d.NNOD, 0);
    if (table) reservoir_cells(sw, ts);
    for (int l = 1; l <= 4; ++l) ts.CONCCEL(l) = 1.0;
    ts.CONCCEL(tank) = 7.0;
    ts.CONCCEL(routing_number(2, 1, 1)) = -5.0;  // the lake cell's own slot is not read
    RArray1 PONDCEL(4, 0.02), PONDNOD(d.NNOD, 0.02), CONCNOD(d.NNOD, 0.0);
    cell_nod_tra(t, sw, PONDCEL, PONDNOD, ts, CONCNOD);
    EXPECT_NEAR(CONCNOD(1), 7.0, 1e-14);  // the corner of the lake cell alone
    EXPECT_NEAR(CONCNOD(3), 7.0, 1e-14);  // the corner of the tank cell alone
    EXPECT_NEAR(CONCNOD(9), 1.0, 1e-14);  // the south-east corner
  }
}

}  // namespace
}  // namespace quelm::test
