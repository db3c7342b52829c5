// Switching with the surface routing on (switch_): the state table, and the
// property that makes the coupling conservative - at every node, what the
// soil takes plus what the surface receives is the atmospheric flux.
#include <gtest/gtest.h>

#include "boundary/atmospheric_switch.hpp"

namespace quelm {
namespace {

constexpr double PMIN = -5.0, H = 0.0009765625, DT = 8.0, A = 2.0, K = DT / A;

struct Node {
  int state;
  double psi, hp, f, e;
};
struct Result {
  int state;
  double psi, ovfl, act;
  bool flag;
};

Result run(const Node& n, double uptake = 0.0) {
  AtmosphericState atm;
  size_atmospheric(atm, 1);
  RArray1 PNEW(1, n.psi), ARENOD(1, A), QTRANIE(1, uptake);
  atm.IFATM(1) = n.state;
  atm.PONDNOD(1) = n.hp;
  atm.ATMPOT(1) = n.f;
  atm.ATMACT(1) = n.e;
  atm.OVFLNOD(1) = 99.0;
  PondSwitch ps;
  ps.DELTAT = DT;
  ps.PONDH_MIN = H;
  ps.ARENOD = &ARENOD;
  ps.QTRANIE = &QTRANIE;
  ps.pond_flag = true;  // cleared by the call
  switch_(1, PMIN, ps, PNEW, atm);
  return {atm.IFATM(1), PNEW(1), atm.OVFLNOD(1), atm.ATMACT(1), ps.pond_flag};
}

// l = hp + (f - e) * K.
TEST(Switch, StateTable) {
  struct Case {
    const char* what;
    Node in;
    Result out;
  };
  const double hp = 0.01;
  const Case cases[] = {
      // ponded, rain exceeding infiltration: stays ponded at l
      {"2 rain, l >= H", {2, 0.01, hp, 0.3, 0.1}, {2, hp + 0.2 * K, 0.2, 0.1, true}},
      // excess raising the pond exactly to H: ponded
      {"2 l == H", {2, 0.01, 0.0, H / K, 0.0}, {2, H, H / K, 0.0, true}},
      // ponded, pond nearly gone: head control, the water stays
      {"2 0 <= l < H", {2, 0.01, hp, 0.1, 0.1 + (hp - 5e-4) / K}, {1, 0.01, -(hp - 5e-4) / K, 0.1 + (hp - 5e-4) / K, false}},
      // the same under evaporation: head 0
      {"2 evap 0 <= l < H", {2, 0.01, hp, -0.1, -0.1 + (hp - 5e-4) / K}, {1, 0.0, -(hp - 5e-4) / K, -0.1 + (hp - 5e-4) / K, false}},
      // pond used up: flux control, the pond goes to the soil with the rain
      {"2 l < 0", {2, 0.01, hp, 0.1, 0.2}, {0, 0.01, -hp * A / DT, 0.1 + hp * A / DT, false}},
      {"2 evap PMIN < l < 0", {2, 0.01, hp, -0.1, 0.0}, {0, 0.0, -hp * A / DT, -0.1 + hp * A / DT, false}},
      // saturated: excess reaching H ponds it
      {"1 rain l >= H", {1, 0.0, 0.0, 0.3, 0.1}, {2, 0.2 * K, 0.2, 0.1, true}},
      {"1 rain 0 <= l < H", {1, 0.0, 0.0, 0.3, 0.3 - 1e-4 / K}, {1, 0.0, 1e-4 / K, 0.3 - 1e-4 / K, false}},
      {"1 rain l < 0", {1, 0.0, 0.0, 0.1, 0.2}, {0, 0.0, 0.0, 0.1, false}},
      {"1 evap l < 0", {1, 0.0, 0.0, -0.1, 0.05}, {0, 0.0, 0.0, -0.1, false}},
      // air dry under evaporation: released only when the soil gives more than asked
      {"1 air dry e >= 0", {1, PMIN, 0.0, -0.1, 0.0}, {1, PMIN, 0.0, 0.0, false}},
      {"1 air dry e < f", {1, PMIN, 0.0, -0.1, -0.2}, {0, PMIN, 0.0, -0.1, false}},
      {"1 air dry f < e < 0", {1, PMIN, 0.0, -0.1, -0.05}, {1, PMIN, 0.0, -0.05, false}},
      // flux-controlled nodes by their head
      // saturated under a flux: head control at the water on the node
      {"0 saturated, ponded", {0, 0.02, hp, 0.3, 0.3}, {2, hp, 0.0, 0.3, true}},
      {"0 saturated, dry", {0, 4.0, 0.0, 0.3, 0.3}, {1, 0.0, 0.0, 0.3, false}},
      {"0 saturated, thin pond", {0, 0.0, 5e-4, 0.3, 0.3}, {1, 5e-4, 0.0, 0.3, false}},
      {"0 unsaturated", {0, -1.0, hp, 0.3, 0.3}, {0, -1.0, -A * hp / DT, 0.3, false}},
      {"0 air dry", {0, PMIN - 1.0, 0.0, -0.1, -0.1}, {1, PMIN, 0.0, -0.1, false}},
      {"-1", {ATM_NONE, 0.5, hp, 0.3, 0.0}, {ATM_NONE, 0.5, 0.0, 0.0, false}},
  };
  for (const Case& c : cases) {
    const Result r = run(c.in);
    EXPECT_EQ(r.state, c.out.state) << c.what;
    EXPECT_NEAR(r.psi, c.out.psi, 1e-14) << c.what;
    EXPECT_NEAR(r.ovfl, c.out.ovfl, 1e-14) << c.what;
    EXPECT_NEAR(r.act, c.out.act, 1e-14) << c.what;
    EXPECT_EQ(r.flag, c.out.flag) << c.what;
  }
}

// Over a step, the pond hp*A at the start, the rain f*DT and what the soil
// takes e*DT: the node's surface water at the end is hp*A + OVFLNOD*DT, so
// OVFLNOD*DT = f*DT - e*DT for the nodes that keep their head control, and
// for a node handed back to flux control the soil's new flux takes rain
// and pond: ATMACT*DT = f*DT + hp*A, OVFLNOD*DT = -hp*A.
TEST(Switch, SoilPlusSurfaceIsTheAtmosphericFlux) {
  for (int state : {ATM_FLUX, ATM_HEAD, ATM_PONDED})
    for (double hp : {0.0, 0.004, 0.05})
      for (double f : {-0.2, 0.0, 0.15, 0.6})
        for (double e : {-0.1, 0.0, 0.1, 0.4})
          for (double psi : {-1.0, 0.0, 0.03}) {
            const Result r = run({state, psi, hp, f, e});
            if (r.state == ATM_FLUX) {
              // the flux the soil will take plus the surface's change is the rain
              if (state != ATM_FLUX) {
                EXPECT_NEAR(r.act + r.ovfl, f, 1e-14) << state << " " << hp << " " << f << " " << e;
              }
            } else if (state != ATM_FLUX && r.ovfl != 0.0) {
              EXPECT_NEAR(r.ovfl, f - e, 1e-14) << state << " " << hp << " " << f << " " << e << " " << psi;
            }
            if (r.state == ATM_PONDED) {
              EXPECT_GE(r.psi, H);
              EXPECT_TRUE(r.flag);
            }
          }
}

TEST(Switch, RootUptakeIsNotSurfaceExcess) {
  // The excess is rain minus what the soil surface takes; water the roots
  // draw at the node is part of what the node takes, not surface water.
  const Result r = run({1, 0.0, 0.0, 0.3, 0.25}, 0.05);
  EXPECT_NEAR(r.ovfl, 0.3 - (0.25 - 0.05), 1e-15);
}

}  // namespace
}  // namespace quelm
