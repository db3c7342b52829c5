// The exchange between surface nodes and routing cells: volumes from the
// nodes reach the cells exactly, depths come back to the nodes as block
// means, the lake cells take their reservoir's level, and pondupd turns the
// routed depths into ponding heads.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "dem_fixture.hpp"
#include "network_fixture.hpp"
#include "surface/exchange.hpp"
#include "surface/routing.hpp"

namespace quelm {
namespace {

double sum(const RArray1& a) { return std::accumulate(a.vec().begin(), a.vec().end(), 0.0); }

// nod_cell with the weights of size_exchange; returns OVFLCEL.
RArray1 to_cells(const Dem& d, const RArray1& OVFLNOD) {
  const RArray1 ARENOD = d.arenod();
  ExchangeState ex;
  size_exchange(d.tables(ARENOD), ex);
  nod_cell(d.NCELL, d.NROW, d.NCOL, d.D, d.NBLOCK, d.NNOD, d.CELL, d.DEM_MAP, d.INDCELWL, ex.BLOCK, OVFLNOD,
           ex.OVFLCEL, ARENOD, ex.QAREA, d.DX, d.DY);
  return ex.OVFLCEL;
}

TEST(NodCell, OneCellTakesTheAreaTimesAUniformRate) {
  const Dem d(1, 1, 1);
  const RArray1 ARENOD = d.arenod();
  const RArray1 cel = to_cells(d, ARENOD);  // a rate of 1 per unit area at every node
  EXPECT_NEAR(cel(1), d.DX * d.DY, 1e-12);
}

TEST(NodCell, TwoCellsOfOneBlockShareItsVolumeEqually) {
  // DOSTEP 2 on a 2 x 2 raster, two of the four cells in the catchment.
  const Dem d(2, 2, 2, {2, 3});
  RArray1 q(d.NNOD, 0.0);
  q(1) = 3.0, q(2) = 1.0, q(3) = 2.0, q(4) = 0.5;
  const RArray1 cel = to_cells(d, q);
  EXPECT_EQ(cel(2), 0.0);
  EXPECT_EQ(cel(3), 0.0);
  EXPECT_NEAR(cel(1), cel(4), 1e-15);
  EXPECT_NEAR(cel(1) + cel(4), sum(q), 1e-12);
}

// What the nodes give the cells receive, node by node: the edge and corner
// nodes of a catchment with a hole and a notch included, for single cells
// and for blocks of four.
TEST(NodCell, EveryNodeVolumeReachesTheCells) {
  struct Case {
    int nrow, ncol, D;
    std::initializer_list<int> zero;
  };
  for (const Case& c : {Case{3, 4, 1, {6, 12}}, Case{4, 6, 2, {1, 8, 24}}, Case{5, 5, 1, {}}}) {
    const Dem d(c.nrow, c.ncol, c.D, c.zero);
    for (int node = 1; node <= d.NNOD; ++node) {
      RArray1 q(d.NNOD, 0.0);
      q(node) = 1.0 + node;
      EXPECT_NEAR(sum(to_cells(d, q)), q(node), 1e-12) << c.nrow << "x" << c.ncol << " node " << node;
    }
  }
}

TEST(NodCell, InteriorNodesWeighByTheirArea) {
  // At an interior node the weight is ARENOD, so a uniform rate per area
  // delivered there stays a rate per area.
  const Dem d(3, 3, 1);
  ExchangeState ex;
  const RArray1 ARENOD = d.arenod();
  size_exchange(d.tables(ARENOD), ex);
  int interior = 0;
  for (int n = 1; n <= d.NNOD; ++n)
    if (d.TP2D(n) == 6) {
      ++interior;
      EXPECT_NEAR(ex.QAREA(n), ARENOD(n), 1e-12);
    }
  EXPECT_EQ(interior, 4);
}

TEST(CellNod, NodeBetweenTwoBlocksTakesTheirMean) {
  // Two cells side by side: the two shared corners see two triangles of
  // each block, the outer corners only their own block.
  const Dem d(1, 2, 1);
  RArray1 pondcel(2, 0.0), block(d.NBLOCK), pondnod(d.NNOD);
  pondcel(1) = 0.1, pondcel(2) = 0.3;
  cell_nod(d.NCELL, d.NROW, d.NCOL, d.NNOD, d.NTRI, d.D, d.TP2D, d.TRIANG, d.INDCELWL, d.DEM_MAP, pondcel, block,
           pondnod);
  // Corner numbering: 1 2 3 on the north edge, 4 5 6 on the south edge.
  EXPECT_NEAR(pondnod(1), 0.1, 1e-15);
  EXPECT_NEAR(pondnod(3), 0.3, 1e-15);
  // Node 2 is TR of block 1 (one triangle) and TL of block 2 (two); node 5
  // is BR of block 1 (two) and BL of block 2 (one).
  EXPECT_NEAR(pondnod(2), (0.1 + 2 * 0.3) / 3.0, 1e-15);
  EXPECT_NEAR(pondnod(5), (2 * 0.1 + 0.3) / 3.0, 1e-15);
}

TEST(CellNod, UniformDepthComesBackUniform) {
  const Dem d(4, 6, 2, {1, 8});
  RArray1 pondcel(d.NROW * d.NCOL, 0.0), block(d.NBLOCK), pondnod(d.NNOD);
  for (int i = 1; i <= d.NROW; ++i)
    for (int j = 1; j <= d.NCOL; ++j)
      if (d.INDCELWL(i, j) != 0) pondcel(d.INDCELWL(i, j)) = 0.25;
  cell_nod(d.NCELL, d.NROW, d.NCOL, d.NNOD, d.NTRI, d.D, d.TP2D, d.TRIANG, d.INDCELWL, d.DEM_MAP, pondcel, block,
           pondnod);
  // A block with outside cells has the mean depth over its catchment cells.
  for (int n = 1; n <= d.NNOD; ++n) EXPECT_NEAR(pondnod(n), 0.25, 1e-15) << n;
}

TEST(Transfer, LakeCellsGatherAtTheirReservoirAndTakeItsLevel) {
  // A 1 x 3 strip: the reservoir of lake 1 routes on cell 1, the lake's
  // cells 2 and 3 feed it.
  Dem d(1, 3, 1);
  d.LAKES_MAP(1, 2) = d.LAKES_MAP(1, 3) = 1;
  d.DEM_MAP(1, 2) = 5.0, d.DEM_MAP(1, 3) = 7.0;
  d.build();
  RArray1 ovflcel(3, 0.0), qlat(3, 0.0);
  ovflcel(1) = 1.0, ovflcel(2) = 2.0, ovflcel(3) = 4.0;
  IArray1 RESERVR(3, 0);
  RESERVR(routing_number(1, 1, 1)) = 1;
  transfer_f3d_surf(d.NROW, d.NCOL, d.INDCEL, d.INDCELWL, qlat, ovflcel, RESERVR, d.LAKES_MAP);
  EXPECT_EQ(qlat(routing_number(1, 1, 1)), 7.0);
  EXPECT_EQ(qlat(routing_number(1, 1, 2)), 0.0);

  RArray1 H_CELL(3, 0.0), pondcel(3, -1.0), H_RES(1, 6.0);
  H_CELL(routing_number(1, 1, 1)) = 0.02;
  transfer_surf_f3d(d.NROW, d.NCOL, d.INDCEL, d.INDCELWL, d.NCELL, H_CELL, pondcel, H_RES, d.LAKES_MAP,
                    d.ELEV_CELLWL);
  EXPECT_EQ(pondcel(1), 0.02);
  EXPECT_NEAR(pondcel(2), 1.0, 1e-15);  // level 6 over a bed at 5
  EXPECT_EQ(pondcel(3), 0.0);           // a bed above the level stays dry
}

TEST(Pondupd, RoutedDepthsBecomeHeadsOrExtraInfiltration) {
  AtmosphericState atm;
  size_atmospheric(atm, 5);
  RArray1 PNEW(5, -0.3), ARENOD(5, 4.0);
  const double H = 1e-3, dt = 2.0;
  // node: 1 ponded, 2 saturated and flooded, 3 saturated below H, 4 flux with water, 5 not atmospheric
  const int state[5] = {ATM_PONDED, ATM_HEAD, ATM_HEAD, ATM_FLUX, ATM_NONE};
  const double pond[5] = {0.05, 0.02, 5e-4, 0.01, 0.5};
  for (int i = 1; i <= 5; ++i) {
    atm.IFATM(i) = state[i - 1];
    atm.PONDNOD(i) = pond[i - 1];
    atm.ATMPOT(i) = atm.ATMACT(i) = 0.3;
  }
  PNEW(1) = 0.04, PNEW(2) = PNEW(3) = 0.0;
  EXPECT_TRUE(pondupd(5, H, dt, ARENOD, PNEW, atm));
  EXPECT_EQ(PNEW(1), 0.05);
  EXPECT_EQ(PNEW(2), 0.02);
  EXPECT_EQ(PNEW(3), 0.0);
  EXPECT_NEAR(atm.ATMACT(4), 0.01 * 4.0 / dt + 0.3, 1e-15);
  EXPECT_EQ(PNEW(5), -0.3);
  EXPECT_EQ(atm.ATMACT(5), 0.3);

  // A dry surface raises no flag.
  for (int i = 1; i <= 5; ++i) atm.PONDNOD(i) = 0.0;
  EXPECT_FALSE(pondupd(5, H, dt, ARENOD, PNEW, atm));
}

// A 3 x 2 raster draining south along each column, column 1 turning east
// into the outlet: over many exchanges what the nodes gave is what the
// cells store plus what left at the outlet, and every exchange hands the
// routing exactly the nodes' volume rate.
TEST(SurfFlowtra, NodesCellsAndOutletBalance) {
  Dem d(3, 2, 1);
  d.DX = d.DY = 100.0;
  d.build();
  const RArray1 ARENOD = d.arenod();
  const SurfaceTables t = d.tables(ARENOD);
  test::Net net(3, 2);
  net.rn.CARDIR.fill(4);
  net.rn.CARDIR(1, 1) = 8;
  net.rn.CARDIR(2, 1) = 5;
  net.sequence({net.cell(1, 3), net.cell(1, 2), net.cell(1, 1), net.cell(2, 3), net.cell(2, 2), net.cell(2, 1)});
  prepare_sweep(net.NROW, net.NCELL, net.rn);
  ExchangeState ex;
  size_exchange(t, ex);
  RArray1 OVFLNOD(d.NNOD, 0.0), PONDNOD(d.NNOD, 0.0);
  const double DELTAT = 20.0;
  double given = 0.0, out = 0.0, time = 0.0;
  test::TempDir dir;
  Channels io(dir.path());
  const int o = net.outlet();
  for (int step = 1; step <= 200; ++step) {
    time += DELTAT;
    for (int n = 1; n <= d.NNOD; ++n) OVFLNOD(n) = step <= 50 ? 1e-3 * n : 0.0;
    given += sum(OVFLNOD) * DELTAT;
    surf_flowtra(io, t, net.rn, net.sw, ex, OVFLNOD, PONDNOD, DELTAT, time);
    ASSERT_EQ(ex.NSUB, 1) << "step " << step;
    EXPECT_NEAR(sum(net.sw.QLAT), sum(OVFLNOD), 1e-15);
    out += DELTAT * 0.5 * (net.sw.QOUT_CAR_OLD(o) + net.sw.QOUT_CAR_NEW(o));
    shift_surface_step(net.sw);
  }
  EXPECT_GT(out, 0.5 * given);
  EXPECT_NEAR(net.stored() + out, given, 1e-9 * given);
  // The depths the nodes see are the cells' depths, averaged.
  double max_pond = 0.0;
  for (int n = 1; n <= d.NNOD; ++n) max_pond = std::max(max_pond, PONDNOD(n));
  double max_depth = 0.0;
  for (int l = 1; l <= net.sw.H_CELL.size(); ++l) max_depth = std::max(max_depth, net.sw.H_CELL(l));
  EXPECT_GT(max_pond, 0.0);
  EXPECT_LE(max_pond, max_depth + 1e-15);
}

}  // namespace
}  // namespace quelm
