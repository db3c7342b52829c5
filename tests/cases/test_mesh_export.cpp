// The mesh-export run: a three-layer grid deck with IPRT1 = 3 writes the 3-D
// mesh and stops with status 0; the same deck without the export builds the
// matrix pattern and stops before the time loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/case_run.hpp"

namespace quelm {
namespace {

using namespace test;

constexpr const char* deck = "tests/cases/mesh_export";

struct Node {
  double x, y, z;
};
using Tetra = std::array<int, 5>;

// Surface of the deck: five nodes, interfaces at 0, 1, 2 and 4 below it.
const std::array<Node, 5> surface = {{{0, 0, 100}, {10, 0, 101}, {10, 10, 102}, {0, 10, 101}, {5, 5, 101}}};
const std::array<double, 4> depth = {0.0, 1.0, 2.0, 4.0};
constexpr int NNOD = 5, NTRI = 4, NSTR = 3, N = 20, NT = 36;

double volume(const Tetra& t, const std::vector<Node>& xyz) {
  const Node& a = xyz[static_cast<std::size_t>(t[0] - 1)];
  double m[3][3];
  for (int k = 0; k < 3; ++k) {
    const Node& b = xyz[static_cast<std::size_t>(t[k + 1] - 1)];
    m[k][0] = b.x - a.x;
    m[k][1] = b.y - a.y;
    m[k][2] = b.z - a.z;
  }
  return (m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
          m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0])) /
         6.0;
}

// Reads output/grid3d: the sizes, the tetrahedra and the node coordinates.
void read_grid3d(const std::string& text, std::vector<Tetra>& tets, std::vector<Node>& xyz) {
  std::istringstream in(text);
  int nnod = 0, n = 0, nt = 0;
  in >> nnod >> n >> nt;
  ASSERT_EQ(nnod, NNOD);
  ASSERT_EQ(n, N);
  ASSERT_EQ(nt, NT);
  tets.resize(static_cast<std::size_t>(nt));
  for (Tetra& t : tets)
    for (int& v : t) in >> v;
  xyz.resize(static_cast<std::size_t>(n));
  for (Node& p : xyz) in >> p.x >> p.y >> p.z;
  ASSERT_TRUE(in) << "grid3d ends early";
}

class MeshExport : public CaseRun<"tests/cases/mesh_export"> {};

TEST_F(MeshExport, EndsWithStatusZeroAndTheStopMessage) {
  EXPECT_EQ(status_, 0) << dir_->read("stderr.txt");
  const std::string stop = "\n\n IPRT1=3: Program terminating after output of X, Y, Z coordinate values\n";
  const std::string l = dir_->read("listing.txt");
  ASSERT_GE(l.size(), stop.size());
  EXPECT_EQ(l.substr(l.size() - stop.size()), stop);
  EXPECT_NE(dir_->read("stdout.txt").find(stop), std::string::npos);
  // No time step and no matrix pattern after the export.
  EXPECT_EQ(l.find("NTERM"), std::string::npos);
  // The grid input has no DEM cells.
  ASSERT_TRUE(dir_->exists("cell.txt"));
  EXPECT_EQ(dir_->read("cell.txt"), "");
}

TEST_F(MeshExport, ListingEchoesTheInput) {
  const std::string l = dir_->read("listing.txt");
  for (const char* s : {
           "     IPRT1  (FOR OUTPUT OF INPUT DATA)       =      3\n",
           "             2 ZURA3V and DEDE_ZEVUZ w/ DEM) =      0\n",
           "     PONDH_MIN (MIN. PONDING HEAD)           =     1.00000E+10\n",
           "     NNOD   (# OF NODES IN 2-D MESH)         =      5\n",
           "     NTRI   (# OF TRIANGLES IN 2-D MESH)     =      4\n",
           "     NSTR   (NUMERO STRATI)                  =      3\n",
           "     LAYER   3     ZRATIO =   5.00000E-01\n",
           "    1   1.0000E+02    2   1.0100E+02    3   1.0200E+02    4   1.0100E+02\n",
           "     CONSTANT INITIAL PRESSURE HEAD          =    -1.00000E+00\n",
           "    3       1    3.00000E-04  3.00000E-04  3.00000E-05  3.00000E-03  4.20000E-01  2.00000E+00  "
           "7.00000E-02 -1.20000E+00\n",
           "\n     N     (# OF NODES IN 3-D MESH)          =       20\n"
           "     NT    (# OF TETRAHEDRA IN 3-D MESH)     =       36\n",
       })
    EXPECT_NE(l.find(s), std::string::npos) << s;
}

// Prism cut by layer and triangle (sorted nodes p < q < r, top offset u,
// bottom offset w): (u+p, u+q, u+r, w+p), (w+p, w+q, w+r, u+r), (u+q, u+r, w+q, w+p).
TEST_F(MeshExport, Grid3dHoldsTheCutPrismsAndTheNodes) {
  const std::vector<std::string> lines = lines_of(dir_->read("output/grid3d"));
  ASSERT_EQ(lines.size(), 1u + NT + N);
  EXPECT_EQ(lines[0], "        5       20       36");
  // Layer 1, triangle 1 (1, 2, 5).
  EXPECT_EQ(lines[1], "      1      2      5      6      1");
  EXPECT_EQ(lines[2], "      6      7     10      5      1");
  EXPECT_EQ(lines[3], "      2      5      7      6      1");
  // Layer 3, triangle 3, given as (5, 3, 4): sorted to (3, 4, 5) before the cut.
  EXPECT_EQ(lines[31], "     13     14     15     18      1");
  EXPECT_EQ(lines[32], "     18     19     20     15      1");
  EXPECT_EQ(lines[33], "     14     15     19     18      1");
  EXPECT_EQ(lines[1 + NT], "   0.000000E+00   0.000000E+00   1.000000E+02");
  EXPECT_EQ(lines[NT + N], "   5.000000E+00   5.000000E+00   9.700000E+01");

  std::vector<Tetra> tets;
  std::vector<Node> xyz;
  read_grid3d(dir_->read("output/grid3d"), tets, xyz);
  // Node k*NNOD + m lies below surface node m at the interface depth of k.
  for (int k = 0; k <= NSTR; ++k)
    for (int m = 1; m <= NNOD; ++m) {
      const Node& p = xyz[static_cast<std::size_t>(k * NNOD + m - 1)];
      const Node& s = surface[static_cast<std::size_t>(m - 1)];
      EXPECT_EQ(p.x, s.x);
      EXPECT_EQ(p.y, s.y);
      EXPECT_NEAR(p.z, s.z - depth[static_cast<std::size_t>(k)], 1e-9);
    }
}

// The tetrahedra fill each layer exactly once: their volumes add up to the
// surface area (100) times the layer thickness, every one is non-degenerate,
// and every face is shared by two tetrahedra unless it lies on the boundary.
TEST_F(MeshExport, TetrahedraFillTheLayersConformingly) {
  std::vector<Tetra> tets;
  std::vector<Node> xyz;
  read_grid3d(dir_->read("output/grid3d"), tets, xyz);
  for (int l = 1; l <= NSTR; ++l) {
    double sum = 0.0;
    for (int e = 3 * NTRI * (l - 1); e < 3 * NTRI * l; ++e) {
      const double v = std::fabs(volume(tets[static_cast<std::size_t>(e)], xyz));
      EXPECT_GT(v, 1e-6) << "tetrahedron " << e + 1;
      sum += v;
    }
    const double thickness = depth[static_cast<std::size_t>(l)] - depth[static_cast<std::size_t>(l - 1)];
    EXPECT_NEAR(sum, 100.0 * thickness, 1e-9) << "layer " << l;
  }

  std::map<std::array<int, 3>, int> faces;
  for (const Tetra& t : tets) {
    EXPECT_EQ(t[4], 1);
    for (int skip = 0; skip < 4; ++skip) {
      std::array<int, 3> f{};
      int k = 0;
      for (int i = 0; i < 4; ++i)
        if (i != skip) f[static_cast<std::size_t>(k++)] = t[static_cast<std::size_t>(i)];
      std::sort(f.begin(), f.end());
      ++faces[f];
    }
  }
  auto on_boundary = [&](const std::array<int, 3>& f) {
    std::set<int> level, xs, ys;
    for (int v : f) {
      level.insert((v - 1) / NNOD);
      const Node& p = xyz[static_cast<std::size_t>(v - 1)];
      xs.insert(static_cast<int>(p.x));
      ys.insert(static_cast<int>(p.y));
    }
    const bool top_or_base = level.size() == 1 && (*level.begin() == 0 || *level.begin() == NSTR);
    const bool side = (xs.size() == 1 && (*xs.begin() == 0 || *xs.begin() == 10)) ||
                      (ys.size() == 1 && (*ys.begin() == 0 || *ys.begin() == 10));
    return top_or_base || side;
  };
  int once = 0;
  for (const auto& [f, count] : faces) {
    EXPECT_LE(count, 2);
    if (count == 1) {
      ++once;
      EXPECT_TRUE(on_boundary(f)) << f[0] << " " << f[1] << " " << f[2];
    }
  }
  // 4 top, 4 base and 4 sides x 3 layers x 2 triangles.
  EXPECT_EQ(once, 4 + 4 + 24);
}

TEST_F(MeshExport, Grid2dAndCoordinateFiles) {
  const std::vector<std::string> g2 = lines_of(dir_->read("output/grid2d.exp"));
  ASSERT_EQ(g2.size(), 1u + NNOD + NTRI);
  EXPECT_EQ(g2[0], "      4      5 1 0");
  EXPECT_EQ(g2[1], "N       1   0.000000E+00   0.000000E+00");
  EXPECT_EQ(g2[5], "N       5   5.000000E+00   5.000000E+00");
  EXPECT_EQ(g2[6], "E       1      1      2      5      1.");
  EXPECT_EQ(g2[8], "E       3      3      4      5      1.");
  EXPECT_EQ(g2[9], "E       4      1      4      5      1.");

  const std::vector<std::string> c = lines_of(dir_->read("coords.txt"));
  ASSERT_EQ(c.size(), 1u + N);
  EXPECT_EQ(c[0], "      5     20  NNOD   N");
  EXPECT_EQ(c[1], "      1   0.000000E+00   0.000000E+00   1.000000E+02");
  EXPECT_EQ(c[20], "     20   5.000000E+00   5.000000E+00   9.700000E+01");
  // The same coordinates as grid3d, node by node.
  const std::vector<std::string> g3 = lines_of(dir_->read("output/grid3d"));
  for (int i = 1; i <= N; ++i) EXPECT_EQ(c[static_cast<std::size_t>(i)].substr(7), g3[static_cast<std::size_t>(NT + i)]);
}

// Without the export the start-up goes on to the matrix pattern and echoes
// its size.  The deck has no boundary-condition input (every such file is
// empty), so the run then stops with status 1 under either scheme at the
// first block of the Dirichlet file.
// The pattern holds every node once (the diagonal) and every mesh edge once
// (upper triangle, Picard) or twice (full rows, Newton).
TEST_F(MeshExport, WithoutTheExportTheStartUpStopsBeforeTheTimeLoop) {
  std::vector<Tetra> tets;
  std::vector<Node> xyz;
  read_grid3d(dir_->read("output/grid3d"), tets, xyz);
  std::set<std::pair<int, int>> edges;
  for (const Tetra& t : tets)
    for (int i = 0; i < 4; ++i)
      for (int j = i + 1; j < 4; ++j)
        edges.insert({std::min(t[static_cast<std::size_t>(i)], t[static_cast<std::size_t>(j)]),
                      std::max(t[static_cast<std::size_t>(i)], t[static_cast<std::size_t>(j)])});
  const int nedges = static_cast<int>(edges.size());

  for (const int iopt : {1, 2}) {
    SCOPED_TRACE(iopt);
    TempDir run;
    lay_out(deck, run);
    std::string parm = run.read("parm");
    parm.replace(parm.find("3 0 0 "), 6, "0 0 0 ");
    parm.replace(parm.find("1.0 0 1 "), 8, "1.0 0 " + std::to_string(iopt) + " ");
    run.write("parm", parm);
    EXPECT_EQ(run_program(run.path()), 1);
    const std::string why = "Dirichlet file";  // both schemes go on to the initial state
    EXPECT_NE(run.read("stderr.txt").find(why), std::string::npos) << run.read("stderr.txt");

    const int nterm = iopt == 1 ? N + nedges : N + 2 * nedges;
    std::string v = std::to_string(nterm);
    v.insert(0, 8 - v.size(), ' ');
    const std::string l = run.read("listing.txt");
    EXPECT_NE(l.find("\n     NTERM (# OF NONZERO TERMS IN SYS. MAT.) = " + v + "\n"), std::string::npos) << l;
    EXPECT_NE(l.find(why), std::string::npos);
    EXPECT_EQ(l.find("IPRT1=3"), std::string::npos);
    // Both export files are created on every run, written only for the export.
    EXPECT_EQ(run.read("output/grid3d"), "");
    EXPECT_EQ(run.read("output/grid2d.exp"), "");
  }
}

}  // namespace
}  // namespace quelm
