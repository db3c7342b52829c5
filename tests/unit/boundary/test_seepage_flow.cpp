// Seepage faces inside the nonlinear iteration: a slab fed at one end by a
// held water table drains through a seepage face at the other.  The steady
// state has a seeping lower part and a dry upper part of the face, found
// from a dry face (the exit point rises) and from a wet one (it falls).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "boundary/seepage.hpp"
#include "boundary/seepage_update.hpp"
#include "unit/flow/test_picard_fixture.hpp"

namespace quelm {
namespace {

using test::FlowCase;
using test::Layering;

// Slab 2 long (x), 1 wide (y), 1 deep, eight layers; conductivity 1.
constexpr int NX = 5;
Layering slab() {
  Layering L;
  L.nx = NX;
  L.dx = 0.5;
  L.ny = 2;
  L.top = 1.0;
  L.depth = 1.0;
  L.zratio = std::vector<double>(8, 0.125);
  L.vgpsat = -0.5;
  return L;
}

struct SlabRun {
  FlowCase c;
  std::vector<int> face;  // top to bottom, both sides of the x = 0 end
  double wt = 0.875;       // water table held at the x = 5 end

  explicit SlabRun(double initial_wt) : c(slab()) {
    const int nx = NX, NNOD = c.m.NNOD;
    for (int k = 0; k <= c.m.NSTR; ++k)
      for (int s : {1, nx + 1}) face.push_back(k * NNOD + s);
    std::string file = "0.0\n1\n" + std::to_string(face.size()) + "\n";
    for (int i : face) file += std::to_string(i) + " ";
    c.dir.write("seep.txt", file + "\n");
    c.io.open_input(ch::seepage, "seep.txt");
    c.io.open_output(ch::seepage_log, "seeplog.txt");
    c.p.ITUNS = 50;
    c.p.ISFCVG = 1;
    c.p.TOLUNS = 1e-9;
    for (int k = 0; k <= c.m.NSTR; ++k)
      for (int s : {nx, 2 * nx}) c.add_dirichlet(k * NNOD + s, wt - c.m.Z(k * NNOD + s));
    c.set_heads([&](int i) { return initial_wt - c.m.Z(i); });
    sfvone(c.io, 0, c.m, c.sf);
    sfinit(c.io, 0, c.h.PTIMEP, c.h.PNEW, c.sf);
    c.start_step();
    c.sf.TIME = 1.0;
  }
  std::vector<int> states() const {
    std::vector<int> v;
    for (int k = 1; k <= c.sf.NSFNUM(1); ++k) v.push_back(c.sf.SFFLAG(k, 1));
    return v;
  }
};

TEST(SeepageFaceFlow, SteadyExitPointFromADryAndFromAWetFace) {
  std::vector<std::vector<int>> found;
  for (double initial : {-0.5, 1.5}) {
    SlabRun r(initial);
    const std::vector<int> start = r.states();
    r.c.step(test::STEADY_DT);
    FlowCase& c = r.c;
    ASSERT_EQ(c.st.converged, 1) << "initial water table " << initial;
    ASSERT_EQ(c.st.backstep + c.st.terminate, 0);
    EXPECT_EQ(c.st.seepage_nochange, 1);
    EXPECT_NE(r.states(), start) << "the exit point moved";

    // Below the exit point: zero head and outflow; above it: no flux and a
    // head at or below zero (the update would have made a wet node seep).
    const std::vector<int> s = r.states();
    int seeping = 0;
    double outflow = 0.0;
    for (std::size_t k = 0; k < s.size(); ++k) {
      const int i = r.face[k];
      if (s[k] == 1) {
        ++seeping;
        EXPECT_EQ(c.h.PNEW(i), 0.0) << "node " << i;
        EXPECT_LT(c.sf.SFQ(static_cast<int>(k) + 1, 1), 0.0) << "node " << i;
        outflow += c.sf.SFQ(static_cast<int>(k) + 1, 1);
        if (k + 2 < s.size()) {
          EXPECT_EQ(s[k + 2], 1) << "a seeping node above a dry one at " << i;
        }
      } else {
        EXPECT_LE(c.h.PNEW(i), SF_SATURATED) << "node " << i;
      }
    }
    EXPECT_GE(seeping, 2);
    EXPECT_LE(seeping, static_cast<int>(s.size()) - 4) << "the top of the face stays dry";
    EXPECT_EQ(s.back(), 1);
    // The base of the face seeps: both bottom nodes.
    EXPECT_EQ(s[s.size() - 2], 1);

    // Steady: what enters at the held end leaves through the face.
    double inflow = 0.0;
    for (int k = 1; k <= c.bc.NDIR; ++k) inflow += c.q.QPNEW(k);
    EXPECT_GT(inflow, 0.0);
    EXPECT_NEAR(outflow, c.mb.SEEPAGE.cur, 1e-15);
    EXPECT_NEAR(inflow + outflow, 0.0, 1e-9 * inflow);
    std::vector<int> punt(static_cast<std::size_t>(c.N()) + 1, 0);
    for (std::size_t k = 0; k < s.size(); ++k) punt[static_cast<std::size_t>(r.face[k])] = s[k];
    for (int i = 1; i <= c.N(); ++i) EXPECT_EQ(c.sf.PUNTDIRSF_NODE(i), punt[static_cast<std::size_t>(i)]) << i;
    found.push_back(s);
  }
  // One steady state, whichever side the iteration came from.
  EXPECT_EQ(found[0], found[1]);
}

}  // namespace
}  // namespace quelm
