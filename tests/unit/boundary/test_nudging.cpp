// Nudging: the weight shapes, the observation windows in time, the nudging
// file with its checks and echoes, the location of the points and the
// nodal source of the Picard system.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "boundary/nudging.hpp"
#include "mesh/geometry.hpp"
#include "common/fatal.hpp"
#include "unit/flow/test_picard_fixture.hpp"

namespace quelm {
namespace {

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(NudgingWeights, BothShapesAtTheirDistances) {
  const double R = 2.0;
  struct Row {
    double dist;   // distance node-point, in units of R
    double compact_xy, compact_z, exp_xy, exp_z;
  };
  // Compact: (R^2 - d^2)/(R^2 + d^2) and 1 - |a|/R inside R, 0 beyond;
  // exponential: exp(-d^2/R^2) and exp(-(a/R)^2).
  const std::vector<Row> rows = {
      {0.0, 1.0, 1.0, 1.0, 1.0},
      {0.5, 0.75 / 1.25, 0.5, std::exp(-0.25), std::exp(-0.25)},
      {1.0, 0.0, 0.0, std::exp(-1.0), std::exp(-1.0)},
      {1.5, 0.0, 0.0, std::exp(-2.25), std::exp(-2.25)},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE("distance " + std::to_string(r.dist) + " R");
    const double d = r.dist * R;
    EXPECT_NEAR(nudwxy(0, d * d, R), r.compact_xy, 1e-15);
    EXPECT_NEAR(nudwxy(1, d * d, R), r.exp_xy, 1e-15);
    // Above and below the point alike: never above 1, never negative.
    for (double a : {d, -d}) {
      EXPECT_NEAR(nudwz(0, a, R), r.compact_z, 1e-15) << "a = " << a;
      EXPECT_NEAR(nudwz(1, a, R), r.exp_z, 1e-15) << "a = " << a;
    }
  }
}

TEST(NudgingWeights, TimeWeightsAndWindows) {
  // Compact, tau = 2, t_obs = 10: 1 on (9, 11), ramps to 0 at 8 and 12.
  const double tau = 2.0, t = 10.0;
  const std::vector<std::pair<double, double>> compact = {{7.5, 0.0}, {8.0, 0.0}, {8.5, 0.5}, {9.0, 1.0},
                                                          {10.0, 1.0}, {11.0, 1.0}, {11.5, 0.5}, {12.0, 0.0},
                                                          {12.5, 0.0}};
  for (auto [time, w] : compact) EXPECT_NEAR(nudwt(0, time - t, tau), w, 1e-15) << "TIME " << time;
  EXPECT_EQ(nud_window_start(0, t, tau), 8.0);
  EXPECT_EQ(nud_window_end(0, t, tau), 12.0);
  // Exponential: nothing before the observation, exp(-a/tau) after it,
  // 1/1000 at the close of the window.
  EXPECT_EQ(nudwt(1, -0.1, tau), 0.0);
  EXPECT_EQ(nudwt(1, 0.0, tau), 1.0);
  EXPECT_NEAR(nudwt(1, tau, tau), std::exp(-1.0), 1e-15);
  EXPECT_EQ(nud_window_start(1, t, tau), 10.0);
  EXPECT_NEAR(nud_window_end(1, t, tau), 10.0 + std::log(1000.0) * tau, 1e-12);
  EXPECT_NEAR(nudwt(1, nud_window_end(1, t, tau) - t, tau), 1e-3, 1e-15);
}

TEST(NudgingWeights, MostWindowsOpenAtOnce) {
  struct Case {
    int mode;
    std::vector<double> times;
    double tau;
    int expected;
  };
  const std::vector<Case> cases = {
      {0, {10.0}, 2.0, 1},
      {0, {10.0, 20.0, 30.0}, 2.0, 1},
      {0, {10.0, 14.0}, 2.0, 2},          // the windows touch at 12: both open there
      {0, {10.0, 11.0, 12.0, 20.0}, 2.0, 3},
      {1, {10.0, 20.0}, 2.0, 2},          // exponential windows last ln(1000) tau = 13.8
      {1, {10.0, 30.0}, 2.0, 1},
      {0, {}, 2.0, 0},
  };
  for (const Case& c : cases) {
    RArray1 t(static_cast<int>(c.times.size()));
    for (int j = 1; j <= t.size(); ++j) t(j) = c.times[static_cast<std::size_t>(j - 1)];
    EXPECT_EQ(nud_overlap(c.mode, t.size(), t, c.tau), c.expected) << "mode " << c.mode << ", " << t.size() << " times";
  }
}

// A 3 x 3 surface grid of unit spacing, two layers down to z = -2, with
// the nudging file given and the run listing in a file.
struct NudDeck {
  test::Layering L;
  std::unique_ptr<test::FlowCase> fc;
  Nudging nud;
  explicit NudDeck(const std::string& file, int nx = 3) {
    L.nx = L.ny = nx;
    L.depth = 2.0;
    L.zratio = {0.5, 0.5};
    fc = std::make_unique<test::FlowCase>(L);
    fc->dir.write("nud.txt", file);
    fc->io.open_input(ch::nudging, "nud.txt");
  }
  void one(const Capacities& c = Capacities{}) { nudone(fc->io, fc->m, fc->g, nud, c); }
  std::string listing() { return fc->read("listing.txt"); }
  // Status of the stop of f; -1 when it did not stop.
  template <class F>
  int stop_status(F f) {
    try {
      f();
    } catch (const RunStop& s) {
      return s.status();
    }
    return -1;
  }
};

// Point 1 inside, head observations; times 10, 20 and 21; compact windows of
// half period 2.
const char* const THREE_TIMES =
    "1 1 0\n3 0.5\n10.0 20.0 21.0\n0.4 0.3 -0.6 1.0\n1.5 0.5 2.0\n-0.1\n-0.2\n-0.3\n";

TEST(NudgingInput, RecordsAreReadEchoedAndThePointsTabulated) {
  NudDeck d(THREE_TIMES);
  d.one();
  EXPECT_EQ(d.nud.NUDN, 1);
  EXPECT_EQ(d.nud.NUDT, 3);
  EXPECT_EQ(d.nud.NUDG, 0.5);
  EXPECT_EQ(d.nud.NUDRXY, 1.5);
  EXPECT_EQ(d.nud.NUDRZ, 0.5);
  EXPECT_EQ(d.nud.NUDTAU, 2.0);
  EXPECT_EQ(d.nud.NUDC, 2);  // 20 and 21 overlap
  EXPECT_EQ(d.nud.NUDACT, 0);
  EXPECT_EQ(d.nud.NUDLAST, 0);
  const std::string t = d.listing();
  EXPECT_TRUE(has(t, "     NUDN   (# OF NUDGING OBSERVATION POINTS)=      1\n")) << t;
  EXPECT_TRUE(has(t, "     NUDT   (# OF NUDGING OBSERVATION TIMES) =      3\n"));
  EXPECT_TRUE(has(t, "     NUDG   (NUDGING FACTOR \"G\")             =     5.00000E-01\n"));
  EXPECT_TRUE(has(t, "     OBSERVATION TIMES\n    1.0000E+01    2.0000E+01    2.1000E+01\n"));
  EXPECT_TRUE(has(t, "     NUDRXY (HORIZONTAL RADIUS OF INFLUENCE) =     1.50000E+00\n"));
  EXPECT_TRUE(has(t, "     NUDRZ  (VERTICAL RADIUS OF INFLUENCE)   =     5.00000E-01\n"));
  EXPECT_TRUE(has(t, "     NUDTAU (HALF PERIOD OF TIME INFL WINDOW)=     2.00000E+00\n"));
  EXPECT_TRUE(has(t, " OBS.POINT   X-COORD   Y-COORD   Z-COORD  NUDTET  XCnudtet  YCnudtet  ZCnudtet\n"));
  // The point's row: its tetrahedron contains it, and the centroid printed
  // is that tetrahedron's.
  const int e = d.nud.NUDTET(1);
  ASSERT_GE(e, 1);
  const auto& m = d.fc->m;
  EXPECT_TRUE(has(t, "         1  4.00E-01  3.00E-01 -6.00E-01"));
  double sum = 0.0;
  for (int j = 1; j <= 4; ++j) {
    EXPECT_GE(d.nud.NUDPHI(j, 1), 0.0);
    sum += d.nud.NUDPHI(j, 1);
  }
  EXPECT_NEAR(sum, 1.0, 1e-14);
  // The basis reproduces the coordinates of the point.
  double x = 0.0, z = 0.0;
  for (int j = 1; j <= 4; ++j) {
    x += d.nud.NUDPHI(j, 1) * m.X(m.TETRA(j, e));
    z += d.nud.NUDPHI(j, 1) * m.Z(m.TETRA(j, e));
  }
  EXPECT_NEAR(x, 0.4, 1e-14);
  EXPECT_NEAR(z, -0.6, 1e-14);
}

TEST(NudgingInput, NoPointsReadsOneRecord) {
  NudDeck d("0 1 1\nthis line is never read\n");
  d.one();
  EXPECT_EQ(d.nud.NUDN, 0);
  EXPECT_EQ(d.nud.NUDT, 0);
  EXPECT_EQ(d.nud.NUDG, 0.0);
  EXPECT_EQ(d.nud.NUDNOD.size(), d.fc->m.N);
  // nudnxt and nudpic do nothing.
  nudnxt(d.fc->io, 100.0, d.nud);
  EXPECT_EQ(d.nud.NUDLAST, 0);
  RArray1 rhs(d.fc->m.N, 1.0);
  nudpic(d.fc->m, d.fc->g, 100.0, rhs, rhs, rhs, d.nud, rhs);
  for (int i = 1; i <= rhs.size(); ++i) EXPECT_EQ(rhs(i), 1.0);
}

TEST(NudgingInput, FaultsStopWithTheirMessages) {
  struct Case {
    std::string name, file;
    Capacities caps;
    std::string message;
  };
  Capacities one_point, one_time, one_window;
  one_point.MAXNUDN = 1;
  one_time.MAXNUDT = 2;
  one_window.MAXNUDC = 1;
  const std::vector<Case> cases = {
      {"NUDN above its capacity", "2 1 0\n", one_point, " NUDN=      2  MAXNUDN=      1\n"},
      {"NUDT above its capacity", "1 1 0\n3 0.5\n", one_time, " NUDT=      3  MAXNUDT=      2\n"},
      {"more windows open at once than MAXNUDC", THREE_TIMES, one_window, " NUDC=      2  MAXNUDC=      1\n"},
      {"a point outside the mesh", "1 1 0\n1 0.5\n10.0\n0.5 0.5 0.25 1.0\n1 1 1\n", Capacities{},
       "\n ERROR IN SUBROUTINE NUDLOCATE: OBSERVATION POINT     1\n"
       " WITH COORDINATES  (  5.0000E-01  5.0000E-01  2.5000E-01 )  COULD NOT BE\n"
       " LOCATED WITHIN THE DOMAIN\n"},
      {"observation times that do not ascend", "1 1 0\n3 0.5\n10.0 20.0 20.0\n", Capacities{}, ""},
      {"a negative NUDN", "-1 1 0\n", Capacities{}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NudDeck d(c.file);
    EXPECT_EQ(d.stop_status([&] { d.one(c.caps); }), RUN_FATAL);
    if (!c.message.empty()) {
      EXPECT_TRUE(has(d.listing(), c.message)) << d.listing();
    }
  }
  // The times' fault names the time.
  NudDeck d("1 1 0\n3 0.5\n10.0 20.0 15.0\n");
  try {
    d.one();
    FAIL() << "non-ascending times accepted";
  } catch (const RunStop& s) {
    EXPECT_TRUE(has(s.reason(), "observation time 3")) << s.reason();
    EXPECT_TRUE(has(s.reason(), "must ascend")) << s.reason();
  }
}

TEST(NudgingLocation, BoundaryPointsAreFoundInTheFirstTetrahedron) {
  // On the land surface, on an inner face, at a corner and on the base:
  // every one is located, in the lowest-numbered tetrahedron holding it.
  NudDeck d("4 1 0\n1 1.0\n10.0\n1.0 1.0 0.0 1\n0.5 0.5 -1.0 1\n0.0 0.0 -2.0 1\n1.3 1.6 0.0 1\n1 1 1\n");
  d.one();
  const auto& m = d.fc->m;
  const auto& g = d.fc->g;
  for (int k = 1; k <= 4; ++k) {
    SCOPED_TRACE("point " + std::to_string(k));
    const int found = d.nud.NUDTET(k);
    int first = 0;
    for (int e = 1; e <= m.NT && first == 0; ++e) {
      bool in = true;
      Basis b;
      basis6(m.TETRA, e, m.X, m.Y, m.Z, b);
      for (int j = 1; j <= 4; ++j) {
        const double phi = (b.AI[j - 1] + g.BI(j, e) * d.nud.XOBS(k) + g.CI(j, e) * d.nud.YOBS(k) +
                            g.DI(j, e) * d.nud.ZOBS(k)) * g.IVOL(e) * g.VOLUR(e);
        in = in && phi >= -1e-9;
      }
      if (in) first = e;
    }
    EXPECT_EQ(found, first);
  }
}

TEST(NudgingLocation, ANegativelyOrientedTetrahedronHoldsItsPoint) {
  // The unit tetrahedron stored as (1, 3, 2, 4): signed volume -1/6.
  test::TempDir dir;
  Channels io(dir.path());
  io.open_output(ch::listing, "listing.txt");
  Mesh m;
  m.N = 4;
  m.NT = 1;
  m.X.resize(4);
  m.Y.resize(4);
  m.Z.resize(4);
  m.X(2) = 1.0;
  m.Y(3) = 1.0;
  m.Z(4) = 1.0;
  m.TETRA.resize(5, 1);
  const int order[4] = {1, 3, 2, 4};
  for (int j = 1; j <= 4; ++j) m.TETRA(j, 1) = order[j - 1];
  m.TETRA(5, 1) = 1;
  Geometry g;
  volbas(io, m, g);
  ASSERT_EQ(g.IVOL(1), -1);
  Nudging nud;
  nud.NUDN = 1;
  nud.XOBS.resize(1, 0.2);
  nud.YOBS.resize(1, 0.1);
  nud.ZOBS.resize(1, 0.3);
  nud.NUDTET.resize(1);
  nud.NUDPHI.resize(4, 1);
  nudlocate(io, m, g, nud);
  EXPECT_EQ(nud.NUDTET(1), 1);
  EXPECT_NEAR(nud.NUDPHI(1, 1), 1.0 - 0.2 - 0.1 - 0.3, 1e-15);  // node 1
  EXPECT_NEAR(nud.NUDPHI(2, 1), 0.1, 1e-15);                    // node 3 (y)
  EXPECT_NEAR(nud.NUDPHI(3, 1), 0.2, 1e-15);                    // node 2 (x)
}

TEST(NudgingWindows, SetsAreReadWhenTheirWindowsOpenAndRetiredWhenTheyClose) {
  // Times 10, 20, 21 with compact windows [8, 12], [18, 22], [19, 23].
  NudDeck d(THREE_TIMES);
  d.one();
  struct Step {
    double TIME;
    int NUDLAST, NUDACT;
    std::vector<double> observed;  // first point, oldest set first
  };
  const std::vector<Step> steps = {
      {7.9, 0, 0, {}},         {8.0, 1, 1, {-0.1}},       {12.0, 1, 1, {-0.1}}, {12.1, 1, 0, {}},
      {18.5, 2, 1, {-0.2}},    {19.0, 3, 2, {-0.2, -0.3}}, {22.5, 3, 1, {-0.3}}, {23.5, 3, 0, {}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE("TIME " + std::to_string(s.TIME));
    nudnxt(d.fc->io, s.TIME, d.nud);
    EXPECT_EQ(d.nud.NUDLAST, s.NUDLAST);
    ASSERT_EQ(d.nud.NUDACT, static_cast<int>(s.observed.size()));
    for (int a = 1; a <= d.nud.NUDACT; ++a) EXPECT_EQ(d.nud.NUDOBS(a, 1), s.observed[static_cast<std::size_t>(a - 1)]);
  }
}

TEST(NudgingWindows, AStepOverAWholeWindowDropsItsSetAndOpensTheNext) {
  // From 7 straight to 21.5: the set of 10 closed at 12 unseen, the sets of
  // 20 and 21 both open; every record is read in its turn.
  NudDeck d(THREE_TIMES);
  d.one();
  nudnxt(d.fc->io, 7.0, d.nud);
  nudnxt(d.fc->io, 21.5, d.nud);
  EXPECT_EQ(d.nud.NUDLAST, 3);
  ASSERT_EQ(d.nud.NUDACT, 2);
  EXPECT_EQ(d.nud.NUDOBS(1, 1), -0.2);
  EXPECT_EQ(d.nud.NUDOBS(2, 1), -0.3);
}

TEST(NudgingWindows, ExponentialSetsOpenAtTheirTimeAndCloseAfterLn1000Tau) {
  NudDeck d("1 1 1\n1 0.5\n10.0\n0.4 0.3 -0.6 1.0\n1.5 0.5 2.0\n-0.1\n");
  d.one();
  const double close = 10.0 + std::log(1000.0) * 2.0;
  nudnxt(d.fc->io, 9.99, d.nud);
  EXPECT_EQ(d.nud.NUDACT, 0);
  nudnxt(d.fc->io, 10.0, d.nud);
  EXPECT_EQ(d.nud.NUDACT, 1);
  nudnxt(d.fc->io, close - 1e-9, d.nud);
  EXPECT_EQ(d.nud.NUDACT, 1);
  nudnxt(d.fc->io, close + 1e-9, d.nud);
  EXPECT_EQ(d.nud.NUDACT, 0);
}

// The source of one assembly on a 5 x 5 grid of two layers: heads
// hydrostatic (psi = -1 - z), one head observation in the middle.
struct SourceDeck : NudDeck {
  explicit SourceDeck(const std::string& file) : NudDeck(file, 5) {
    one();
    auto& fc_ = *fc;
    fc_.set_heads([&](int i) { return -1.0 - fc_.m.Z(i); });
    rhs.resize(fc_.m.N, 0.0);
    nudnxt(fc_.io, 10.0, nud);
  }
  RArray1 rhs;
  void assemble(double TIME = 10.0) {
    auto& f = *fc;
    rhs.fill(0.0);
    nudpic(f.m, f.g, TIME, f.h.PTNEW, f.sc.SW, f.mat.PNODI, nud, rhs);
  }
  // The source of step 3 of the definition, element by element and point
  // by point, with W = space times time weight.
  std::vector<double> literal(double TIME) {
    auto& f = *fc;
    std::vector<double> out(static_cast<std::size_t>(f.m.N), 0.0);
    nudcpt(f.m, f.h.PTNEW, f.sc.SW, f.mat.PNODI, nud);
    for (int s = 1; s <= nud.NUDACT; ++s) {
      const int j = nud.NUDLAST - nud.NUDACT + s;
      for (int e = 1; e <= f.m.NT; ++e) {
        double s1 = 0.0, s2 = 0.0;
        for (int jn = 1; jn <= 4; ++jn) {
          const int n = f.m.TETRA(jn, e);
          for (int k = 1; k <= nud.NUDN; ++k) {
            const double dx = f.m.X(n) - nud.XOBS(k), dy = f.m.Y(n) - nud.YOBS(k);
            const double W = nudwxy(nud.NUDWMODE, dx * dx + dy * dy, nud.NUDRXY) *
                             nudwz(nud.NUDWMODE, f.m.Z(n) - nud.ZOBS(k), nud.NUDRZ) *
                             nudwt(nud.NUDWMODE, TIME - nud.NUDTIM(j), nud.NUDTAU);
            const double dk = nud.NUDEPS(k) * nud.NUDG * (nud.NUDOBS(s, k) - nud.NUDSMC(k));
            s1 += W;
            s2 += W * W * dk;
          }
        }
        const double v = s1 != 0.0 ? s2 / s1 : 0.0;
        for (int jn = 1; jn <= 4; ++jn) out[static_cast<std::size_t>(f.m.TETRA(jn, e) - 1)] += v * f.g.VOLU(e) / 4;
      }
    }
    return out;
  }
};

TEST(NudgingSource, CompactSourceStaysWithinTheElementsItReaches) {
  // Point (2, 2, -1), observed head 0.5 above the simulated 0; radii 1 and
  // 0.5, a second point far off with an equal observation.
  SourceDeck d("2 1 0\n1 0.2\n10.0\n2.0 2.0 -1.0 1.0\n0.0 0.0 -2.0 1.0\n1.0 0.5 2.0\n0.5 1.0\n");
  d.assemble();
  const auto& m = d.fc->m;
  // Nodes that share no element with a node strictly within reach of point 1.
  std::vector<bool> touched(static_cast<std::size_t>(m.N + 1), false);
  for (int e = 1; e <= m.NT; ++e) {
    bool reach = false;
    for (int j = 1; j <= 4; ++j) {
      const int n = m.TETRA(j, e);
      const double dx = m.X(n) - 2.0, dy = m.Y(n) - 2.0, dz = m.Z(n) + 1.0;
      reach = reach || (dx * dx + dy * dy < 1.0 && std::fabs(dz) < 0.5);
    }
    if (reach)
      for (int j = 1; j <= 4; ++j) touched[static_cast<std::size_t>(m.TETRA(j, e))] = true;
  }
  int inside = 0, outside = 0;
  for (int i = 1; i <= m.N; ++i) {
    if (touched[static_cast<std::size_t>(i)]) {
      EXPECT_GT(d.rhs(i), 0.0) << "node " << i;  // water added towards the higher observed head
      ++inside;
    } else {
      EXPECT_EQ(d.rhs(i), 0.0) << "node " << i;
      ++outside;
    }
    EXPECT_EQ(d.rhs(i), d.nud.NUDNOD(i));
  }
  EXPECT_GT(inside, 0);
  EXPECT_GT(outside, inside);
  const std::vector<double> ref = d.literal(10.0);
  for (int i = 1; i <= m.N; ++i) EXPECT_NEAR(d.rhs(i), ref[static_cast<std::size_t>(i - 1)], 1e-15) << "node " << i;
  // Half way down the ramp of the window the source is halved.
  d.assemble(11.5);
  const std::vector<double> half = d.literal(11.5);
  for (int i = 1; i <= m.N; ++i) {
    EXPECT_NEAR(d.rhs(i), half[static_cast<std::size_t>(i - 1)], 1e-15);
    EXPECT_NEAR(d.rhs(i), 0.5 * ref[static_cast<std::size_t>(i - 1)], 1e-15);
  }
}

TEST(NudgingSource, ExponentialSourceAndMoistureObservationFollowTheDefinition) {
  // Moisture observations, exponential weights, two points and two sets.
  SourceDeck d("2 0 1\n2 0.3\n9.0 10.0\n2.0 2.0 -1.0 1.0\n1.0 3.0 -0.5 0.5\n1.0 0.5 2.0\n0.3 0.2\n0.35 0.1\n");
  auto& f = *d.fc;
  // Unsaturated heads: the characteristics give SW below 1.
  f.set_heads([&](int i) { return -1.0 - 0.5 * f.m.Z(i); });
  picuns(f.m.N, f.m.NT, 0, f.m.NTRI, f.m.TP, f.m.TETRA, f.h.PNEW, f.h.PTIMEP, f.h.PTNEW, f.h.PTOLD, f.mat.SNODI,
         f.mat.PNODI, f.soil, f.VG, f.sc, f.mat.PEL);
  ASSERT_EQ(d.nud.NUDACT, 2);
  d.assemble(10.5);
  const std::vector<double> ref = d.literal(10.5);
  double total = 0.0;
  for (int i = 1; i <= f.m.N; ++i) {
    EXPECT_NEAR(d.rhs(i), ref[static_cast<std::size_t>(i - 1)], 1e-14 * (1.0 + std::fabs(ref[static_cast<std::size_t>(i - 1)])));
    total += d.rhs(i);
  }
  EXPECT_NE(total, 0.0);
  // The simulated values are moisture contents SW*porosity at the points.
  for (int k = 1; k <= 2; ++k) {
    EXPECT_GT(d.nud.NUDSMC(k), f.soil.VGRMCCELL(1, 1));
    EXPECT_LT(d.nud.NUDSMC(k), 0.4);
  }
}

TEST(NudgingSource, NothingWhenObservedEqualsSimulatedOrNoWindowIsOpen) {
  SourceDeck d("1 1 0\n1 0.2\n10.0\n2.0 2.0 -1.0 1.0\n1.0 0.5 2.0\n0.0\n");
  // psi at the point is -1 - (-1) = 0, the observed value.
  d.assemble();
  for (int i = 1; i <= d.fc->m.N; ++i) EXPECT_NEAR(d.rhs(i), 0.0, 1e-16);
  // After the window: a stale source is cleared, not kept.
  d.nud.NUDOBS(1, 1) = 1.0;
  d.assemble();
  double s = 0.0;
  for (int i = 1; i <= d.fc->m.N; ++i) s += d.nud.NUDNOD(i);
  EXPECT_GT(s, 0.0);
  nudnxt(d.fc->io, 12.5, d.nud);
  ASSERT_EQ(d.nud.NUDACT, 0);
  d.assemble(12.5);
  for (int i = 1; i <= d.fc->m.N; ++i) {
    EXPECT_EQ(d.nud.NUDNOD(i), 0.0);
    EXPECT_EQ(d.rhs(i), 0.0);
  }
}

}  // namespace
}  // namespace quelm
