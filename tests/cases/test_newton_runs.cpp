// Whole runs of the Newton scheme (IOPT = 2) on bundled decks, set to
// Newton at test time (tests/cases/newton_runs/README.md says what each
// check shows and why): Newton against Picard where the two discretisations
// coincide, the balance on a seepage face and on the dry infiltration
// column, and the tetrahedra in their generated order.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/case_run.hpp"

namespace quelm {
namespace {

using namespace test;

// A deck laid out in dir with some lines of its parameter file replaced
// (line number, 1-based, to the new text), then run with args.
int run_edited(const std::string& deck, const TempDir& dir, const std::map<int, std::string>& parm_lines,
               const std::string& args = "") {
  lay_out(deck, dir);
  std::vector<std::string> lines = lines_of(dir.read("parm"));
  for (const auto& [k, text] : parm_lines) lines.at(static_cast<std::size_t>(k - 1)) = text;
  std::string parm;
  for (const std::string& l : lines) parm += l + "\n";
  dir.write("parm", parm);
  return run_program(dir.path(), args);
}

std::string scheme(int iopt) {
  return "1.0 0 " + std::to_string(iopt) + "                  TETAF LUMP IOPT";
}

double range_of(const std::vector<double>& v) {
  return *std::max_element(v.begin(), v.end()) - *std::min_element(v.begin(), v.end());
}
double max_diff(const std::vector<double>& a, const std::vector<double>& b) {
  double d = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) d = std::max(d, std::fabs(a[i] - b[i]));
  return d;
}

// The last value of a summary line of the run listing ("...  :  1.23E+00").
double listing_value(const std::string& listing, const std::string& label) {
  const std::size_t at = listing.rfind(label);
  if (at == std::string::npos) return std::nan("");
  std::vector<double> v;
  const std::size_t end = listing.find('\n', at);
  std::istringstream in(listing.substr(at + label.size(), end - at - label.size()));
  double x = 0.0;
  if (in >> x) return x;
  return std::nan("");
}

// The saturated three-layer column with elastic storage, in a transient of
// 40 fixed steps from hydrostatic heads to the flow set by the ponded top
// and the base head: saturated and compressible, the two schemes solve the
// same equations, so the heads agree to round-off, with every solver.
TEST(NewtonRuns, SaturatedTransientGivesThePicardHeadsWithEverySolver) {
  const std::map<int, std::string> transient = {{9, "0 1.0E-11 1.0E-6 1.0E+9"},
                                                {12, "500.0 1.0 500.0 20000.0"},
                                                {13, "0.0 1.0 0.0 0.5"}};
  auto with = [&](int iopt, int isolv) {
    std::map<int, std::string> e = transient;
    e[7] = scheme(iopt);
    e[11] = std::to_string(isolv) + " 500 1.0E-14";
    return e;
  };
  TempDir p;
  ASSERT_EQ(run_edited("tests/cases/darcy_layered", p, with(1, 0)), 0) << p.read("stderr.txt");
  const std::vector<double> ref = vtk_pressure(last_vtk(p));
  ASSERT_EQ(ref.size(), 16u);
  for (int isolv = -5; isolv <= 3; ++isolv) {
    SCOPED_TRACE("ISOLV " + std::to_string(isolv));
    TempDir n;
    ASSERT_EQ(run_edited("tests/cases/darcy_layered", n, with(2, isolv)), 0) << n.read("stderr.txt");
    const std::vector<double> h = vtk_pressure(last_vtk(n));
    ASSERT_EQ(h.size(), ref.size());
    EXPECT_LT(max_diff(h, ref), 1e-9 * range_of(ref));
    const std::string l = n.read("listing.txt");
    EXPECT_NE(l.find("<<NONSYMMETRIC SOLVER>>"), std::string::npos);
    EXPECT_EQ(l.find("<<SYMMETRIC SOLVER>>"), std::string::npos);
    // The direct solver's integer in the summary, and only with it.
    EXPECT_EQ(l.find(" MINIMUM IBOT VALUE FOR NONSYM SOLVER =          1") != std::string::npos, isolv == 3);
    if (isolv == 3) {
      EXPECT_NE(l.find("  TOTAL NUMBER OF LINEAR ITERATIONS    =        0  (= 0 FOR NONSYM)"), std::string::npos);
    } else {
      EXPECT_EQ(l.find("  TOTAL NUMBER OF LINEAR ITERATIONS    =        0  (= 0 FOR NONSYM)"), std::string::npos);
    }
  }
}

// Steady rain on the hillslope drains through the toe seepage face.  The
// exact Newton iteration reaches the steady state (the default form and
// Picard run out of iterations on it); all the rain leaves through the face
// and the balance closes.
TEST(NewtonRuns, SteadyHillslopeDrainsTheRainThroughItsSeepageFace) {
  TempDir d;
  lay_out("tests/cases/hillslope_seepage", d);
  d.write("atm", "1 1                        HSPATM IATMIN\n0.0\n0.02                       steady rain\n");
  const std::map<int, std::string> e = {{7, scheme(2)},
                                        {9, "0 1.0E-10 1.0E-10 1.0E+9"},
                                        {10, "50 10 20"},
                                        {11, "3 1000 1.0E-14"},
                                        {12, "1.0E+20 1.0 1.0 1.0"}};
  std::vector<std::string> lines = lines_of(d.read("parm"));
  for (const auto& [k, text] : e) lines.at(static_cast<std::size_t>(k - 1)) = text;
  std::string parm;
  for (const std::string& l : lines) parm += l + "\n";
  d.write("parm", parm);
  ASSERT_EQ(run_program(d.path(), "--exact-derivative"), 0) << d.read("stderr.txt");
  const std::string l = d.read("listing.txt");
  // The rain on the plan area 10 x 1 of the slope but the two toe surface
  // nodes (0.25 of it), which belong to the face, held at zero head.
  const double rain = 0.02 * (10.0 - 0.25);
  const double seep = listing_value(l, "CUMULATIVE SEEPAGE FACE FLOW VOLUME            :");
  EXPECT_NEAR(seep, -rain, 1e-6 * rain);
  const double net = listing_value(l, "CUMULATIVE TOTAL NET FLOW VOLUME (VIN + VOUT)  :");
  EXPECT_LT(std::fabs(net), 1e-6 * rain);
}

// The dry infiltration column: the Newton residual stores eta times the
// head change with eta an element mean, where the Picard one stores the
// change of saturation; across the sharp front the two differ, and the
// Newton balance error is large.  It falls as the mesh is refined (the
// three decks halve layer and step together).
TEST(NewtonRuns, DryColumnBalanceErrorFallsUnderRefinement) {
  std::vector<double> rel;
  for (const char* deck : {"tests/cases/celia/coarse", "tests/cases/celia/medium", "tests/cases/celia/fine"}) {
    SCOPED_TRACE(deck);
    TempDir d;
    ASSERT_EQ(run_edited(deck, d, {{7, "1.0 1 2                    TETAF LUMP IOPT"}, {11, "3 1000 1.0E-15"}},
                         "--exact-derivative"),
              0)
        << d.read("stderr.txt");
    const std::string l = d.read("listing.txt");
    const double vtot = listing_value(l, "CUMULATIVE TOTAL NET FLOW VOLUME (VIN + VOUT)  :");
    const double mbe = listing_value(l, "CUMULATIVE (TOTAL) MBE BASED ON CERRAS   :");
    ASSERT_GT(vtot, 3.0);  // about 4 cm infiltrate
    rel.push_back(std::fabs(mbe / vtot));
    std::printf("%s: Newton balance error %.4f of the net inflow %.4f\n", deck, rel.back(), vtot);
  }
  EXPECT_GT(rel[0], 0.1);  // the error is real, and reported
  EXPECT_LT(rel[1], 0.8 * rel[0]);
  EXPECT_LT(rel[2], 0.8 * rel[1]);
}

// Reads the tetrahedra of output/grid3d (after the three sizes).
std::vector<std::array<int, 5>> grid3d_tetrahedra(const std::string& text) {
  std::istringstream in(text);
  int nnod = 0, n = 0, nt = 0;
  in >> nnod >> n >> nt;
  std::vector<std::array<int, 5>> t(static_cast<std::size_t>(nt));
  for (auto& r : t)
    for (int& v : r) in >> v;
  return t;
}

// The CELLS rows of a legacy VTK file (0-based nodes).
std::vector<std::array<int, 4>> vtk_cells(const std::string& text) {
  std::istringstream in(text.substr(text.find("CELLS")));
  std::string word;
  int nt = 0, size = 0;
  in >> word >> nt >> size;
  std::vector<std::array<int, 4>> c(static_cast<std::size_t>(nt));
  for (auto& r : c) {
    int four = 0;
    in >> four >> r[0] >> r[1] >> r[2] >> r[3];
  }
  return c;
}

// Under Newton the tetrahedra keep the node order the extrusion generates;
// under Picard each row is sorted.  Both exports, and the cells of a run's
// VTK files, show it; the full pattern copes with the unsorted rows (no
// pattern message in the listing).
TEST(NewtonRuns, TetrahedraKeepTheirGeneratedOrder) {
  std::vector<std::array<int, 5>> tets[2];
  for (const int iopt : {1, 2}) {
    TempDir d;
    ASSERT_EQ(run_edited("tests/cases/mesh_export", d, {{7, "1.0 0 " + std::to_string(iopt) + " TETAF LUMP IOPT"}}),
              0);
    tets[iopt - 1] = grid3d_tetrahedra(d.read("output/grid3d"));
  }
  // The export is written as the extrusion generates the rows, whatever the
  // scheme.
  EXPECT_EQ(tets[1], tets[0]);
  int unsorted = 0;
  for (const auto& t : tets[1])
    if (!std::is_sorted(t.begin(), t.begin() + 4)) ++unsorted;
  EXPECT_GT(unsorted, 0);

  std::vector<std::array<int, 4>> cells[2];
  for (const int iopt : {1, 2}) {
    TempDir d;
    ASSERT_EQ(run_edited("tests/cases/darcy_layered", d, {{7, scheme(iopt)}, {11, "3 500 1.0E-15"}}), 0)
        << d.read("stderr.txt");
    cells[iopt - 1] = vtk_cells(last_vtk(d));
    EXPECT_EQ(d.read("listing.txt").find("CODICE DI ERRORE"), std::string::npos);
  }
  unsorted = 0;
  for (std::size_t e = 0; e < cells[1].size(); ++e) {
    std::array<int, 4> s = cells[1][e];
    if (!std::is_sorted(s.begin(), s.end())) ++unsorted;
    std::sort(s.begin(), s.end());
    EXPECT_EQ(s, cells[0][e]);
  }
  EXPECT_GT(unsorted, 0);
}

// The values of the first LOOKUP_TABLE block of a legacy VTK file.
std::vector<double> vtk_first_values(const std::string& text) {
  std::istringstream in(text.substr(text.find('\n', text.find("LOOKUP_TABLE")) + 1));
  std::vector<double> v;
  double x = 0.0;
  while (in >> x) v.push_back(x);
  return v;
}

// Transport under Newton assembles its dispersion into a symmetric pattern
// of its own, built from sorted copies of the generated tetrahedra: on the
// horizontal Ogata-Banks strip (saturated, heads held at both ends; upwind
// advection, dispersion on) the nodal concentrations equal the Picard run's.
TEST(NewtonRuns, TransportGivesThePicardConcentrations) {
  std::vector<double> c[2];
  for (const int iopt : {1, 2}) {
    TempDir d;
    lay_out("tests/cases/solute_column/ob_horizontal", d);
    std::vector<std::string> t = lines_of(d.read("tpar"));
    t.at(2) = "0 3 0           IADV (upwind) IREC ISTENC";
    std::string tpar;
    for (const std::string& l : t) tpar += l + "\n";
    d.write("tpar", tpar);
    std::vector<std::string> lines = lines_of(d.read("parm"));
    lines.at(6) = "1.0 1 " + std::to_string(iopt) + "                    TETAF LUMP IOPT";
    std::string parm;
    for (const std::string& l : lines) parm += l + "\n";
    d.write("parm", parm);
    ASSERT_EQ(run_program(d.path()), 0) << d.read("stderr.txt");
    c[iopt - 1] = vtk_first_values(d.read("vtk/cnod103.vtk"));
  }
  ASSERT_EQ(c[0].size(), c[1].size());
  ASSERT_GT(c[0].size(), 100u);
  EXPECT_GT(range_of(c[0]), 0.5);  // a front is in the strip
  EXPECT_LT(max_diff(c[0], c[1]), 1e-9);
}

TEST(NewtonRuns, IsolvOutsideItsRangeStopsAtStartUp) {
  for (const int isolv : {-6, 4, 7}) {
    TempDir d;
    EXPECT_EQ(run_edited("tests/cases/darcy_layered", d, {{7, scheme(2)}, {11, std::to_string(isolv) + " 500 1.0E-15"}}),
              1);
    EXPECT_NE(d.read("stderr.txt").find("ISOLV = " + std::to_string(isolv) +
                                        " selects no solver of the Newton system (IOPT = 2); use a value from -5 to 3"),
              std::string::npos)
        << d.read("stderr.txt");
  }
  // Picard does not read ISOLV.
  TempDir d;
  EXPECT_EQ(run_edited("tests/cases/darcy_layered", d, {{11, "7 500 1.0E-15"}}), 0) << d.read("stderr.txt");
}

TEST(NewtonRuns, UnknownOptionIsRefused) {
  TempDir d;
  lay_out("tests/cases/darcy_layered", d);
  EXPECT_EQ(run_program(d.path(), "--exact-derivatives"), 1);
  EXPECT_NE(d.read("stderr.txt").find("unknown option \"--exact-derivatives\""), std::string::npos);
}

}  // namespace
}  // namespace quelm
