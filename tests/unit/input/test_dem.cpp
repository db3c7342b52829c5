// The DEM surface: triangulation of raster blocks, nodal means, cell
// numbering with and without lakes, cell elevations, and the whole DEM
// input as datin reads it (rasters, parameter file, DEM log, refusals).
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/fatal.hpp"
#include "common/iounit.hpp"
#include "input/dem.hpp"
#include "support/workdir.hpp"

using namespace quelm;
using quelm::test::TempDir;

namespace {

using Rows = std::vector<std::vector<double>>;

RArray2 real_raster(const Rows& rows) {
  RArray2 a(static_cast<int>(rows.size()), static_cast<int>(rows[0].size()));
  for (int i = 1; i <= a.size1(); ++i)
    for (int j = 1; j <= a.size2(); ++j) a(i, j) = rows[i - 1][j - 1];
  return a;
}

IArray2 int_raster(const Rows& rows) {
  IArray2 a(static_cast<int>(rows.size()), static_cast<int>(rows[0].size()));
  for (int i = 1; i <= a.size1(); ++i)
    for (int j = 1; j <= a.size2(); ++j) a(i, j) = static_cast<int>(rows[i - 1][j - 1]);
  return a;
}

// A zone raster of 1 wherever the raster has a value.
IArray2 zones_of(const Rows& rows) {
  Rows z = rows;
  for (auto& r : z)
    for (double& v : r) v = v != 0 ? 1 : 0;
  return int_raster(z);
}

struct Tri {
  int NNOD = 0, NTRI = 0, NBLOCK = 0;
  IArray2 NODI, TRIANG, CELL;
  IArray1 TP2D;
  RArray1 X, Y, nodal, ELTRIA;
};

constexpr double kWest = 1000.0, kSouth = 5000.0, kDX = 10.0, kDY = 20.0;

Tri triangulate(Channels& io, const Rows& rows, int dostep, double factor = 1.0, const IArray2* zone = nullptr) {
  Tri t;
  const RArray2 r = real_raster(rows);
  const IArray2 z = zone ? *zone : zones_of(rows);
  triangoli(io, r.size1(), r.size2(), kDX, kDY, kWest, kSouth, r, z, factor, t.NNOD, t.NTRI, dostep, t.NBLOCK, t.NODI,
            t.TRIANG, t.TP2D, t.X, t.Y, t.nodal, t.ELTRIA, t.CELL);
  return t;
}

std::vector<int> tri(const Tri& t, int k) { return {t.TRIANG(1, k), t.TRIANG(2, k), t.TRIANG(3, k), t.TRIANG(4, k)}; }

double signed_area(const Tri& t, int k) {
  const int a = t.TRIANG(1, k), b = t.TRIANG(2, k), c = t.TRIANG(3, k);
  return 0.5 * ((t.X(b) - t.X(a)) * (t.Y(c) - t.Y(a)) - (t.X(c) - t.X(a)) * (t.Y(b) - t.Y(a)));
}

std::string stop_reason(auto&& f) {
  try {
    f();
  } catch (const RunStop& s) {
    EXPECT_EQ(s.status(), RUN_FATAL);
    return s.reason().empty() ? std::string("(message written)") : s.reason();
  }
  ADD_FAILURE() << "expected a fatal stop";
  return {};
}

// Whitespace tokens of a free-format line, numbers compared by value.
void expect_list_line(const std::string& line, const std::vector<std::string>& want) {
  std::istringstream is(line);
  std::vector<std::string> got;
  for (std::string w; is >> w;) got.push_back(w);
  ASSERT_EQ(got.size(), want.size()) << "line: " << line;
  for (std::size_t k = 0; k < want.size(); ++k) {
    char* end = nullptr;
    const double w = std::strtod(want[k].c_str(), &end);
    if (*end == '\0' && !want[k].empty())
      EXPECT_DOUBLE_EQ(std::stod(got[k]), w) << "token " << k << " of: " << line;
    else
      EXPECT_EQ(got[k], want[k]) << "line: " << line;
    EXPECT_EQ(line.rfind(' ', 0), 0u) << "a free-format line starts with a blank: " << line;
  }
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream is(text);
  for (std::string l; std::getline(is, l);) out.push_back(l);
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------
// Triangulation

TEST(Triangoli, SmallCasesNumberNodesAndTriangles) {
  TempDir dir;
  Channels io(dir.path());
  {
    SCOPED_TRACE("1 x 1, one cell");
    const Tri t = triangulate(io, {{7.0}}, 1);
    ASSERT_EQ(t.NNOD, 4);
    ASSERT_EQ(t.NTRI, 2);
    EXPECT_EQ(t.NBLOCK, 1);
    // TL = 1, TR = 2, BL = 3, BR = 4.
    EXPECT_EQ(t.NODI(1, 1), 1);
    EXPECT_EQ(t.NODI(1, 2), 2);
    EXPECT_EQ(t.NODI(2, 1), 3);
    EXPECT_EQ(t.NODI(2, 2), 4);
    EXPECT_EQ(tri(t, 1), (std::vector<int>{1, 3, 4, 1}));
    EXPECT_EQ(tri(t, 2), (std::vector<int>{1, 4, 2, 1}));
    EXPECT_EQ(std::vector<int>({t.CELL(1, 1), t.CELL(2, 1), t.CELL(3, 1), t.CELL(4, 1), t.CELL(5, 1)}),
              (std::vector<int>{1, 3, 4, 2, 1}));
    const double x[] = {kWest, kWest + kDX, kWest, kWest + kDX};
    const double y[] = {kSouth + kDY, kSouth + kDY, kSouth, kSouth};
    for (int n = 1; n <= 4; ++n) {
      EXPECT_DOUBLE_EQ(t.X(n), x[n - 1]) << n;
      EXPECT_DOUBLE_EQ(t.Y(n), y[n - 1]) << n;
      EXPECT_DOUBLE_EQ(t.nodal(n), 7.0) << n;
    }
  }
  {
    SCOPED_TRACE("2 x 2, only the top-left cell");
    const Tri t = triangulate(io, {{5.0, 0.0}, {0.0, 0.0}}, 1);
    EXPECT_EQ(t.NNOD, 4);
    EXPECT_EQ(t.NTRI, 2);
    EXPECT_EQ(t.NODI(1, 1), 1);
    EXPECT_EQ(t.NODI(1, 2), 2);
    EXPECT_EQ(t.NODI(2, 1), 3);
    EXPECT_EQ(t.NODI(2, 2), 4);
    for (int p : {1, 2, 3})
      for (int q : {1, 2, 3})
        if (p == 3 || q == 3) {
          EXPECT_EQ(t.NODI(p, q), 0) << p << "," << q;
        }
    // The cell lies in the north-west corner of a two-row raster.
    EXPECT_DOUBLE_EQ(t.Y(1), kSouth + 2 * kDY);
    EXPECT_DOUBLE_EQ(t.Y(3), kSouth + kDY);
  }
  {
    SCOPED_TRACE("DOSTEP = 2 on 3 x 3: only the top-left block fits");
    const Tri t = triangulate(io, {{1, 2, 3}, {0, 6, 9}, {9, 9, 9}}, 2, 0.5);
    EXPECT_EQ(t.NBLOCK, 1);
    EXPECT_EQ(t.NNOD, 4);
    EXPECT_EQ(t.NODI(1, 1), 1);
    EXPECT_EQ(t.NODI(1, 3), 2);
    EXPECT_EQ(t.NODI(3, 1), 3);
    EXPECT_EQ(t.NODI(3, 3), 4);
    EXPECT_EQ(t.NODI(2, 2), 0);
    EXPECT_DOUBLE_EQ(t.X(2), kWest + 2 * kDX);
    EXPECT_DOUBLE_EQ(t.Y(3), kSouth + kDY);
    // FACTOR times the mean of the block's nonzero values (1, 2, 6).
    EXPECT_DOUBLE_EQ(t.ELTRIA(1), 0.5 * 9.0 / 3.0);
    EXPECT_DOUBLE_EQ(t.ELTRIA(2), t.ELTRIA(1));
  }
}

TEST(Triangoli, ZoneOfFirstNonzeroCellAndCellRecordZone) {
  TempDir dir;
  Channels io(dir.path());
  // One 2 x 2 block whose top-left cell is outside: the triangles take the
  // zone of the first cell with a value (row 1, column 2); the cell record
  // keeps the zone of the top-left cell.
  const IArray2 zone = int_raster({{0, 3}, {2, 2}});
  const Tri t = triangulate(io, {{0, 4}, {4, 4}}, 2, 1.0, &zone);
  ASSERT_EQ(t.NTRI, 2);
  EXPECT_EQ(t.TRIANG(4, 1), 3);
  EXPECT_EQ(t.TRIANG(4, 2), 3);
  EXPECT_EQ(t.CELL(5, 1), 0);
}

TEST(Triangoli, IrregularCatchmentIsAConformingCounterClockwiseCover) {
  TempDir dir;
  Channels io(dir.path());
  const Rows rows = {{0, 1, 1, 0, 0}, {1, 1, 0, 1, 0}, {0, 1, 1, 1, 1}, {0, 0, 1, 0, 1}};
  for (int dostep : {1, 2}) {
    SCOPED_TRACE("DOSTEP = " + std::to_string(dostep));
    const Tri t = triangulate(io, rows, dostep);
    double area = 0;
    std::map<std::pair<int, int>, int> edges;  // directed edge -> count
    for (int k = 1; k <= t.NTRI; ++k) {
      const double a = signed_area(t, k);
      EXPECT_NEAR(a, 0.5 * dostep * dostep * kDX * kDY, 1e-9) << "triangle " << k;
      area += a;
      for (int e = 0; e < 3; ++e) ++edges[{t.TRIANG(1 + e, k), t.TRIANG(1 + (e + 1) % 3, k)}];
    }
    EXPECT_NEAR(area, t.NBLOCK * dostep * dostep * kDX * kDY, 1e-9);
    // Conforming: no directed edge twice (that would be an overlap or a flip).
    for (const auto& [e, n] : edges) EXPECT_EQ(n, 1) << e.first << "->" << e.second;
    // Every node is a corner of some triangle and the counts add up.
    int sum = 0;
    for (int n = 1; n <= t.NNOD; ++n) {
      EXPECT_GT(t.TP2D(n), 0);
      sum += t.TP2D(n);
    }
    EXPECT_EQ(sum, 3 * t.NTRI);
    // Nodes numbered row by row from the north, west to east.
    for (int n = 2; n <= t.NNOD; ++n)
      EXPECT_TRUE(t.Y(n) < t.Y(n - 1) || (t.Y(n) == t.Y(n - 1) && t.X(n) > t.X(n - 1))) << n;
  }
  // With DOSTEP = 1 the used blocks are the nonzero cells.
  EXPECT_EQ(triangulate(io, rows, 1).NBLOCK, 11);
  // DOSTEP = 2 on 4 x 5: blocks at columns 1 and 3 only (column 5 would overhang); all four are used.
  EXPECT_EQ(triangulate(io, rows, 2).NBLOCK, 4);
}

TEST(Triangoli, NodalValueIsTheMeanOverTheNodesTriangles) {
  TempDir dir;
  Channels io(dir.path());
  // 2 x 2 elevations; the centre node is the BR corner of block (1,1) (two
  // triangles), BL of (1,2) and TR of (2,1) (one each), TL of (2,2) (two).
  const Tri t = triangulate(io, {{1, 2}, {3, 4}}, 1, 2.0);
  ASSERT_EQ(t.NNOD, 9);
  const int centre = t.NODI(2, 2);
  EXPECT_EQ(t.TP2D(centre), 6);
  EXPECT_DOUBLE_EQ(t.nodal(centre), 2.0 * (1 + 1 + 2 + 3 + 4 + 4) / 6.0);
  // Corner nodes: NW touches both triangles of block (1,1), NE only one of (1,2).
  EXPECT_DOUBLE_EQ(t.nodal(t.NODI(1, 1)), 2.0);
  EXPECT_EQ(t.TP2D(t.NODI(1, 3)), 1);
  EXPECT_DOUBLE_EQ(t.nodal(t.NODI(1, 3)), 4.0);
  // A uniform surface stays uniform, scaled by FACTOR.
  const Tri flat = triangulate(io, {{0, 3, 3}, {3, 3, 3}, {3, 3, 0}}, 1, 0.25);
  for (int n = 1; n <= flat.NNOD; ++n) EXPECT_DOUBLE_EQ(flat.nodal(n), 0.75) << n;
}

TEST(Tpnodi2d, UnconnectedNodesAreAllReportedThenTheRunStops) {
  TempDir dir;
  Channels io(dir.path());
  IArray2 triang(4, 1);
  triang(1, 1) = 1, triang(2, 1) = 2, triang(3, 1) = 4, triang(4, 1) = 1;
  RArray1 eltria(1, 3.0), nodal;
  IArray1 tp2d;
  testing::internal::CaptureStdout();
  const std::string why = stop_reason([&] { tpnodi2d(io, 5, 1, triang, eltria, tp2d, nodal); });
  io.flush_all();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_FALSE(why.empty());
  EXPECT_EQ(out,
            "\n ERROR IN MESH CONSTRUCTION:    NODE       3 IS NOT CONNECTED TO ANY ELEMENTS\n"
            "\n ERROR IN MESH CONSTRUCTION:    NODE       5 IS NOT CONNECTED TO ANY ELEMENTS\n");
}

// ---------------------------------------------------------------------------
// Cell numbering and elevations

TEST(IndexDem, NumbersByRasterPositionWithAndWithoutLakes) {
  TempDir dir;
  Channels io(dir.path());
  io.open_output(ch::dem_log, "dem.log");
  const IArray2 zone = int_raster({{1, 1, 0}, {0, 1, 1}});
  const IArray2 lakes = int_raster({{0, 2, 0}, {0, 0, -1}});
  int ncelnl = -1, ncell = -1;
  IArray2 indcel, indcelwl;
  IArray1 col, row, colwl, rowwl;
  index_dem(io, 2, 3, ncelnl, ncell, zone, indcel, col, row, lakes, indcelwl, colwl, rowwl);
  EXPECT_EQ(ncell, 4);
  EXPECT_EQ(ncelnl, 3);  // the lake cell (1,2) is left out; a negative lake mark is no lake
  const int want_wl[2][3] = {{1, 2, 0}, {0, 5, 6}};
  const int want_nl[2][3] = {{1, 0, 0}, {0, 5, 6}};
  for (int i = 1; i <= 2; ++i)
    for (int j = 1; j <= 3; ++j) {
      EXPECT_EQ(indcelwl(i, j), want_wl[i - 1][j - 1]) << i << "," << j;
      EXPECT_EQ(indcel(i, j), want_nl[i - 1][j - 1]) << i << "," << j;
    }
  EXPECT_EQ(std::vector<int>(row.vec()), (std::vector<int>{1, 2, 2}));
  EXPECT_EQ(std::vector<int>(col.vec()), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(std::vector<int>(rowwl.vec()), (std::vector<int>{1, 1, 2, 2}));
  EXPECT_EQ(std::vector<int>(colwl.vec()), (std::vector<int>{1, 2, 2, 3}));

  io.flush_all();
  const auto log = lines_of(dir.read("dem.log"));
  ASSERT_EQ(log.size(), 12u);
  expect_list_line(log[0], {"NCELL_NO_LAKES=", "3"});
  expect_list_line(log[1], {"NCELL_WITH_LAKES=", "4"});
  expect_list_line(log[2], {"INDCELL(IROW,ICOL)"});
  expect_list_line(log[3], {"1", "0", "0"});
  expect_list_line(log[4], {"0", "5", "6"});
  expect_list_line(log[5], {"INDCELL_WITH_LAKES(IROW,ICOL)"});
  expect_list_line(log[6], {"1", "2", "0"});
  expect_list_line(log[7], {"0", "5", "6"});
  expect_list_line(log[8], {"CELLCOL", "CELLROW"});
  EXPECT_EQ(log[9], " 1      1");
  EXPECT_EQ(log[10], " 2      2");
  EXPECT_EQ(log[11], " 3      2");
}

TEST(AssignDem, LakeCellsGetOnlyTheWithLakesElevation) {
  const RArray2 dem = real_raster({{100, 0, 102}, {103, 104, 0}});
  const IArray2 indcel = int_raster({{1, 0, 0}, {4, 5, 6}});  // (1,3) a lake; (2,3) numbered, no DEM
  const IArray2 indcelwl = int_raster({{1, 0, 3}, {4, 5, 6}});
  RArray1 elev(6, -1.0), elevwl;  // elevwl starts empty and is grown
  assign_dem(2, 3, dem, 0.5, indcel, indcelwl, elev, elevwl);
  ASSERT_EQ(elevwl.size(), 6);
  const double want[] = {50, -1, -1, 51.5, 52, -1};
  const double want_wl[] = {50, 0, 51, 51.5, 52, 0};
  for (int c = 1; c <= 6; ++c) {
    EXPECT_DOUBLE_EQ(elev(c), want[c - 1]) << c;
    EXPECT_DOUBLE_EQ(elevwl(c), want_wl[c - 1]) << c;
  }
}

// ---------------------------------------------------------------------------
// The DEM input as datin reads it

namespace {

std::string raster_text(const Rows& rows, double west = kWest, double south = kSouth) {
  std::ostringstream s;
  const int nrow = static_cast<int>(rows.size()), ncol = static_cast<int>(rows[0].size());
  s << "north: " << south + nrow * kDY << "\nsouth: " << south << "\neast:  " << west + ncol * kDX
    << "\nwest:  " << west << "\nrows: " << nrow << "\ncols: " << ncol << "\n";
  for (const auto& r : rows) {
    for (double v : r) s << ' ' << v;
    s << "\n";
  }
  return s.str();
}

struct Deck {
  Rows dem, zone, lakes, veg, base;
  std::string parameters;
  std::string zone_text, veg_text;  // overrides of the generated raster texts

  TempDir dir;
  std::unique_ptr<Channels> io;
  RunParams par;
  Mesh mesh;
  DemState st;

  void run(bool subsurface = true) {
    dir.write("dem.txt", raster_text(dem));
    dir.write("zone.txt", zone_text.empty() ? raster_text(zone) : zone_text);
    dir.write("lakes.txt", raster_text(lakes));
    dir.write("veg.txt", veg_text.empty() ? raster_text(veg) : veg_text);
    dir.write("base.txt", base.empty() ? std::string() : raster_text(base));
    dir.write("demparam.txt", parameters);
    io = std::make_unique<Channels>(dir.path());
    io->open_output(ch::listing, "listing.txt");
    io->open_output(ch::dem_log, "dem.log");
    io->open_input(ch::dem_raster, "dem.txt");
    io->open_input(ch::zone_raster, "zone.txt");
    io->open_input(ch::lakes_raster, "lakes.txt");
    io->open_input(ch::vegetation_raster, "veg.txt");
    io->open_input(ch::base_raster, "base.txt");
    io->open_input(ch::dem_parameter, "demparam.txt");
    par.subsurface_active = subsurface;
    read_dem_input(*io, par, mesh, st);
  }
  std::string file(const char* name) {
    io->flush_all();
    return dir.read(name);
  }
};

// A 2 x 3 catchment with the south-east cell outside and a lake at (1,3).
void small_deck(Deck& d) {
  d.dem = {{10, 12, 14}, {11, 13, 0}};
  d.zone = {{1, 1, 1}, {1, 1, 0}};
  d.lakes = {{0, 0, 1}, {0, 0, 0}};
  d.veg = {{1, 3, 3}, {1, 1, 0}};
  d.parameters = "10.0 20.0\n0.5\n1\n1 2 20\n0 1 5.0\n0.25 0.75\n";
}

}  // namespace

TEST(ReadDemInput, SmallCatchmentFillsTheSurfaceMeshAndCells) {
  Deck d;
  small_deck(d);
  d.run();
  const Mesh& m = d.mesh;
  const DemState& s = d.st;
  EXPECT_EQ(s.NROW, 2);
  EXPECT_EQ(s.NCOL, 3);
  EXPECT_DOUBLE_EQ(s.DELTA_X, 10.0);
  EXPECT_DOUBLE_EQ(s.DELTA_Y, 20.0);
  EXPECT_EQ(m.NZONE, 1);
  EXPECT_EQ(m.NSTR, 2);
  EXPECT_EQ(m.N1, 20);
  EXPECT_EQ(m.ISP, 1);
  EXPECT_DOUBLE_EQ(m.BASE, 5.0);
  ASSERT_EQ(m.NNOD, 11);  // corners of 5 cells: 4 + 4 + 3
  EXPECT_EQ(m.NTRI, 10);
  EXPECT_EQ(s.NBLOCK, 5);
  // Surface elevations: FACTOR times the triangle-weighted mean of the cells
  // around each node.  Node 1 (NW corner) sees both triangles of cell (1,1);
  // the node between cells (1,1), (1,2), (2,1), (2,2) sees 2x10, 12, 11, 2x13.
  EXPECT_DOUBLE_EQ(m.Z(1), 5.0);
  EXPECT_DOUBLE_EQ(m.Z(s.NODI(2, 2)), 0.5 * (10 + 10 + 12 + 11 + 13 + 13) / 6.0);
  // The east end of the middle corner row only touches cell (1,3): BL of it.
  EXPECT_DOUBLE_EQ(m.Z(s.NODI(2, 4)), 7.0);
  // Room for the buried nodes, surface first.
  EXPECT_EQ(m.X.size(), 33);
  EXPECT_EQ(m.Z.size(), 33);
  EXPECT_DOUBLE_EQ(m.X(s.NODI(1, 4)), kWest + 30.0);
  EXPECT_DOUBLE_EQ(m.Y(s.NODI(3, 1)), kSouth);
  // Vegetation: node (1,2) between types 1 (one triangle) and 3 (two): 7/3 -> 2;
  // node (2,2): 1, 1, 3, 1, 1, 1 -> 1; node (1,3) between two type-3 cells -> 3.
  EXPECT_EQ(m.VEG_TYPE(s.NODI(1, 2)), 2);
  EXPECT_EQ(m.VEG_TYPE(s.NODI(2, 2)), 1);
  EXPECT_EQ(m.VEG_TYPE(s.NODI(1, 3)), 3);
  EXPECT_EQ(m.NVEG, 3);
  for (int t = 1; t <= m.NTRI; ++t) EXPECT_EQ(m.TRIANG(4, t), 1);
  // Cells: the lake is numbered only with lakes, and has no non-lake elevation.
  EXPECT_EQ(s.NCELL, 5);
  EXPECT_EQ(s.NCELNL, 4);
  EXPECT_EQ(s.INDCEL(1, 3), 0);
  EXPECT_EQ(s.INDCELWL(1, 3), 3);
  EXPECT_EQ(s.INDCEL(2, 2), 5);
  EXPECT_DOUBLE_EQ(s.ELEV_CELLWL(3), 7.0);
  EXPECT_DOUBLE_EQ(s.ELEV_CELL(3), 0.0);
  EXPECT_DOUBLE_EQ(s.ELEV_CELL(5), 6.5);
  EXPECT_EQ(m.ZRATIO.size(), 2);
  EXPECT_DOUBLE_EQ(m.ZRATIO(2), 0.75);
  EXPECT_EQ(m.DEPTH.size(), m.NNOD);  // present, unused unless IVERT = 3
  EXPECT_EQ(m.N, 33);
  EXPECT_EQ(m.NT, 60);
}

TEST(ReadDemInput, DemLogOfASmallCase) {
  Deck d;
  small_deck(d);
  d.run();
  const auto log = lines_of(d.file("dem.log"));
  ASSERT_GE(log.size(), 3u);
  expect_list_line(log[0], {"DELTA_X=", "10", "DELTA_Y=", "20"});
  expect_list_line(log[1], {"FACTOR=", "0.5"});
  expect_list_line(log[2], {"DOSTEP=", "1"});
  // index_dem's block: 2 counts, title + 2 rows twice, title + 4 cells.
  ASSERT_EQ(log.size(), 3u + 13 + 2 + 13) << d.file("dem.log");
  expect_list_line(log[3], {"NCELL_NO_LAKES=", "4"});
  expect_list_line(log[6], {"1", "2", "0"});
  EXPECT_EQ(log[12], " 1      1");
  EXPECT_EQ(log[15], " 2      2");
  expect_list_line(log[16], {"NCELNL=", "4"});
  expect_list_line(log[17], {"NCELL=", "5"});
  std::string tail;
  for (std::size_t k = 18; k < log.size(); ++k) tail += log[k] + "\n";
  EXPECT_EQ(tail,
            "\n"
            "     NNOD   (# OF NODES IN 2-D MESH)         =     11\n"
            "     NTRI   (# OF TRIANGLES IN 2-D MESH)     =     10\n"
            "     NZONE  (NUMERO ZONE (MATERIAL TYPES))   =      1\n"
            "     NVEG   (NUMERO ZONE VEG (VEG TYPES))    =      3\n"
            "     NSTR   (NUMERO STRATI)                  =      2\n"
            "     N1     (NUM. MAX CONTATTI NODALI)       =     20\n"
            "\n"
            "     IVERT  (TYPE OF VERTICAL DISCRETIZATION)=      0\n"
            "     ISP    (0 FLAT SURFACE, ELSE NOT FLAT)  =      1\n"
            "     BASE   (THICKNESS OR BASE OF 3-D MESH)  =     5.00000E+00\n"
            "     LAYER   1     ZRATIO =   2.50000E-01\n"
            "     LAYER   2     ZRATIO =   7.50000E-01\n");
  EXPECT_EQ(d.file("listing.txt"), "");
}

TEST(ReadDemInput, BlocksOfTwoCellsAndTheBaseRaster) {
  Deck d;
  d.dem = {{10, 10, 20}, {10, 10, 20}, {30, 30, 30}};
  d.zone = {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}};
  d.lakes = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
  d.veg = {{2, 2, 2}, {2, 2, 2}, {2, 2, 2}};
  d.base = {{4, 8, 1}, {8, 4, 1}, {1, 1, 1}};
  d.parameters = "1 1\n1.0\n2\n1 1 10\n3 1 0.0\n1.0\n";
  d.run();
  EXPECT_EQ(d.st.NBLOCK, 1);
  EXPECT_EQ(d.mesh.NNOD, 4);
  for (int n = 1; n <= 4; ++n) {
    EXPECT_DOUBLE_EQ(d.mesh.Z(n), 10.0) << n;
    EXPECT_DOUBLE_EQ(d.mesh.DEPTH(n), 6.0) << n;  // mean of the block's base values
    EXPECT_EQ(d.mesh.VEG_TYPE(n), 2);
  }
  // All nine cells are routing cells; the cell table keeps one row per cell
  // number, the rows past the one block being empty.
  EXPECT_EQ(d.st.NCELL, 9);
  ASSERT_EQ(d.st.CELL.size2(), 9);
  EXPECT_EQ(d.st.CELL(1, 1), 1);
  EXPECT_EQ(d.st.CELL(3, 1), 4);
  EXPECT_EQ(d.st.CELL(1, 2), 0);
  EXPECT_EQ(d.st.CELL(5, 9), 0);
}

TEST(ReadDemInput, RoutingOnlyReadsNoMeshRecords) {
  Deck d;
  small_deck(d);
  d.parameters = "10.0 20.0\n0.5\n1\n";  // records 1 to 3 only
  d.run(false);
  EXPECT_EQ(d.mesh.NNOD, 11);
  EXPECT_EQ(d.mesh.NTRI, 10);
  EXPECT_EQ(d.mesh.NVEG, 3);
  EXPECT_EQ(d.st.NCELL, 5);
  EXPECT_EQ(d.st.ELEV_CELLWL.size(), 0);  // no cell elevations without the subsurface
  EXPECT_EQ(d.mesh.Z.size(), 11);
  const std::string log = d.file("dem.log");
  EXPECT_NE(log.find("NCELL= 5"), std::string::npos);
  EXPECT_EQ(log.find("NNOD"), std::string::npos);
}

TEST(ReadDemInput, FatalInputErrors) {
  struct Case {
    const char* name;
    void (*edit)(Deck&);
    const char* in_reason;   // text of the stop reason (our own wording)
    const char* in_listing;  // text of the run listing (the system's messages)
  };
  const Case cases[] = {
      {"vegetation type above 3",
       [](Deck& d) { d.veg = {{4, 4, 4}, {4, 4, 0}}; },
       "", " Error: NVEG is too large 4\n"},
      {"vegetation type 0 at a node",
       [](Deck& d) { d.veg = {{0.5, 0.5, 1}, {0.5, 1, 0}}; },
       "", "\n\n INPUT ERROR : NODE       1 HAS A VEG_TYPE OUTSIDE 1..NVEG =      1\n 0\n"},
      {"layer ratios not summing to 1",
       [](Deck& d) { d.parameters = "10.0 20.0\n0.5\n1\n1 2 20\n0 1 5.0\n0.5 0.5000000000001\n"; },
       "", "\n\n INPUT ERROR : ZRATIO VALUES MUST SUM TO 1.0\n"},
      {"zone beyond NZONE",
       [](Deck& d) { d.zone = {{1, 2, 1}, {1, 1, 0}}; },
       "", "\n\n INPUT ERROR : TRIANGLE       3 HAS A ZONE OUTSIDE 1..NZONE =      1\n"},
      {"no layers",
       [](Deck& d) { d.parameters = "10.0 20.0\n0.5\n1\n1 0 20\n0 1 5.0\n"; },
       "", "\n\n INPUT ERROR : NSTR MUST BE AT LEAST 1\n 0\n"},
      {"IVERT outside 0..4",
       [](Deck& d) { d.parameters = "10.0 20.0\n0.5\n1\n1 2 20\n5 1 5.0\n0.25 0.75\n"; },
       "", "\n\n INPUT ERROR : IVERT MUST BE 0, 1, 2, 3 OR 4\n"},
      {"zone raster with another pattern",
       [](Deck& d) { d.zone = {{1, 1, 1}, {1, 0, 0}}; },
       "at row 2, column 2 the zone raster has 0", ""},
      {"vegetation raster with another pattern",
       [](Deck& d) { d.veg = {{1, 1, 1}, {1, 1, 1}}; },
       "at row 2, column 3 the vegetation raster has a value", ""},
      {"lakes raster on another grid",
       [](Deck& d) { d.lakes = {{0, 0, 0, 0}, {0, 0, 0, 0}}; },
       "lakes raster does not match the DEM raster: its NCOL is 4", ""},
      {"zone raster shifted west",
       [](Deck& d) { d.zone_text = raster_text(d.zone, kWest - 10.0); },
       "its east edge is 1020, the DEM's is 1030", ""},
      {"DOSTEP 0",
       [](Deck& d) { d.parameters = "10.0 20.0\n0.5\n0\n1 2 20\n0 1 5.0\n0.25 0.75\n"; },
       "DOSTEP of the DEM parameter file is 0", ""},
      {"zero cell size",
       [](Deck& d) { d.parameters = "0.0 20.0\n0.5\n1\n1 2 20\n0 1 5.0\n0.25 0.75\n"; },
       "DELTA_X and DELTA_Y", ""},
      {"DOSTEP beyond the raster",
       [](Deck& d) { d.parameters = "10.0 20.0\n0.5\n3\n1 2 20\n0 1 5.0\n0.25 0.75\n"; },
       "DOSTEP = 3 (record 3 of the DEM parameter file) is larger than the 2 rows or 3 columns", ""},
      {"negative BASE",
       [](Deck& d) { d.parameters = "10.0 20.0\n0.5\n1\n1 2 20\n0 1 -5.0\n0.25 0.75\n"; },
       "BASE = -5 (record 5 of the DEM parameter file) is not positive", ""},
      {"a layer without thickness",
       [](Deck& d) { d.parameters = "10.0 20.0\n0.5\n1\n1 2 20\n0 1 5.0\n1.0 0.0\n"; },
       "ZRATIO(2) = 0 (record 6 of the DEM parameter file) is not positive", ""},
      {"missing layer ratios",
       [](Deck& d) { d.parameters = "10.0 20.0\n0.5\n1\n1 2 20\n0 1 5.0\n0.25\n"; },
       "record 6 of the DEM parameter file", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Deck d;
  small_deck(d);
    c.edit(d);
    const std::string why = stop_reason([&] { d.run(); });
    if (*c.in_reason) {
      EXPECT_NE(why.find(c.in_reason), std::string::npos) << why;
    } else {
      EXPECT_EQ(why, "(message written)");
    }
    const std::string listing = d.file("listing.txt");
    if (*c.in_listing)
      EXPECT_EQ(listing.substr(0, std::string(c.in_listing).size()), c.in_listing) << listing;
    else
      EXPECT_EQ(listing, "");
  }
}
