// The solute of the surface nodes: pond concentrations under rain and
// evaporation, the mixing of pond and top soil, the solute each node hands
// to the routing, and the nodal changes carried to the elements, each
// keeping the solute mass.
#include <gtest/gtest.h>

#include <cmath>

#include "transport/surface_solute.hpp"
#include "transport_fixture.hpp"

namespace quelm::test {
namespace {

// One surface node's state, with the arrays the routines read.
struct Node {
  IArray1 IFATM{1, 2}, IFATMP{1, 2};
  RArray1 PNEW{1, 0.0}, ATMPOT{1, 0.0}, ATMACT{1, 0.0}, PONDNOD{1, 0.0}, ARENOD{1, 1.0}, ATMCONC{1, 0.0};
  SurfaceNodeSolute view() const {
    SurfaceNodeSolute s;
    s.NNOD = 1;
    s.IFATM = &IFATM, s.IFATMP = &IFATMP, s.PNEW = &PNEW, s.ATMPOT = &ATMPOT, s.ATMACT = &ATMACT;
    s.PONDNOD = &PONDNOD, s.ARENOD = &ARENOD, s.ATMCONC = &ATMCONC;
    return s;
  }
};

// Pond water V_p at c_p and soil water V_s at c_s, mixed with h = 0, 0.5, 1:
// pond + soil solute unchanged to 1e-14 relative; h = 1 gives both the
// common concentration g; h = 0 changes nothing; the pond's gain is the
// mixing source and the soil's change is in DCN.
TEST(ConcupdMixing, ConservesAndMovesTheFractionH) {
  const struct {
    double Vp, cp, Vs, cs;
  } states[] = {{2.0, 0.0, 3.0, 1.0}, {0.01, 5.0, 40.0, 0.1}, {7.0, 3.0, 0.5, 0.0}, {1.0, 2.0, 1.0, 2.0}};
  for (const auto& st : states)
    for (double h : {0.0, 0.5, 1.0}) {
      SCOPED_TRACE(testing::Message() << "Vp " << st.Vp << " h " << h);
      Node n;
      n.PONDNOD(1) = st.Vp / 4.0;
      n.ARENOD(1) = 4.0;
      RArray1 WNODE(1, st.Vs), CP(1, st.cp), CS(1, st.cs), MIX(1, -9.0), DCN(1, 0.0);
      concupd_mixing(n.view(), h, WNODE, CP, CS, MIX, DCN);
      const double before = st.Vp * st.cp + st.Vs * st.cs;
      const double after = st.Vp * CP(1) + st.Vs * CS(1);
      EXPECT_NEAR(after, before, 1e-14 * before);
      const double g = before / (st.Vp + st.Vs);
      EXPECT_NEAR(CP(1), st.cp + h * (g - st.cp), 1e-14 * std::max(1.0, g));
      EXPECT_NEAR(CS(1), st.cs + h * (g - st.cs), 1e-14 * std::max(1.0, g));
      if (h == 0.0) {
        EXPECT_EQ(CP(1), st.cp);
        EXPECT_EQ(CS(1), st.cs);
      }
      EXPECT_NEAR(MIX(1), st.Vp * (CP(1) - st.cp), 1e-15);
      EXPECT_NEAR(DCN(1), CS(1) - st.cs, 1e-15);
    }
  // A node without ponding does not mix.
  Node n;
  RArray1 WNODE(1, 1.0), CP(1, 1.0), CS(1, 0.0), MIX(1, -9.0), DCN(1, 0.0);
  concupd_mixing(n.view(), 1.0, WNODE, CP, CS, MIX, DCN);
  EXPECT_EQ(CS(1), 0.0);
  EXPECT_EQ(MIX(1), 0.0);
}

// The mixing on a block of elements with different water contents: the
// soil's nodal changes carried to the elements by nodetotetra_tra keep the
// element solute plus the ponds' solute to round-off.
TEST(ConcupdMixing, PondsAndElementsKeepTheirSolute) {
  Block b(3, 2, 2, 1.0, 1.0);
  TransportState& t = b.t;
  random_field(t.SWNEW, 3, 0.3, 1.0);
  random_field(t.CNEW, 4, 0.0, 2.0);
  RArray1 WNODE(b.m.N, 0.0), CNNEW(b.m.N, 0.0), DCN(b.m.N, 0.0);
  water_per_node(b.m, t.PHIEL, t.SWNEW, b.g.VOLU, WNODE);
  eltnod_tra(b.m, t.PHIEL, t.SWNEW, b.g.VOLU, WNODE, t.CNEW, CNNEW);
  const int NNOD = b.m.NNOD;
  IArray1 IFATM(NNOD, 2), IFATMP(NNOD, 2);
  RArray1 zero(NNOD, 0.0), PONDNOD(NNOD, 0.0), CP(NNOD, 0.0), MIX(NNOD, 0.0);
  random_field(PONDNOD, 5, 0.0, 0.2);
  random_field(CP, 6, 0.0, 5.0);
  PONDNOD(2) = 0.0;
  SurfaceNodeSolute s;
  s.NNOD = NNOD, s.IFATM = &IFATM, s.IFATMP = &IFATMP, s.PNEW = &zero, s.ATMPOT = &zero, s.ATMACT = &zero;
  s.PONDNOD = &PONDNOD, s.ARENOD = &b.g.ARENOD, s.ATMCONC = &zero;
  auto ponds = [&] {
    double m = 0.0;
    for (int i = 1; i <= NNOD; ++i) m += PONDNOD(i) * b.g.ARENOD(i) * CP(i);
    return m;
  };
  const double before = b.mass(t.CNEW, t.SWNEW) + ponds();
  concupd_mixing(s, 0.7, WNODE, CP, CNNEW, MIX, DCN);
  nodetotetra_tra(b.m, DCN, t.CNEW);
  const double after = b.mass(t.CNEW, t.SWNEW) + ponds();
  EXPECT_NEAR(after, before, 1e-13 * before);
  double moved = 0.0;
  for (int i = 1; i <= NNOD; ++i) moved += MIX(i);
  EXPECT_GT(std::fabs(moved), 1e-3 * before);
}

// Ponds under rain and evaporation, through both writers of the pond
// concentration (conc_bc of the transport stage and concupd after the
// routing): under evaporation c V is constant and c rises; under clean rain
// c V is constant and c falls; evaporation beyond the pond leaves finite,
// non-negative values and the pond's solute for the top soil.
TEST(Ponds, EvaporationConcentratesRainDilutesAndAVanishedPondLeavesItsSolute) {
  const double dt = 10.0, Vp = 2.0, c = 3.0;
  const struct {
    double P, A;
  } cases[] = {{-0.05, 0.0}, {-0.05, 0.02}, {0.1, 0.0}, {0.1, 0.05}, {-0.3, 0.0}, {-0.3, 0.02}, {-0.3, -0.01}};
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << "P " << k.P << " A " << k.A);
    Node n;
    n.PONDNOD(1) = Vp;
    n.ATMPOT(1) = k.P;
    n.ATMACT(1) = k.A;
    TransportState t;
    for (RArray1* a : {&t.CONCNOD, &t.ATMCONC, &t.CNNEW, &t.CONCNODBC, &t.CONCNODUPD}) a->resize(1, 0.0);
    t.CONCNOD(1) = c;
    t.CNNEW(1) = 0.5;
    RArray1 left(1, 0.0);
    SurfaceNodeState sn;
    sn.IFATM = &n.IFATM, sn.IFATMP = &n.IFATMP, sn.ATMPOT = &n.ATMPOT, sn.ATMACT = &n.ATMACT;
    sn.PONDNOD = &n.PONDNOD, sn.ARENOD = &n.ARENOD, sn.POND_LEFT = &left;
    ListingDir d;
    d.io.open_output(ch::console, "console.txt");
    conc_bc(d.io, 1, dt, sn, t);
    RArray1 upd(1, -1.0);
    concupd(n.view(), dt, t.CONCNOD, upd);
    for (double v : {t.CONCNODUPD(1), t.CONCNODBC(1), upd(1)}) {
      EXPECT_TRUE(std::isfinite(v));
      EXPECT_GE(v, 0.0);
    }
    const double water = Vp + k.P * dt;
    if (water > 0.0 && k.A >= 0.0) {
      EXPECT_NEAR(t.CONCNODUPD(1) * water, c * Vp, 1e-13);
      EXPECT_NEAR(upd(1) * water, c * Vp, 1e-13);
      if (k.P < 0.0) {
        EXPECT_GT(t.CONCNODUPD(1), c);
      } else {
        EXPECT_LT(t.CONCNODUPD(1), c);
      }
      EXPECT_EQ(left(1), 0.0);
    } else if (water <= 0.0) {
      EXPECT_EQ(t.CONCNODUPD(1), 0.0);
      // What the infiltration does not carry in, and what exfiltrated, stays in the soil.
      const double carried = k.A > 0.0 ? k.A * dt * t.CONCNODBC(1) : 0.0;
      const double exfil = k.A < 0.0 ? -k.A * dt * t.CNNEW(1) : 0.0;
      EXPECT_NEAR(left(1) + carried, c * Vp + exfil, 1e-13);
    }
  }
}

// The source of each node state.  Saturated head-controlled nodes, whose
// excess goes to the routing, give the ponded node's source: their
// saturation-excess runoff carries the rain's solute.
TEST(SourceTrasur, SourceOfEachNodeState) {
  // Rain at 2, the pond (CONCNOD) at 3, the soil (CNNEW) at 1; CONCNODBC as
  // conc_bc gives it: the pond's with the rain (4) under ponding, the
  // pond's after a ponded step, the rain's otherwise.
  const struct {
    int ifatm, ifatmp;
    double psi, P, A, bc, source;
  } cases[] = {
      {2, 2, 0.1, 0.5, 0.2, 4.0, 0.5 * 2.0 - 0.2 * 4.0},   // ponded, infiltrating: pond water enters
      {2, 2, 0.1, 0.5, -0.2, 4.0, 0.5 * 2.0 + 0.2 * 1.0},  // ponded, exfiltrating: soil water joins
      {2, 2, 0.1, -0.5, -0.2, 4.0, 0.2 * 1.0},             // no rain
      {1, 0, 0.0, 0.5, 0.1, 4.0, 0.5 * 2.0 - 0.1 * 4.0},   // saturated head control: as ponded
      {1, 0, 0.0, 0.5, -0.1, 4.0, 0.5 * 2.0 + 0.1 * 1.0},  // saturated, exfiltrating
      {1, 0, -50.0, 0.5, 0.1, 2.0, 0.0},                   // air dry: no runoff
      {0, 2, -0.1, 0.5, 0.6, 3.0, 0.5 * 2.0 - 0.6 * 3.0},  // flux control after a ponded step: the pond enters
      {0, 0, -0.1, 0.5, 0.5, 2.0, 0.0},                    // flux control, all the rain enters
      {0, 0, -0.1, 0.5, 0.6, 2.0, (0.5 - 0.6) * 2.0},      // routed water enters with the rain
      {0, 2, -0.1, -0.5, 0.1, 3.0, -0.1 * 3.0},            // evaporation with infiltration
      {0, 0, -0.1, -0.5, -0.5, 2.0, 0.0},                  // evaporation
      {-1, -1, 0.0, 0.5, 0.1, 2.0, 0.0},                   // not atmospheric
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << k.ifatm << " " << k.P << " " << k.A << " psi " << k.psi);
    Node n;
    n.IFATM(1) = k.ifatm;
    n.IFATMP(1) = k.ifatmp;
    n.PNEW(1) = k.psi;
    n.ATMPOT(1) = k.P;
    n.ATMACT(1) = k.A;
    n.ATMCONC(1) = 2.0;
    RArray1 CONCNOD(1, 3.0), CONCNODBC(1, k.bc), CNNEW(1, 1.0), SOURCE(1, -7.0);
    source_trasur(n.view(), CONCNOD, CONCNODBC, CNNEW, SOURCE);
    EXPECT_NEAR(SOURCE(1), k.source, 1e-15);
  }
}

// Nodal masses to the soil and on to the elements: the element solute
// grows by exactly the masses handed over; a node without water keeps its.
TEST(NodalMassToSoil, ElementsGainTheMasses) {
  Block b(2, 2, 2, 1.0, 1.0);
  TransportState& t = b.t;
  random_field(t.SWNEW, 8, 0.2, 1.0);
  random_field(t.CNEW, 9, 0.0, 1.0);
  RArray1 WNODE(b.m.N, 0.0), DCN(b.m.N, 0.0), NODMASS(b.m.NNOD, 0.0);
  water_per_node(b.m, t.PHIEL, t.SWNEW, b.g.VOLU, WNODE);
  random_field(NODMASS, 10, -0.01, 0.05);
  WNODE(3) = 0.0;
  NODMASS(3) = 0.5;
  double given = 0.0;
  for (int i = 1; i <= b.m.NNOD; ++i)
    if (i != 3) given += NODMASS(i);
  const double before = b.mass(t.CNEW, t.SWNEW);
  nodal_mass_to_soil(b.m.NNOD, WNODE, NODMASS, DCN);
  nodetotetra_tra(b.m, DCN, t.CNEW);
  EXPECT_NEAR(b.mass(t.CNEW, t.SWNEW) - before, given, 1e-14 * before);
  EXPECT_EQ(NODMASS(3), 0.5);
  EXPECT_EQ(NODMASS(1), 0.0);
}

}  // namespace
}  // namespace quelm::test
