// VTK snapshots of the flow fields: the exact layout, the sections each
// VTKFLAG adds, full precision of the values, file names, replacement of an
// old file, a time too large for its field, and a missing "vtk" folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "common/fatal.hpp"
#include "results/vtk.hpp"
#include "support/workdir.hpp"

namespace quelm {
namespace {

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// The values of a line written without a format: a leading blank, then
// numbers separated by blanks.
std::vector<double> values_of(const std::string& line) {
  EXPECT_EQ(line.substr(0, 1), " ") << line;
  std::vector<double> v;
  const char* s = line.c_str();
  for (char* end = nullptr;; s = end) {
    const double x = std::strtod(s, &end);
    if (end == s) break;
    v.push_back(x);
  }
  return v;
}

// One prism cut into three tetrahedra, with fields whose values need all
// seventeen digits.
struct Prism : ::testing::Test {
  test::TempDir dir;
  Channels io{dir.path()};
  IArray2 TETRA{5, 3};
  RArray1 X{6}, Y{6}, Z{6}, PNEW{6}, SW{6}, KS{3}, UU{3}, VV{3}, WW{3};
  void SetUp() override {
    dir.write("vtk/.keep", "");
    const int tet[3][4] = {{1, 2, 3, 4}, {4, 5, 6, 3}, {2, 3, 5, 4}};
    for (int e = 1; e <= 3; ++e) {
      for (int k = 1; k <= 4; ++k) TETRA(k, e) = tet[e - 1][k - 1];
      TETRA(5, e) = 1;
    }
    const double xy[3][2] = {{0.0, 0.0}, {1.0, 0.0}, {0.0, 1.0}};
    for (int i = 1; i <= 6; ++i) {
      X(i) = 1000.0 * xy[(i - 1) % 3][0] + 0.125;
      Y(i) = 1000.0 * xy[(i - 1) % 3][1];
      Z(i) = i <= 3 ? 0.0 : -2.5;
    }
    const double p[6] = {-0.5, 1.0 / 3.0, 2.5e-7, -12.75, 3.0, 1.0e20};
    for (int i = 1; i <= 6; ++i) {
      PNEW(i) = p[i - 1];
      SW(i) = 0.1 * i + 1.0 / 7.0;
    }
    for (int e = 1; e <= 3; ++e) {
      KS(e) = 1.0e-5 / e;
      UU(e) = 0.1 * e;
      VV(e) = -2.0e-9 / 3.0 * e;
      WW(e) = -1.0e-6 * e;
    }
  }
  std::vector<std::string> write(int F, int vtkflag, double time = 12.5) {
    vtkris3d(io, 3, 6, F, TETRA, PNEW, SW, UU, VV, WW, X, Y, Z, KS, time, vtkflag);
    return lines_of(dir.read(vtk_path("", F)));
  }
};

TEST_F(Prism, LayoutOfTheFullSnapshot) {
  const std::vector<std::string> l = write(100, 4);
  ASSERT_EQ(l.size(), 51u);
  const std::vector<std::string> head = {
      "# vtk DataFile Version 2.0",
      "3D Unstructured Grid of Linear Triangles",
      "ASCII",
      "DATASET UNSTRUCTURED_GRID",
      "FIELD FieldData  2",
      "TIME 1 1 double",
      "          12.50000",
      "TimeValue 1 1 double",
      "          12.50000",
      "POINTS        6 float",
      "      1.25000000E-01  0.00000000E+00  0.00000000E+00",
      "      1.00012500E+03  0.00000000E+00  0.00000000E+00",
      "      1.25000000E-01  1.00000000E+03  0.00000000E+00",
      "      1.25000000E-01  0.00000000E+00 -2.50000000E+00",
      "      1.00012500E+03  0.00000000E+00 -2.50000000E+00",
      "      1.25000000E-01  1.00000000E+03 -2.50000000E+00",
      "CELLS        3       15",
      "4          0          1          2          3",
      "4          3          4          5          2",
      "4          1          2          4          3",
      "CELL_TYPES       3",
      " 10",
      " 10",
      " 10",
      "POINT_DATA        6",
      "SCALARS pressure float",
      "LOOKUP_TABLE default",
  };
  for (std::size_t k = 0; k < head.size(); ++k) EXPECT_EQ(l[k], head[k]) << "line " << k + 1;
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(values_of(l[26 + i]), std::vector<double>{PNEW(i)}) << "node " << i;
  EXPECT_EQ(l[33], "SCALARS saturation float");
  EXPECT_EQ(l[34], "LOOKUP_TABLE default");
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(values_of(l[34 + i]), std::vector<double>{SW(i)}) << "node " << i;
  EXPECT_EQ(l[41], "CELL_DATA        3");
  EXPECT_EQ(l[42], "SCALARS permeability float");
  EXPECT_EQ(l[43], "LOOKUP_TABLE default");
  for (int e = 1; e <= 3; ++e) EXPECT_EQ(values_of(l[43 + e]), std::vector<double>{KS(e)}) << "element " << e;
  EXPECT_EQ(l[47], "VECTORS velocity float");
  for (int e = 1; e <= 3; ++e)
    EXPECT_EQ(values_of(l[47 + e]), (std::vector<double>{UU(e), VV(e), WW(e)})) << "element " << e;
}

// Each VTKFLAG level adds its section after the ones before; arrays of the
// sections not written are not even read (empty here).
TEST_F(Prism, SectionsByVtkFlag) {
  struct Case {
    int flag;
    std::size_t lines;
    std::vector<std::string> sections;
  };
  const Case cases[] = {
      {1, 33, {"POINT_DATA        6"}},
      {2, 41, {"POINT_DATA        6", "SCALARS saturation float"}},
      {3, 47, {"POINT_DATA        6", "SCALARS saturation float", "CELL_DATA        3"}},
      {4, 51, {"POINT_DATA        6", "SCALARS saturation float", "CELL_DATA        3", "VECTORS velocity float"}},
      {7, 51, {"POINT_DATA        6", "SCALARS saturation float", "CELL_DATA        3", "VECTORS velocity float"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("VTKFLAG " + std::to_string(c.flag));
    RArray1 none;
    const RArray1& sw = c.flag >= 2 ? SW : none;
    const RArray1& ks = c.flag >= 3 ? KS : none;
    const RArray1& uu = c.flag >= 4 ? UU : none;
    vtkris3d(io, 3, 6, 100 + c.flag, TETRA, PNEW, sw, uu, uu.size() ? VV : none, uu.size() ? WW : none, X, Y, Z, ks,
             0.0, c.flag);
    const std::vector<std::string> l = lines_of(dir.read(vtk_path("", 100 + c.flag)));
    EXPECT_EQ(l.size(), c.lines);
    std::vector<std::string> found;
    for (const std::string& s : l)
      if (s == "POINT_DATA        6" || s == "SCALARS saturation float" || s == "CELL_DATA        3" ||
          s == "VECTORS velocity float")
        found.push_back(s);
    EXPECT_EQ(found, c.sections);
  }
}

// The initial state is vtk/100.vtk, output time k vtk/(100+k).vtk; a later
// snapshot replaces an old file of its name whole.
TEST_F(Prism, FileNamesAndReplacement) {
  EXPECT_EQ(vtk_path("", 100), "vtk/100.vtk");
  EXPECT_EQ(vtk_path("", 101), "vtk/101.vtk");
  EXPECT_EQ(vtk_path("cele", 201), "vtk/cele201.vtk");
  EXPECT_EQ(vtk_path("cnod", 100), "vtk/cnod100.vtk");
  EXPECT_EQ(vtk_path("", 1000), "vtk/1000.vtk");
  EXPECT_EQ(write(101, 4).size(), 51u);
  const std::vector<std::string> l = write(101, 1, 3600.0);
  EXPECT_EQ(l.size(), 33u);
  EXPECT_EQ(l[6], "        3600.00000");
  EXPECT_EQ(l[8], "        3600.00000");
  EXPECT_EQ(l.back(), " 1.0E+20");
}

// A time beyond the fixed-point field (a steady-state step ends at
// DELTAT >= 1.0E+15) is written in exponent form rather than as asterisks,
// which no reader would take.
TEST_F(Prism, TimeTooLargeForItsField) {
  const std::vector<std::string> l = write(100, 1, 999999986991104.0 * 4);
  ASSERT_GT(l.size(), 7u);
  EXPECT_EQ(l[5], "TIME 1 1 double");
  EXPECT_EQ(l[7], "TimeValue 1 1 double");
  for (const std::size_t k : {6u, 8u}) {
    EXPECT_EQ(l[k].find('*'), std::string::npos) << l[k];
    EXPECT_EQ(l[k].size(), 18u);
    EXPECT_NEAR(std::strtod(l[k].c_str(), nullptr), 999999986991104.0 * 4, 1.0e5);
  }
  EXPECT_EQ(l[9], "POINTS        6 float");
}

TEST_F(Prism, MissingVtkFolderStopsTheRun) {
  test::TempDir bare;
  Channels io2{bare.path()};
  try {
    vtkris3d(io2, 3, 6, 100, TETRA, PNEW, SW, UU, VV, WW, X, Y, Z, KS, 0.0, 1);
    FAIL() << "no stop";
  } catch (const RunStop& s) {
    EXPECT_EQ(s.status(), RUN_FATAL);
    EXPECT_NE(s.reason().find("vtk/100.vtk"), std::string::npos) << s.reason();
  }
}

}  // namespace
}  // namespace quelm
