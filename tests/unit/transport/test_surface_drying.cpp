// A cell that dries while it holds solute: over the sub-steps of one
// exchange the cell's mass goes to the mixing correction, and the top soil
// of the cell's nodes takes it, so the solute on the cells, at the outlet
// and in the soil together is what was there plus what the nodes gave.
#include <gtest/gtest.h>

#include "transport/surface_solute.hpp"
#include "transport_fixture.hpp"
#include "unit/surface/dem_fixture.hpp"
#include "unit/surface/network_fixture.hpp"

namespace quelm::test {
namespace {

TEST(MixingCorrection, DryingCellHandsItsSoluteToTheTopSoil) {
  // Routing over a 2 x 3 raster: both rows drain east, the north-east cell
  // south into the outlet (the south-east cell).
  Dem d(2, 3, 1);
  d.DX = d.DY = 10.0;
  d.build();
  const RArray1 ARENOD = d.arenod();
  const SurfaceTables t = d.tables(ARENOD);
  Net net(2, 3);
  for (int c = 1; c <= 2; ++c) net.rn.CARDIR(c, 1) = net.rn.CARDIR(c, 2) = 8;
  net.rn.CARDIR(3, 2) = 4;
  net.rn.CARDIR(3, 1) = 5;
  net.sequence({2, 4, 1, 3, 6, 5});
  prepare_sweep(net.NROW, net.NCELL, net.rn);
  net.sw.MCC.resize(8 * net.NCELL, 0.0);
  ExchangeState ex;
  size_exchange(t, ex);
  transpsurf ts;
  size_transpsurf(ts, routing_slots(2, 3), 6, d.NBLOCK, d.NNOD, 0);
  // The soil under the surface: a block with as many surface nodes.
  Block b(3, 2, 2, 10.0, 2.0);
  ASSERT_EQ(b.m.NNOD, d.NNOD);
  TransportState& tr = b.t;
  random_field(tr.SWNEW, 11, 0.4, 1.0);
  random_field(tr.CNEW, 12, 0.0, 0.5);
  RArray1 WNODE(b.m.N, 0.0), DCN(b.m.N, 0.0);
  water_per_node(b.m, tr.PHIEL, tr.SWNEW, b.g.VOLU, WNODE);

  // Water and solute on every cell; the nodes of the west column take the
  // water of their cells into the soil faster than it can stay, the others
  // hand the cells water and solute.
  for (int l = 1; l <= 6; ++l) {
    net.sw.VOL_OLD(l) = 0.5;
    ts.MASS_OLD(l) = 0.5 * (1.0 + l);
  }
  RArray1 OVFLNOD(d.NNOD, 0.0), PONDNOD(d.NNOD, 0.0), CONCNOD(d.NNOD, 0.0);
  for (int n = 1; n <= d.NNOD; ++n) {
    const bool west = (n - 1) % 4 == 0;
    OVFLNOD(n) = west ? -0.02 : 1.0e-3;
    ts.OVFLNOD(n) = west ? 0.0 : 2.0e-3;
  }
  const double DELTAT = 100.0;
  net.sw.CKDX_MAX = 4.5 / DELTAT;  // five sub-steps
  auto cells = [&] {
    double m = 0.0;
    for (int k = 1; k <= net.NCELL; ++k) m += ts.MASS_NEW(net.rn.CELLSEQ(k));
    return m;
  };
  double before = b.mass(tr.CNEW, tr.SWNEW);
  for (int l = 1; l <= 6; ++l) before += ts.MASS_OLD(l);
  for (int n = 1; n <= d.NNOD; ++n) before += ts.OVFLNOD(n) * DELTAT;

  RoutingIo rio;
  surf_flowtra(rio.io, t, net.rn, net.sw, ex, OVFLNOD, PONDNOD, DELTAT, DELTAT, &ts, &CONCNOD);
  ASSERT_EQ(ex.NSUB, 5);
  double mix = 0.0;
  for (int l = 1; l <= 6; ++l) mix += ts.MIX_ACC(l);
  EXPECT_GT(mix, 0.1);  // the west cells dried with solute
  EXPECT_EQ(ts.MASS_NEW(1), 0.0);
  EXPECT_NEAR(cells() + ts.OUTLET_TOTAL + mix + b.mass(tr.CNEW, tr.SWNEW), before, 1e-12 * before);

  // The correction goes to the soil of the cells' nodes.
  mixing_gather(t, ts, ts.NODMASS);
  nodal_mass_to_soil(d.NNOD, WNODE, ts.NODMASS, DCN);
  nodetotetra_tra(b.m, DCN, tr.CNEW);
  EXPECT_NEAR(cells() + ts.OUTLET_TOTAL + b.mass(tr.CNEW, tr.SWNEW), before, 1e-12 * before);
}

}  // namespace
}  // namespace quelm::test
