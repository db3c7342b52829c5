// A steady 3-D slab fed at one end by a held water table and drained by a
// seepage face at the other, solved by both schemes: the steady residuals
// coincide, so Newton must give Picard's heads, face states and outflow.
#include <gtest/gtest.h>

#include <algorithm>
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

// Nodes per row along x. With two rows in y, a layer's nodes 1 and NX+1 lie at the drained end, NX
// and 2*NX at the held end.
constexpr int NX = 5;

// The constructor runs the whole steady step, so a Slab is already solved when a test gets it and
// only its results are left to read.
struct Slab {
  FlowCase c;
  std::vector<int> face;

  Slab(int iopt, int isolv, bool exact) : c(layering(), 0, iopt) {
    const int NNOD = c.m.NNOD;
    // Layers go from the top down because sfvone stops when elevations rise along a face; the two
    // equal nodes of a layer are allowed.
    for (int k = 0; k <= c.m.NSTR; ++k)
      for (int s : {1, NX + 1}) face.push_back(k * NNOD + s);
    std::string file = "0.0\n1\n" + std::to_string(face.size()) + "\n";
    for (int i : face) file += std::to_string(i) + " ";
    c.dir.write("seep.txt", file + "\n");
    c.io.open_input(ch::seepage, "seep.txt");
    c.io.open_output(ch::seepage_log, "seeplog.txt");
    c.p.ITUNS = 50;
    c.p.ISFCVG = 1;
    c.p.TOLUNS = 1e-11;
    c.p.TOLCG = 1e-14;
    c.p.ISOLV = isolv;
    c.p.exact_derivative = exact;
    // Only the Newton runs use this system, and it must have its size before the step below.
    if (iopt != 1) size_newton_system(c.io, c.pat, c.N(), isolv, c.sys);
    for (int k = 0; k <= c.m.NSTR; ++k)
      for (int s : {NX, 2 * NX}) c.add_dirichlet(k * NNOD + s, 0.875 - c.m.Z(k * NNOD + s));
    // A water table at -0.5 lies below the slab's base, so each head is negative and the face
    // starts dry: the iteration has to find the exit point itself.
    c.set_heads([&](int i) { return -0.5 - c.m.Z(i); });
    sfvone(c.io, 0, c.m, c.sf);
    // Takes the face states from the heads, so it has to follow both set_heads and sfvone, which
    // defines the faces.
    sfinit(c.io, 0, c.h.PTIMEP, c.h.PNEW, c.sf);
    c.start_step();
    c.sf.TIME = 1.0;
    c.step(test::STEADY_DT);
  }
  static Layering layering() {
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
  std::vector<int> states() const {
    std::vector<int> v;
    for (int k = 1; k <= c.sf.NSFNUM(1); ++k) v.push_back(c.sf.SFFLAG(k, 1));
    return v;
  }
};

TEST(SeepageFaceNewton, SteadySlabGivesThePicardHeadsFaceAndOutflow) {
  Slab p(1, 0, false);
  ASSERT_EQ(p.c.st.converged, 1);
  // The range of the Picard heads scales the head tolerance below.
  double lo = 1e30, hi = -1e30;
  for (int i = 1; i <= p.c.N(); ++i) {
    lo = std::min(lo, p.c.h.PNEW(i));
    hi = std::max(hi, p.c.h.PNEW(i));
  }
  struct Variant {
    int isolv;
    bool exact;
  };
  for (const Variant v : {Variant{3, true}, Variant{0, true}, Variant{3, false}}) {
    SCOPED_TRACE("ISOLV " + std::to_string(v.isolv) + (v.exact ? ", exact derivative" : ", default form"));
    Slab n(2, v.isolv, v.exact);
    ASSERT_EQ(n.c.st.converged, 1);
    EXPECT_EQ(n.c.st.seepage_nochange, 1);
    EXPECT_EQ(n.states(), p.states());
    for (int i = 1; i <= n.c.N(); ++i)
      EXPECT_NEAR(n.c.h.PNEW(i), p.c.h.PNEW(i), 1e-9 * (hi - lo)) << "node " << i;
    EXPECT_NEAR(n.c.mb.SEEPAGE.cur, p.c.mb.SEEPAGE.cur, 1e-8 * std::fabs(p.c.mb.SEEPAGE.cur));
    // A nonzero outflow keeps the relative tolerance above from shrinking to zero and rules out
    // agreement between two dry faces.
    EXPECT_LT(p.c.mb.SEEPAGE.cur, 0.0);
  }
}

}  // namespace
}  // namespace quelm
