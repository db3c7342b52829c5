#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "common/fatal.hpp"
#include "network_fixture.hpp"

namespace quelm::test {
namespace {

// Reservoir 1 of sw: its level-area table, sill and level.
void set_reservoir(surfwater& sw, std::vector<std::pair<double, double>> table, double sill, double level) {
  sw.N_HA(1) = static_cast<int>(table.size());
  for (int p = 1; p <= sw.N_HA(1); ++p) {
    sw.HA_LEVEL(p, 1) = table[static_cast<std::size_t>(p - 1)].first;
    sw.HA_AREA(p, 1) = table[static_cast<std::size_t>(p - 1)].second;
  }
  sw.H_FONDO(1) = sw.HA_LEVEL(2, 1);
  sw.H_SOGLIA(1) = sw.H_FONDO(1) + sill;
  sw.H_RES_OLD(1) = sw.H_RES_NEW(1) = level;
}

surfwater one_reservoir() {
  surfwater sw;
  size_surfwater(sw, 1, 1);
  return sw;
}

// Below the sill the reservoir only fills: with a constant area the level
// rises by the inflow volume over the area, exactly, also for an inflow that
// changes linearly over the step; nothing is released.
TEST(LevelPool, BelowTheSillTheReservoirStoresItsInflow) {
  RoutingIo rio;
  surfwater sw = one_reservoir();
  set_reservoir(sw, {{0.0, 2000.0}, {1.0, 2000.0}, {10.0, 2000.0}}, 5.0, 1.0);
  const struct {
    double q_old, q_new, q_lat;
  } cases[] = {{3.0, 3.0, 0.0}, {1.0, 4.0, 0.5}, {2.0, 0.0, -0.5}};
  for (const auto& c : cases) {
    double q_out = -1.0, h = 0.0;
    serbatoio(rio.io, sw, 1, c.q_old, c.q_new, c.q_lat, 2.0, 100.0, q_out, h);
    EXPECT_NEAR(h, 2.0 + 100.0 * ((c.q_old + c.q_new) / 2.0 + c.q_lat) / 2000.0, 1.0e-13);
    EXPECT_EQ(q_out, 0.0);
  }
  EXPECT_EQ(rio.text("console.txt"), "");
}

// A lake whose area grows with the level, A = a + b h: the level after time t
// solves a h + b h^2 / 2 = a h0 + b h0^2 / 2 + Q t.  The Runge-Kutta steps
// converge to it at fourth order.
TEST(LevelPool, FillingAWideningLakeConvergesAtFourthOrder) {
  RoutingIo rio;
  surfwater sw = one_reservoir();
  const double a = 1000.0, b = 200.0, q = 5.0, h0 = 1.0, t_end = 3600.0;
  set_reservoir(sw, {{-1.0, a}, {0.0, a}, {20.0, a + 20.0 * b}}, 50.0, h0);
  const double c = a * h0 + b * h0 * h0 / 2.0 + q * t_end;
  const double exact = (-a + std::sqrt(a * a + 2.0 * b * c)) / b;
  double err[3];
  for (int k = 0; k < 3; ++k) {
    const int steps = 4 << k;
    double h = h0, q_out = 0.0;
    for (int s = 0; s < steps; ++s) serbatoio(rio.io, sw, 1, q, q, 0.0, h, t_end / steps, q_out, h);
    err[k] = std::abs(h - exact);
  }
  EXPECT_LT(err[0], 1.0e-3 * exact);
  EXPECT_GT(std::log2(err[0] / err[1]), 3.6);
  EXPECT_GT(std::log2(err[1] / err[2]), 3.6);
}

// The water a lake holds above its bottom: the level-area table integrated
// from the bottom (the table's second level) up, the top area kept above the
// table.  The table's first interval lies below the bottom and holds nothing.
// A level step below the sill changes it by exactly the inflow volume.
TEST(LevelPool, LakeVolumeAboveTheBottom) {
  RoutingIo rio;
  surfwater sw = one_reservoir();
  set_reservoir(sw, {{0.0, 50.0}, {1.0, 100.0}, {3.0, 300.0}, {5.0, 300.0}}, 10.0, 2.0);
  const struct {
    double h, volume;
  } cases[] = {{0.5, 0.0}, {1.0, 0.0}, {2.0, 150.0}, {3.0, 400.0}, {4.0, 700.0}, {6.0, 1300.0}};
  for (const auto& c : cases) EXPECT_NEAR(lake_volume(sw, 1, c.h), c.volume, 1.0e-12 * 1300.0) << "level " << c.h;
  // Steps within one table interval: the volume grows by the inflow, to the
  // accuracy of the Runge-Kutta steps.
  double q_out = -1.0, h = 2.0;
  for (int k = 0; k < 10; ++k) serbatoio(rio.io, sw, 1, 0.2, 0.2, 0.0, h, 50.0, q_out, h);
  EXPECT_NEAR(lake_volume(sw, 1, h) - lake_volume(sw, 1, 2.0), 100.0, 1.0e-5);
  EXPECT_EQ(q_out, 0.0);
}

// Above the sill all inflow goes out and the level holds.
TEST(LevelPool, AboveTheSillInflowIsReleased) {
  RoutingIo rio;
  surfwater sw = one_reservoir();
  set_reservoir(sw, {{0.0, 500.0}, {1.0, 800.0}, {4.0, 1500.0}}, 1.5, 3.0);
  double q_out = 0.0, h = 0.0;
  serbatoio(rio.io, sw, 1, 2.0, 5.0, 0.25, 3.0, 60.0, q_out, h);
  EXPECT_EQ(h, 3.0);
  EXPECT_EQ(q_out, 5.25);
}

// An empty reservoir under evaporation stays at its bottom, with a note on
// standard output; a level that would sink below the bottom within a step
// is held there.
TEST(LevelPool, BottomIsAFloor) {
  {
    RoutingIo rio;
    surfwater sw = one_reservoir();
    set_reservoir(sw, {{0.0, 500.0}, {1.0, 800.0}, {4.0, 1500.0}}, 1.0, 1.0);
    double q_out = -1.0, h = 0.0;
    serbatoio(rio.io, sw, 1, 0.0, 0.0, -0.5, 1.0, 60.0, q_out, h);
    EXPECT_EQ(h, 1.0);
    EXPECT_EQ(q_out, 0.0);
    const std::string out = rio.text("console.txt");
    const std::string line = list_text("hh=fondo serb=", 1.0, "Q_in=", -0.5, "dd=0");
    EXPECT_EQ(out, line + line + line + line);  // one line per Runge-Kutta stage
  }
  {
    RoutingIo rio;
    surfwater sw = one_reservoir();
    set_reservoir(sw, {{0.0, 500.0}, {1.0, 800.0}, {4.0, 1500.0}}, 1.0, 1.01);
    double q_out = -1.0, h = 0.0;
    serbatoio(rio.io, sw, 1, 0.0, 0.0, -20.0, 1.01, 60.0, q_out, h);
    EXPECT_EQ(h, 1.0);
    EXPECT_NE(rio.text("console.txt").find(" errore tipo aaaa\n"), std::string::npos);
  }
}

TEST(LevelPool, LevelsOutsideTheTable) {
  {  // above the table: a warning, and the top area serves
    RoutingIo rio;
    surfwater sw = one_reservoir();
    set_reservoir(sw, {{0.0, 500.0}, {1.0, 800.0}, {4.0, 1000.0}}, 10.0, 5.0);
    double rate = 0.0, q_out = 0.0, area = 0.0, q_tau = 0.0;
    calcoli(rio.io, sw, 1, 5.0, rate, 10.0, 3.0, 5.0, 3.0, q_out, area, q_tau, 1.0);
    EXPECT_EQ(area, 1000.0);
    EXPECT_EQ(q_tau, 4.0);
    EXPECT_DOUBLE_EQ(rate, 4.0 / 1000.0);
    EXPECT_EQ(rio.text("console.txt"), " fuori tab. in alto!\n");
  }
  {  // at the first level: the run stops
    RoutingIo rio;
    surfwater sw = one_reservoir();
    set_reservoir(sw, {{0.0, 500.0}, {1.0, 800.0}, {4.0, 1000.0}}, 1.0, 0.0);
    double q_out = 0.0, h = 0.0;
    EXPECT_THROW(serbatoio(rio.io, sw, 1, 1.0, 1.0, 0.0, 0.0, 10.0, q_out, h), RunStop);
    EXPECT_EQ(rio.text("console.txt"), " hA fuori campo\n");
  }
}

// A reservoir in a channel: cells 1 -> 2 (reservoir) -> 3 (outlet).  Below the
// sill it holds what comes in and passes nothing on; once above the sill it
// releases its inflow plus its lateral input, also where the cell works on a
// scaled discharge.
TEST(LevelPool, ReservoirCellInTheNetwork) {
  for (double qscale : {1.0, 4.0}) {
    SCOPED_TRACE(qscale);
    RoutingIo rio;
    Net net(3, 1, 1);
    for (int r = 1; r <= 3; ++r) net.rn.CARDIR(1, r) = 6;
    net.rn.QSCALE.fill(qscale);
    net.sequence({1, 2, 3});
    net.sw.TIPO_R(2) = 1;
    net.sw.RESERVR(2) = 1;
    const double area = 1.0e4;
    set_reservoir(net.sw, {{0.0, area}, {1.0, area}, {10.0, area}}, 0.5, 1.0);
    net.sw.QLAT(1) = 0.4;
    net.sw.QLAT(2) = 0.1;

    Totals t;
    run_steps(rio.io, net, 600.0, 3, t);
    EXPECT_EQ(net.sw.QOUT_CAR_NEW(2), 0.0);
    EXPECT_EQ(net.sw.QIN_NEW(3), 0.0);
    EXPECT_GT(net.sw.H_RES_NEW(1), 1.0);
    EXPECT_LT(net.sw.H_RES_NEW(1), 1.5);
    // The level pool holds what the cell's storage balance says it received,
    // also over steps cut into several sub-steps.
    if (qscale == 1.0) {
      EXPECT_GT(t.substeps, 3);
      EXPECT_NEAR((net.sw.H_RES_NEW(1) - 1.0) * area, net.sw.VOL_NEW(2), 1.0e-9);
    }

    run_steps(rio.io, net, 600.0, 200, t);
    EXPECT_GT(net.sw.H_RES_NEW(1), 1.5);
    EXPECT_NEAR(net.sw.QOUT_CAR_NEW(2), net.sw.QIN_NEW(2) + 0.1, 1.0e-12);
    EXPECT_NEAR(net.outlet_outflow(), 0.5, 1.0e-6);
    EXPECT_NEAR((net.stored() + t.outflow) / t.input, 1.0, 1.0e-12);
  }
}

}  // namespace
}  // namespace quelm::test
