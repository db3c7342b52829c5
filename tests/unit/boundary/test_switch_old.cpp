// Switching of the atmospheric nodes between flux and head control without
// the surface routing (switch_old), and the air-dry release (adrstn).
#include <gtest/gtest.h>

#include <string>

#include "boundary/atmospheric.hpp"

namespace quelm {
namespace {

constexpr double PMIN = -50.0;

// One node before and after a call: psi is its pressure head, pot the atmospheric flux (rain
// positive, evaporation negative) and act the flux the soil actually takes or gives.
struct Case {
  const char* name;
  int ifatm;
  double psi, pot, act;
  int ifatm_after;
  double psi_after, act_after;
};

// Runs one node through a switching routine.
template <class F>
void run(const Case& c, F routine) {
  SCOPED_TRACE(c.name);
  AtmosphericState atm;
  size_atmospheric(atm, 1);
  RArray1 pnew(1, c.psi);
  atm.IFATM(1) = c.ifatm;
  atm.ATMPOT(1) = c.pot;
  atm.ATMACT(1) = c.act;
  // The routine sees only the heads and the state; the caller's lambda fixes the node count at 1
  // and the limit at PMIN, so one runner serves both switch_old and adrstn.
  routine(pnew, atm);
  EXPECT_EQ(atm.IFATM(1), c.ifatm_after);
  // Exact comparison holds because each expected value is an input, 0 or PMIN, with no rounding in
  // between.
  EXPECT_EQ(pnew(1), c.psi_after);
  EXPECT_EQ(atm.ATMACT(1), c.act_after);
}

// A switch to head control moves the head to the limit it passed and keeps act; a switch to flux
// control keeps the head and sets act to pot. At saturation, rain of 1 against an uptake of 2
// releases the node with act 1, while rain of 3 leaves it head-controlled with act 2.
TEST(SwitchOld, FluxAndHeadControlFollowTheSoilState) {
  const Case cases[] = {
      // flux-controlled
      {"saturated under rain: head control at 0", ATM_FLUX, 0.2, 1.0, 1.0, ATM_HEAD, 0.0, 1.0},
      {"head exactly 0 under rain", ATM_FLUX, 0.0, 1.0, 1.0, ATM_HEAD, 0.0, 1.0},
      {"saturated, no rain (f = 0)", ATM_FLUX, 0.1, 0.0, 0.0, ATM_HEAD, 0.0, 0.0},
      {"air-dry under evaporation: head control at PMIN", ATM_FLUX, -60.0, -1.0, -0.6, ATM_HEAD, PMIN, -0.6},
      {"exactly PMIN under evaporation", ATM_FLUX, PMIN, -1.0, -0.6, ATM_HEAD, PMIN, -0.6},
      {"saturated under evaporation stays", ATM_FLUX, 0.5, -1.0, -1.0, ATM_FLUX, 0.5, -1.0},
      {"air-dry under rain stays", ATM_FLUX, -60.0, 1.0, 1.0, ATM_FLUX, -60.0, 1.0},
      {"unsaturated stays", ATM_FLUX, -1.0, 1.0, 1.0, ATM_FLUX, -1.0, 1.0},
      // head-controlled at saturation
      {"saturated, rain below what the soil takes", ATM_HEAD, 0.0, 1.0, 2.0, ATM_FLUX, 0.0, 1.0},
      {"saturated, evaporation", ATM_HEAD, 0.0, -0.5, -3.0, ATM_FLUX, 0.0, -0.5},
      {"saturated, rain beyond what the soil takes", ATM_HEAD, 0.0, 3.0, 2.0, ATM_HEAD, 0.0, 2.0},
      // head-controlled at air dryness
      {"air-dry, rain", ATM_HEAD, PMIN, 1.0, 2.0, ATM_FLUX, PMIN, 1.0},
      {"air-dry, demand below what the soil gives", ATM_HEAD, PMIN, -0.5, -1.0, ATM_FLUX, PMIN, -0.5},
      {"air-dry, demand beyond what the soil gives", ATM_HEAD, PMIN, -2.0, -1.0, ATM_HEAD, PMIN, -1.0},
      {"head-controlled, head between", ATM_HEAD, -1.0, -2.0, 5.0, ATM_HEAD, -1.0, 5.0},
      // unchanged states
      {"ponded", ATM_PONDED, 0.3, -1.0, 0.0, ATM_PONDED, 0.3, 0.0},
      {"not atmospheric", ATM_NONE, 0.3, 1.0, 0.0, ATM_NONE, 0.3, 0.0},
  };
  for (const Case& c : cases)
    run(c, [](RArray1& p, AtmosphericState& a) { switch_old(1, PMIN, p, a); });
}

// A released node gets head PMIN as well as act = pot, even from below the limit: -70 under rain
// becomes -50 with act 1. This differs from switch_old, which leaves a flux-controlled node at -60
// under rain as it is. Without rain the demand decides: -0.1 against a supply of -0.2 releases,
// -0.5 does not.
TEST(Adrstn, AirDryNodesReturnToFluxControlWhenTheAtmosphereAllows) {
  const Case cases[] = {
      {"air-dry under rain", ATM_HEAD, -70.0, 1.0, -0.2, ATM_FLUX, PMIN, 1.0},
      {"air-dry, demand below the soil's supply", ATM_HEAD, PMIN, -0.1, -0.2, ATM_FLUX, PMIN, -0.1},
      {"flux-controlled below PMIN, rain", ATM_FLUX, -80.0, 1.0, 1.0, ATM_FLUX, PMIN, 1.0},
      {"air-dry, demand beyond the supply", ATM_HEAD, PMIN, -0.5, -0.2, ATM_HEAD, PMIN, -0.2},
      {"ponded at PMIN would release too", ATM_PONDED, PMIN, 1.0, 0.0, ATM_FLUX, PMIN, 1.0},
      {"wetter than PMIN", ATM_HEAD, -1.0, 1.0, -0.2, ATM_HEAD, -1.0, -0.2},
      {"not atmospheric", ATM_NONE, -70.0, 1.0, 0.0, ATM_NONE, -70.0, 0.0},
  };
  for (const Case& c : cases) run(c, [](RArray1& p, AtmosphericState& a) { adrstn(1, PMIN, p, a); });
}

// The middle node lies between PMIN and 0 and must come through unchanged, although the nodes on
// both sides switch, each to a different limit.
TEST(SwitchOld, EveryNodeIsSwitchedOnItsOwn) {
  AtmosphericState atm;
  size_atmospheric(atm, 3);
  RArray1 pnew(3);
  pnew(1) = 0.4;  // saturated under rain
  pnew(2) = -1.0;
  pnew(3) = -60.0;  // air-dry under evaporation
  for (int i = 1; i <= 3; ++i) atm.IFATM(i) = ATM_FLUX;
  atm.ATMPOT(1) = 1.0;
  atm.ATMPOT(2) = 1.0;
  atm.ATMPOT(3) = -1.0;
  switch_old(3, PMIN, pnew, atm);
  // The whole arrays are compared in node order, so a change written to the wrong node would show.
  EXPECT_EQ(atm.IFATM.vec(), (std::vector<int>{ATM_HEAD, ATM_FLUX, ATM_HEAD}));
  EXPECT_EQ(pnew.vec(), (std::vector<double>{0.0, -1.0, PMIN}));
}

}  // namespace
}  // namespace quelm
