// The initial state as inital builds it on a small mesh: the hydrostatic
// heads of the three water-table choices, the steady-state request and the
// first step, and the catchment echo of the run listing.
#include <gtest/gtest.h>

#include <string>

#include "boundary/nudging.hpp"
#include "input/inital.hpp"
#include "unit/flow/test_picard_fixture.hpp"

namespace quelm {
namespace {

// A flat 3 x 3 grid of unit spacing (area 4), one layer of thickness 2, and
// boundary files that define nothing: no prescribed heads or fluxes, no
// seepage faces, no atmospheric input, no nudging.
struct InitialRun : test::FlowCase {
  InitialInput ic;
  Nudging nud;
  RunControl rc;

  InitialRun() : FlowCase(layering()) {
    input(ch::dirichlet, "dirichlet.txt", "0.0\n0 0\n");
    input(ch::neumann, "neumann.txt", "0.0\n0 0\n");
    input(ch::seepage, "seepage.txt", "0.0\n0\n");
    input(ch::atmospheric, "atm.txt", "9999 0\n");
    input(ch::nudging, "nudging.txt", "0 0 0\n");
    io.open_output(ch::dirichlet_log, "dirichlet_log.txt");
    io.open_output(ch::neumann_log, "neumann_log.txt");
    io.open_output(ch::seepage_log, "seepage_log.txt");
    p.DELTAT = 1.0;
    p.DTMIN = 0.01;
    p.DTMAX = 10.0;
    p.TMAX = 100.0;
    p.PONDH_MIN = 1.0E+10;
    ic.PTIMEP.resize(m.N, 0.0);
    ic.PONDNOD.resize(m.NNOD, 0.0);
  }
  static test::Layering layering() {
    test::Layering L;
    L.depth = 2.0;
    return L;
  }
  void input(int channel, const std::string& name, const std::string& text) {
    dir.write(name, text);
    io.open_input(channel, name);
  }
  void run(int NCELL = 0, double DELTA_X = 0.0, double DELTA_Y = 0.0) {
    inital(io, InitialState{p, m, g, soil, ic, mat, VG, sc, h, sys, bc, sf, atm, nud, stats, rc, NCELL, DELTA_X,
                            DELTA_Y});
  }
};

TEST(Inital, HydrostaticHeadsOfTheWaterTableChoices) {
  struct Case {
    const char* what;
    int INDP, IPOND;
    double WTPOS, pond, surface, base;
  };
  // Surface at 0, base at -2.
  const Case cases[] = {
      {"water table at the surface", 2, 0, 0.0, 0.0, 0.0, 2.0},
      {"at the surface, raised by the ponding head", 2, 1, 0.0, 0.05, 0.05, 2.05},
      {"0.5 above the base", 3, 0, 0.5, 0.0, -1.5, 0.5},
      {"1 below the surface", 4, 0, 1.0, 0.0, -1.0, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InitialRun r;
    r.ic.INDP = c.INDP;
    r.ic.IPOND = c.IPOND;
    r.ic.WTPOS = c.WTPOS;
    r.ic.PONDNOD.fill(c.pond);
    r.ic.PTIMEP.fill(-7.0);  // overwritten by every hydrostatic choice
    r.run();
    for (int s = 1; s <= r.m.NNOD; ++s) {
      EXPECT_NEAR(r.h.PTIMEP(r.node(s, 0)), c.surface, 1e-12);
      EXPECT_NEAR(r.h.PTIMEP(r.node(s, 1)), c.base, 1e-12);
      EXPECT_EQ(r.h.PNEW(r.node(s, 1)), r.h.PTIMEP(r.node(s, 1)));
    }
    EXPECT_EQ(r.rc.pond_flag, c.IPOND != 0);
  }
}

TEST(Inital, SteadyStateIsOneFullyImplicitStepEndingTheRun) {
  InitialRun r;
  r.p.DELTAT = 1.0E+20;
  r.p.TETAF = 0.5;
  r.run();
  EXPECT_EQ(r.rc.DELTAT, RMAX);
  EXPECT_EQ(r.rc.DTMIN, RMAX);
  EXPECT_EQ(r.rc.DTMAX, RMAX);
  EXPECT_EQ(r.rc.TMAX, 0.0);
  EXPECT_EQ(r.rc.TIME, 0.0);
  EXPECT_EQ(r.p.TETAF, 1.0);
  EXPECT_EQ(r.rc.backstep_possible, 0);

  InitialRun t;  // an ordinary run keeps its first step
  t.run();
  EXPECT_EQ(t.rc.DELTAT, 1.0);
  EXPECT_EQ(t.rc.TIME, 1.0);
  EXPECT_EQ(t.rc.TIMEP, 0.0);
  EXPECT_EQ(t.rc.backstep_possible, 1);
  EXPECT_EQ(t.rc.NSTEP, 1);
  EXPECT_EQ(t.rc.ITER, 1);
  EXPECT_EQ(t.rc.KPRT, 1);
}

TEST(Inital, CatchmentEchoAddsTheCellAreaWithDemInput) {
  const std::string area = "\n     AREATOT (TOTAL CATCHMENT SURFACE AREA)  =     4.00000E+00\n";
  const std::string cells = "\n     (SURFACE AREA FROM NCELL*DELTAX*DELTAY) =     6.00000E+00\n";
  const std::string volume = "\n     VOLTOT  (TOT VOL OF DISCRETIZED CATCH.) =     8.00000E+00\n";
  for (const bool dem : {false, true}) {
    SCOPED_TRACE(dem);
    InitialRun r;
    r.p.dem_input = dem;
    r.run(6, 0.5, 2.0);
    EXPECT_DOUBLE_EQ(r.rc.AREATOT, 4.0);
    EXPECT_DOUBLE_EQ(r.rc.VOLTOT, 8.0);
    const std::string l = r.read("listing.txt");
    EXPECT_NE(l.find(dem ? area + cells + volume : area + volume), std::string::npos) << l;
    if (!dem) {
      EXPECT_EQ(l.find("NCELL*DELTAX"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace quelm
