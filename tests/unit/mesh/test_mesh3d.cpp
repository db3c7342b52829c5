// The 3-D mesh: prism cut, node numbering, buried elevations, conformity,
// the node-coordinate input and the mesh export stop.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <numeric>
#include <string>
#include <vector>

#include "fixtures.hpp"
#include "mesh/geometry.hpp"
#include "mesh/mesh3d.hpp"

namespace quelm {
namespace {

using test::ListingDir;

// Each row is one column of TETRA: four nodes, then the zone. The local node order is kept, so
// comparing rows checks the numbering inside a tetrahedron as well as which nodes it joins.
std::vector<std::array<int, 5>> tetra_rows(const Mesh& m) {
  std::vector<std::array<int, 5>> rows;
  for (int e = 1; e <= m.NT; ++e) rows.push_back({m.TETRA(1, e), m.TETRA(2, e), m.TETRA(3, e), m.TETRA(4, e), m.TETRA(5, e)});
  return rows;
}

RunParams params(int iprt1, int iopt) {
  RunParams p;
  p.IPRT1 = iprt1;
  p.IOPT = iopt;
  return p;
}

TEST(Mesh3d, OneTrianglePrismIsCutTheSameWhateverTheTriangleOrder) {
  // Nodes 1 to 3 are the surface and 4 to 6 lie beneath them. Both lists describe the same three
  // tetrahedra; for IOPT = 1 the nodes of each are in ascending order, for IOPT = 2 they stay as
  // the cut gives them.
  const std::vector<std::array<int, 5>> newton = {{1, 2, 3, 4, 7}, {4, 5, 6, 3, 7}, {2, 3, 5, 4, 7}};
  const std::vector<std::array<int, 5>> picard = {{1, 2, 3, 4, 7}, {3, 4, 5, 6, 7}, {2, 3, 4, 5, 7}};
  // The first three orders run round the triangle one way, the last three the other way, so both
  // orientations are covered.
  const std::array<std::array<int, 3>, 6> orders = {
      {{1, 2, 3}, {3, 1, 2}, {2, 3, 1}, {2, 1, 3}, {3, 2, 1}, {1, 3, 2}}};
  for (const auto& order : orders) {
    for (int iopt : {1, 2}) {
      SCOPED_TRACE("triangle (" + std::to_string(order[0]) + "," + std::to_string(order[1]) + "," +
                   std::to_string(order[2]) + "), IOPT = " + std::to_string(iopt));
      ListingDir d;
      Mesh m = test::one_triangle({1.0}, order);
      m.TRIANG(4, 1) = 7;  // the zone travels with every tetrahedron
      m.NZONE = 7;
      Geometry g;
      grdsys(d.io, params(0, iopt), m, g);
      EXPECT_EQ(m.N, 6);
      EXPECT_EQ(m.NT, 3);
      EXPECT_EQ(tetra_rows(m), iopt == 1 ? picard : newton);
      // The sort is done in place: the mesh itself holds the triangle in ascending node order
      // afterwards.
      EXPECT_EQ(m.TRIANG(1, 1), 1);
      EXPECT_EQ(m.TRIANG(2, 1), 2);
      EXPECT_EQ(m.TRIANG(3, 1), 3);
    }
  }
}

TEST(Mesh3d, NodesAndTetrahedraAreNumberedLayerByLayer) {
  ListingDir d;
  Mesh m = test::square_grid({0.5, 0.5});
  Geometry g;
  grdsys(d.io, params(0, 2), m, g);
  ASSERT_EQ(m.N, 27);
  ASSERT_EQ(m.NT, 48);
  for (int k = 0; k <= 2; ++k)
    for (int i = 1; i <= 9; ++i) {
      EXPECT_EQ(m.X(k * 9 + i), m.X(i));
      EXPECT_EQ(m.Y(k * 9 + i), m.Y(i));
      EXPECT_DOUBLE_EQ(m.Z(k * 9 + i), -0.5 * k);
    }
  // tetrahedra of layer l touch interfaces l-1 and l only
  for (int e = 1; e <= m.NT; ++e) {
    // A layer holds 3 x NTRI = 24 tetrahedra, so number 24 gives layer 1 and number 25 gives layer
    // 2.
    const int layer = (e - 1) / (3 * m.NTRI) + 1;
    for (int i = 1; i <= 4; ++i) {
      // Integer division by the 9 nodes of an interface: node 9 is on interface 0, the surface,
      // and node 10 on interface 1.
      const int interface = (m.TETRA(i, e) - 1) / m.NNOD;
      EXPECT_TRUE(interface == layer - 1 || interface == layer) << "tetrahedron " << e;
    }
  }
}

// A conforming mesh shares every interior face between exactly two
// tetrahedra; the faces seen once are then the boundary of the box, whose
// area is known.  A vertical face split differently by its two prisms leaves
// four unmatched half faces inside and adds their area.
struct FaceCount {
  // More than 2 would mean that tetrahedra overlap or are repeated.
  int max_count = 0;
  double single_area = 0.0;
};
FaceCount count_faces(const Mesh& m) {
  std::map<std::array<int, 3>, int> faces;
  for (int e = 1; e <= m.NT; ++e)
    for (int skip = 1; skip <= 4; ++skip) {
      // Leaving out one node at a time gives the four faces of the tetrahedron.
      std::array<int, 3> f{};
      int k = 0;
      for (int i = 1; i <= 4; ++i)
        if (i != skip) f[static_cast<std::size_t>(k++)] = m.TETRA(i, e);
      // Two neighbours list a shared face in different node orders; sorting gives both the same
      // key.
      std::sort(f.begin(), f.end());
      ++faces[f];
    }
  FaceCount c;
  for (const auto& [f, n] : faces) {
    c.max_count = std::max(c.max_count, n);
    if (n != 1) continue;
    const double ax = m.X(f[1]) - m.X(f[0]), ay = m.Y(f[1]) - m.Y(f[0]), az = m.Z(f[1]) - m.Z(f[0]);
    const double bx = m.X(f[2]) - m.X(f[0]), by = m.Y(f[2]) - m.Y(f[0]), bz = m.Z(f[2]) - m.Z(f[0]);
    // The cross product of two edges has twice the area of the triangle as its length, whatever
    // way the face is tilted.
    const double cx = ay * bz - az * by, cy = az * bx - ax * bz, cz = ax * by - ay * bx;
    c.single_area += 0.5 * std::sqrt(cx * cx + cy * cy + cz * cz);
  }
  return c;
}

TEST(Mesh3d, PrismsSharingAVerticalFaceSplitItIdentically) {
  ListingDir d;
  Mesh m = test::square_grid({0.25, 0.75}, 0, 1.0);
  Geometry g;
  grdsys(d.io, params(0, 2), m, g);
  const FaceCount c = count_faces(m);
  EXPECT_EQ(c.max_count, 2);
  // box 2 x 2 x 1: top and bottom 4 each, four sides 2 each
  EXPECT_NEAR(c.single_area, 16.0, 1e-12);
  // Matching faces alone do not prove that the box is filled, so the volume is checked too: 2 x 2
  // x 1 = 4.
  EXPECT_NEAR(std::accumulate(g.VOLU.vec().begin(), g.VOLU.vec().end(), 0.0), 4.0, 1e-12);

  // The same surface cut without sorting the triangle nodes first does not
  // conform, which is what the sort is for (and what the count detects).
  Mesh unsorted = test::square_grid({0.25, 0.75}, 0, 1.0);
  // Calling gen3d directly skips the sort that grdsys does first.
  gen3d(d.io, params(0, 2), unsorted);
  // One mismatched face of height 0.25 over an edge of length 1 adds four halves of 0.125, or 0.5,
  // so the margin of 0.1 is far above rounding and below the smallest real mismatch.
  EXPECT_GT(count_faces(unsorted).single_area, 16.0 + 0.1);
}

TEST(Mesh3d, NodalVolumesAndAreasAddUpToTheMesh) {
  ListingDir d;
  Mesh m = test::square_grid({0.2, 0.3, 0.5}, 1, 2.0);
  for (int i = 1; i <= m.NNOD; ++i) m.Z(i) = 3.0 + 0.5 * m.X(i) + 0.2 * m.Y(i) * m.Y(i) - 0.3 * m.X(i) * m.Y(i);
  double zmin = 1e300;
  // With IVERT = 1 the base is flat and lies BASE = 2 below the lowest surface node, so the column
  // heights need this minimum first.
  for (int i = 1; i <= m.NNOD; ++i) zmin = std::min(zmin, m.Z(i));
  // Top and base are linear over every triangle: each column is a prism
  // of volume area x mean height.
  double expected = 0.0;
  for (int t = 1; t <= m.NTRI; ++t) {
    double h = 0.0;
    for (int i = 1; i <= 3; ++i) h += (m.Z(m.TRIANG(i, t)) - (zmin - 2.0)) / 3.0;
    // areas is signed by the node order, which would let clockwise triangles subtract from the
    // total.
    expected += std::fabs(areas(m.TRIANG, t, m.X, m.Y)) * h;
  }
  Geometry g;
  grdsys(d.io, params(0, 1), m, g);
  const double volu = std::accumulate(g.VOLU.vec().begin(), g.VOLU.vec().end(), 0.0);
  const double volnod = std::accumulate(g.VOLNOD.vec().begin(), g.VOLNOD.vec().end(), 0.0);
  const double arenod = std::accumulate(g.ARENOD.vec().begin(), g.ARENOD.vec().end(), 0.0);
  EXPECT_NEAR(volu, expected, 1e-12 * expected);
  EXPECT_NEAR(volnod, expected, 1e-12 * expected);
  // Nodal areas are measured in plan, from x and y, so they add up to the 2 x 2 square and not to
  // the larger sloping surface.
  EXPECT_NEAR(arenod, 4.0, 1e-13);
  EXPECT_EQ(g.VOLNOD.size(), m.N);
  EXPECT_EQ(g.ARENOD.size(), m.NNOD);
}

TEST(Mesh3d, BuriedElevationsFollowEachIvertRule) {
  // surface Z = 10, 12, 14; two layers 0.25, 0.75; BASE 4; DEPTH 2, 3, 4
  struct Case {
    int ivert;
    std::array<double, 6> z;  // nodes 4..9
  };
  // The lowest surface node is at 10. Rule 0 follows the surface: 12 - 0.25 x 4 = 11. Rule 1
  // divides each column down to a flat base at 10 - 4 = 6: 12 - 0.25 x 6 = 10.5. Rule 2 makes
  // every buried interface flat, at 9 and 6. Rule 3 uses DEPTH as the column thickness: 12 - 0.25
  // x 3 = 11.25. Rule 4 places the upper interface as rule 0 does and the base as rule 1 does.
  const Case cases[] = {
      {0, {9.0, 11.0, 13.0, 6.0, 8.0, 10.0}},
      {1, {9.0, 10.5, 12.0, 6.0, 6.0, 6.0}},
      {2, {9.0, 9.0, 9.0, 6.0, 6.0, 6.0}},
      {3, {9.5, 11.25, 13.0, 8.0, 9.0, 10.0}},
      {4, {9.0, 11.0, 13.0, 6.0, 6.0, 6.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("IVERT = " + std::to_string(c.ivert));
    ListingDir d;
    Mesh m = test::surface_mesh({{0.0, 0.0, 10.0}, {3.0, 0.0, 12.0}, {0.0, 2.0, 14.0}}, {{1, 2, 3, 1}}, {0.25, 0.75},
                                c.ivert, 4.0);
    // Set for every case but used by the expected values of IVERT = 3 alone. The depths differ
    // from BASE, so a rule that took the wrong one would show.
    m.DEPTH(1) = 2.0;
    m.DEPTH(2) = 3.0;
    m.DEPTH(3) = 4.0;
    gen3d(d.io, params(0, 2), m);
    for (int i = 4; i <= 9; ++i) {
      EXPECT_DOUBLE_EQ(m.Z(i), c.z[static_cast<std::size_t>(i - 4)]) << "node " << i;
      // Maps a buried node to the surface node above it: 5 goes to 2 and 9 goes to 3.
      EXPECT_EQ(m.X(i), m.X((i - 1) % 3 + 1));
      EXPECT_EQ(m.Y(i), m.Y((i - 1) % 3 + 1));
    }
    for (int e = 1; e <= m.NT; ++e) {
      double zc = 0.0;
      for (int i = 1; i <= 4; ++i) zc += m.Z(m.TETRA(i, e));
      EXPECT_DOUBLE_EQ(m.ZC(e), zc / 4.0);
    }
  }
}

TEST(Mesh3d, IvertOutsideItsRulesStops) {
  for (int ivert : {-1, 5}) {
    ListingDir d;
    Mesh m = test::one_triangle();
    // Set on the mesh directly, so the stop must come from grdsys and not from the check made when
    // the grid file is read.
    m.IVERT = ivert;
    Geometry g;
    EXPECT_THROW(grdsys(d.io, params(0, 1), m, g), RunStop);
    EXPECT_NE(d.listing().find(" INPUT ERROR : IVERT MUST BE 0, 1, 2, 3 OR 4"), std::string::npos);
  }
}

TEST(Mesh3d, CoordinatesFromTheNodeCoordinateFileReplaceTheGeneratedOnes) {
  ListingDir d;
  // the generated prism has thickness 1; the file doubles it and shifts x
  d.dir.write("coords.txt",
              "10.0 0.0 0.0\n11.0, 0.0, 0.0\n10.0 1.0 0.0 trailing words\n"
              "10.0 0.0 -2.0\n11.0 0.0 -2.0\n10.0 1.0 -2.0\n");
  d.io.open_input(ch::node_coordinates, "coords.txt");
  Mesh m = test::one_triangle();
  Geometry g;
  // IPRT1 = -1 selects the coordinate file, which has to be open on its channel by now. It has one
  // record for each of the N = 6 nodes, buried ones included; commas and trailing words are
  // accepted.
  grdsys(d.io, params(-1, 1), m, g);
  EXPECT_EQ(m.X(5), 11.0);
  EXPECT_EQ(m.Z(6), -2.0);
  for (int e = 1; e <= m.NT; ++e) {
    double xc = 0.0, zc = 0.0;
    for (int i = 1; i <= 4; ++i) {
      xc += m.X(m.TETRA(i, e));
      zc += m.Z(m.TETRA(i, e));
    }
    // The centroids must follow the coordinates that were read, not those generated before them.
    EXPECT_DOUBLE_EQ(m.XC(e), xc / 4.0);
    EXPECT_DOUBLE_EQ(m.ZC(e), zc / 4.0);
  }
  // Base area 0.5 times the new thickness 2; the generated prism would give 0.5.
  EXPECT_NEAR(std::accumulate(g.VOLU.vec().begin(), g.VOLU.vec().end(), 0.0), 1.0, 1e-14);
}

TEST(Mesh3d, ExportFilesAreCreatedEmptyOnAnOrdinaryRun) {
  ListingDir d;
  d.dir.write("output/grid3d", "old contents\n");
  Mesh m = test::one_triangle();
  Geometry g;
  grdsys(d.io, params(1, 1), m, g);
  EXPECT_EQ(d.dir.read("output/grid3d"), "");
  EXPECT_EQ(d.dir.read("output/grid2d.exp"), "");
}

TEST(Mesh3d, Iprt1ThreeWritesTheMeshAndEndsTheRunNormally) {
  ListingDir d;
  d.io.open_output(ch::coordinates, "coordinates.txt");
  Mesh m = test::one_triangle();
  // Together with the next line this turns the triangle into (3, 2, 1).
  m.TRIANG(1, 1) = 3;  // exported as sorted
  m.TRIANG(3, 1) = 1;
  Geometry g;
  testing::internal::CaptureStdout();
  // Starts at a value no normal end gives, so a run that does not stop fails the check for 0.
  int status = -1;
  try {
    grdsys(d.io, params(3, 1), m, g);
  } catch (const RunStop& s) {
    status = s.status();
  }
  // Closing the files makes sure that everything written has reached the disk before they are read
  // back.
  d.io.close_all();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(status, 0);
  const std::string stop = "\n\n IPRT1=3: Program terminating after output of X, Y, Z coordinate values\n";
  EXPECT_EQ(out, stop);
  EXPECT_EQ(d.dir.read("listing.txt"), stop);

  const std::string xyz =
      "   0.000000E+00   0.000000E+00   0.000000E+00\n"
      "   1.000000E+00   0.000000E+00   0.000000E+00\n"
      "   0.000000E+00   1.000000E+00   0.000000E+00\n"
      "   0.000000E+00   0.000000E+00  -1.000000E+00\n"
      "   1.000000E+00   0.000000E+00  -1.000000E+00\n"
      "   0.000000E+00   1.000000E+00  -1.000000E+00\n";
  // The tetrahedra appear in the order of the cut, as in the IOPT = 2 list of the first test,
  // although this run has IOPT = 1: the export comes before the nodes are put in ascending order.
  EXPECT_EQ(d.dir.read("output/grid3d"),
            "        3        6        3\n"
            "      1      2      3      4      1\n"
            "      4      5      6      3      1\n"
            "      2      3      5      4      1\n" +
                xyz);
  EXPECT_EQ(d.dir.read("output/grid2d.exp"),
            "      1      3 1 0\n"
            "N       1   0.000000E+00   0.000000E+00\n"
            "N       2   1.000000E+00   0.000000E+00\n"
            "N       3   0.000000E+00   1.000000E+00\n"
            "E       1      1      2      3      1.\n");
  std::string coords = "      3      6  NNOD   N\n";
  // Each row of xyz is three fields of 15 characters and a line break, 46 in all, so the row of
  // node 3 starts at 92.
  for (int i = 1; i <= 6; ++i) coords += "      " + std::to_string(i) + xyz.substr(static_cast<std::size_t>(i - 1) * 46, 46);
  EXPECT_EQ(d.dir.read("coordinates.txt"), coords);
  // the run stops before the geometry of the tetrahedra
  EXPECT_EQ(g.VOLU.size(), 0);
}

}  // namespace
}  // namespace quelm
