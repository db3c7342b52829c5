/*
 * Turns a DEM into a quelm deck and checks the input on the way. run_prep is the main path: it
 * reads the raster, fills it from the edges, derives flow directions and contributing areas, picks
 * an outlet, cuts out and aggregates its catchment, builds the network and hands the result to
 * write_deck. The order matters, since each terrain step uses the arrays of the earlier ones, and
 * the capacity check comes before writing. Lakes and mesh thickness are read on the DEM's own grid
 * and then aggregated like the catchment. Bad input ends in a PrepError whose text tells the user
 * what to change.
 */
#include "prep.hpp"

#include <gdal_alg.h>
#include <gdal_priv.h>
#include <ogrsf_frmts.h>
#include <ogr_spatialref.h>
#include <sys/resource.h>

#include <algorithm>
#include <ctime>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <tuple>
#include <sstream>

#include "capacities.hpp"
#include "deck.hpp"
#include "prep_presets.hpp"

namespace fs = std::filesystem;

namespace quelm::prep {

namespace {

// The default keeps six significant digits, which would print a northing of 5123456.789 as
// 5.12346e+06, so coordinates are passed with "%.3f". Text longer than the buffer is cut, not
// overrun.
std::string num(double v, const char* fmt = "%.6g") {
  char buf[64];
  std::snprintf(buf, sizeof buf, fmt, v);
  return buf;
}

// The highest resident size the process has reached so far, in KiB on Linux. It never falls, so it
// covers the earlier stages too.
long peak_rss_kb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// Processor time of each stage (one thread: the time of one core, whatever
// else the machine runs).
double cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Times consecutive stages: lap() books the time since the previous lap, or since construction,
// under the given name and starts the next one. It writes straight into the report it was given,
// which must outlive it.
class Stopwatch {
 public:
  explicit Stopwatch(Report& r) : r_(r), t_(cpu_seconds()) {}
  void lap(const char* name) {
    const double now = cpu_seconds();
    r_.stages.push_back({name, now - t_});
    t_ = now;
  }

 private:
  Report& r_;
  double t_;
};

// Ending shared by the messages about an unusable DEM grid or coordinate system, so they give the
// same remedy.
const char* kReproject =
    "reproject it to a projected coordinate system in metres with square cells first, for example\n"
    "  gdalwarp -t_srs EPSG:32632 -tr 10 10 -r bilinear input.tif dem_utm.tif\n"
    "(EPSG:32632 is UTM zone 32 north: use the zone of your catchment, and a cell size of your choice)";

// The DEM through GDAL: band 1, no-data cells as NaN.
Grid read_dem(const std::string& path, std::string& srs_name, std::string& wkt) {
  // Drivers must be registered before a file can be opened. read_lakes and read_base rely on this
  // call, so the DEM has to be read first.
  GDALAllRegister();
  // Keeps GDAL from printing its own message; the text is still recorded and goes into the
  // PrepError through CPLGetLastErrorMsg.
  CPLPushErrorHandler(CPLQuietErrorHandler);
  GDALDatasetUniquePtr ds(GDALDataset::Open(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
  CPLPopErrorHandler();
  if (!ds) throw PrepError("cannot read the DEM file " + path + ": " + CPLGetLastErrorMsg());
  if (ds->GetRasterCount() < 1) throw PrepError("the DEM file " + path + " holds no raster band");
  // GDAL's six terms: gt[0] and gt[3] are the corner of the top left cell, gt[1] the cell width,
  // gt[5] the row step, negative when north is up, and gt[2] and gt[4] the rotation.
  double gt[6];
  if (ds->GetGeoTransform(gt) != CE_None)
    throw PrepError("the DEM file " + path + " has no georeferencing (cell size and corner); " + kReproject);
  if (gt[2] != 0.0 || gt[4] != 0.0)
    throw PrepError("the DEM file " + path + " is a rotated raster; " + kReproject);
  // Owned by the dataset, so not freed here. A DEM without a coordinate system is accepted: the
  // pointer is null, the checks on it are skipped and both names stay as the caller passed them.
  const OGRSpatialReference* srs = ds->GetSpatialRef();
  if (srs && srs->IsGeographic())
    throw PrepError("the DEM file " + path + " is in geographic coordinates (degrees), not metres; " + kReproject);
  if (srs && srs->IsProjected()) {
    // Metres per map unit: a raster in feet gives about 0.3048 and is refused.
    const double unit = srs->GetLinearUnits();
    if (std::fabs(unit - 1.0) > 1e-9)
      throw PrepError("the DEM file " + path + " has coordinates in units of " + num(unit) + " m, not metres; " +
                      kReproject);
    srs_name = srs->GetName() ? srs->GetName() : "";
  }
  if (srs) {
    char* text = nullptr;
    if (srs->exportToWkt(&text) == OGRERR_NONE && text) wkt = text;
    // The text is allocated by GDAL and must be released with CPLFree, which also accepts null.
    CPLFree(text);
  }
  const double dx = gt[1], dy = -gt[5];
  if (!(dx > 0.0) || !(dy > 0.0))
    throw PrepError("the DEM file " + path + " is not stored north-up and west to east; " + kReproject);
  // The tolerance is relative: cells of 10 m may differ by 0.00001 m between width and height.
  if (std::fabs(dx - dy) > 1e-6 * dx)
    throw PrepError("the DEM file " + path + " has cells of " + num(dx) + " x " + num(dy) +
                    " m; quelm needs square cells: " + kReproject);
  Grid g;
  g.ncol = ds->GetRasterXSize();
  g.nrow = ds->GetRasterYSize();
  g.west = gt[0];
  g.north = gt[3];
  g.cell = dx;
  // Multiplied as doubles, so the product cannot overflow the test itself. The limit is 1073741823
  // cells; 40000 x 40000 is over it, 30000 x 30000 is not.
  if (static_cast<double>(g.ncol) * g.nrow > std::numeric_limits<std::int32_t>::max() / 2)
    throw PrepError("the DEM file " + path + " has more cells than quelm-prep handles; cut it to the catchment with "
                    "gdal_translate -projwin first");
  g.z.resize(static_cast<std::size_t>(g.size()));
  GDALRasterBand* band = ds->GetRasterBand(1);
  // The buffer has the raster's own size, so nothing is resampled, and GDAL converts the stored
  // type to double.
  if (band->RasterIO(GF_Read, 0, 0, g.ncol, g.nrow, g.z.data(), g.ncol, g.nrow, GDT_Float64, 0, 0) != CE_None)
    throw PrepError("cannot read the values of the DEM file " + path + ": " + CPLGetLastErrorMsg());
  int has_nodata = 0;
  const double nodata = band->GetNoDataValue(&has_nodata);
  // From here on NaN is the one mark for a cell without data. The isfinite test also catches a
  // no-data value that is itself NaN, which would not compare equal.
  for (double& v : g.z)
    if (!std::isfinite(v) || (has_nodata && v == nodata)) v = std::nan("");
  return g;
}

// Band 1 of a raster that must lie on the DEM's grid; no-data cells as NaN.
std::vector<double> read_on_grid(GDALDataset& ds, const char* what, const std::string& path, const Grid& dem) {
  double gt[6];
  // GetGeoTransform stands first so that gt is read only after it was filled. Corner and cell size
  // may be off by a millionth of a cell, which allows for rounding in the file; the row and column
  // counts must match exactly, because the values are later used with the DEM's cell indices.
  const bool same = ds.GetGeoTransform(gt) == CE_None && ds.GetRasterXSize() == dem.ncol &&
                    ds.GetRasterYSize() == dem.nrow && std::fabs(gt[0] - dem.west) < 1e-6 * dem.cell &&
                    std::fabs(gt[3] - dem.north) < 1e-6 * dem.cell && std::fabs(gt[1] - dem.cell) < 1e-6 * dem.cell &&
                    std::fabs(-gt[5] - dem.cell) < 1e-6 * dem.cell && gt[2] == 0.0 && gt[4] == 0.0;
  if (!same)
    throw PrepError("the " + std::string(what) + " raster " + path + " is not on the grid of the DEM (" +
                    std::to_string(dem.nrow) + " x " + std::to_string(dem.ncol) + " cells of " + num(dem.cell) +
                    " m from x " + num(dem.west, "%.3f") + ", y " + num(dem.north, "%.3f") +
                    "); put it on that grid with gdalwarp -te and -tr");
  std::vector<double> v(static_cast<std::size_t>(dem.size()));
  GDALRasterBand* band = ds.GetRasterBand(1);
  if (band->RasterIO(GF_Read, 0, 0, dem.ncol, dem.nrow, v.data(), dem.ncol, dem.nrow, GDT_Float64, 0, 0) != CE_None)
    throw PrepError("cannot read the values of the " + std::string(what) + " raster " + path);
  int has_nodata = 0;
  const double nodata = band->GetNoDataValue(&has_nodata);
  for (double& x : v)
    if (!std::isfinite(x) || (has_nodata && x == nodata)) x = std::nan("");
  return v;
}

// Lake polygons burnt into the DEM's grid: a cell is a lake cell when its
// centre lies inside a polygon.
std::vector<std::uint8_t> rasterize_lakes(GDALDataset& ds, const std::string& path, const Grid& dem,
                                          const std::string& wkt) {
  std::vector<OGRLayerH> layers;
  // The handles stay owned by the dataset, which must remain open until the burning is done.
  for (int k = 0; k < ds.GetLayerCount(); ++k) layers.push_back(OGRLayer::ToHandle(ds.GetLayer(k)));
  if (layers.empty()) throw PrepError("the lakes file " + path + " holds no raster and no polygon layer");
  std::vector<std::uint8_t> lake(static_cast<std::size_t>(dem.size()), 0);
  // Rebuilt from the grid in GDAL's order; the row step is negative because rows run southwards.
  double gt[6] = {dem.west, dem.cell, 0.0, dem.north, 0.0, -dem.cell};
  CPLPushErrorHandler(CPLQuietErrorHandler);
  // Burns the value 1 into an array that starts at 0. The DEM's WKT lets GDAL bring polygons from
  // another coordinate system onto the grid; null is passed when the DEM has none.
  const CPLErr e = GDALRasterizeLayersBuf(lake.data(), dem.ncol, dem.nrow, GDT_Byte, 0, 0,
                                         static_cast<int>(layers.size()), layers.data(),
                                         wkt.empty() ? nullptr : wkt.c_str(), gt, nullptr, nullptr, 1.0, nullptr,
                                         nullptr, nullptr);
  CPLPopErrorHandler();
  if (e != CE_None) throw PrepError("cannot burn the lake polygons of " + path + ": " + CPLGetLastErrorMsg());
  return lake;
}

// Lakes: a raster on the DEM's grid, nonzero (and not no-data) on lake
// cells, or a file of lake polygons.
std::vector<std::uint8_t> read_lakes(const std::string& path, const Grid& dem, const std::string& wkt) {
  CPLPushErrorHandler(CPLQuietErrorHandler);
  GDALDatasetUniquePtr ds(GDALDataset::Open(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
  GDALDatasetUniquePtr vs;
  // Vector is tried only after raster has failed, so a file that opens both ways is treated as a
  // raster.
  if (!ds) vs.reset(GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY));
  CPLPopErrorHandler();
  if (vs) return rasterize_lakes(*vs, path, dem, wkt);
  if (!ds) throw PrepError("cannot read the lakes file " + path + ": " + CPLGetLastErrorMsg());
  const std::vector<double> v = read_on_grid(*ds, "lakes", path, dem);
  std::vector<std::uint8_t> lake(v.size(), 0);
  // The NaN test is needed because NaN != 0.0 is true: without it cells without data would become
  // lakes. Negative values count as lake cells.
  for (std::size_t i = 0; i < v.size(); ++i) lake[i] = !std::isnan(v[i]) && v[i] != 0.0;
  return lake;
}

// The base raster (mesh thickness of every cell): the DEM's grid.
std::vector<double> read_base(const std::string& path, const Grid& dem) {
  CPLPushErrorHandler(CPLQuietErrorHandler);
  GDALDatasetUniquePtr ds(GDALDataset::Open(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
  CPLPopErrorHandler();
  if (!ds) throw PrepError("cannot read the base raster " + path + ": " + CPLGetLastErrorMsg());
  return read_on_grid(*ds, "base", path, dem);
}

// The outlet: the given point (snapped to the cell of highest contributing
// area within the snap distance) or the lowest cell on the edge of the data.
std::int64_t find_outlet(const Options& opt, const Grid& g, const Flood& f, const std::vector<double>& area) {
  if (opt.has_outlet) {
    const double east = g.west + g.ncol * g.cell, south = g.north - g.nrow * g.cell;
    // West and north borders belong to the raster, east and south do not, so the row and column
    // computed next stay in range. A point exactly on the south border would give row nrow. The
    // negation also refuses NaN.
    if (!(opt.outlet_x >= g.west && opt.outlet_x < east && opt.outlet_y > south && opt.outlet_y <= g.north))
      throw PrepError("the outlet (" + num(opt.outlet_x, "%.3f") + ", " + num(opt.outlet_y, "%.3f") +
                      ") lies outside the raster, which spans x " + num(g.west, "%.3f") + " to " + num(east, "%.3f") +
                      " and y " + num(south, "%.3f") + " to " + num(g.north, "%.3f"));
    // Both differences are non-negative here, so the cast rounds down: with north 1000 and cells
    // of 10 m, y 975 gives 2.5 and thus row 2.
    const int r0 = static_cast<int>((g.north - opt.outlet_y) / g.cell);
    const int c0 = static_cast<int>((opt.outlet_x - g.west) / g.cell);
    // Half width of the search window in whole cells. A snap distance below one cell gives 0 and
    // leaves just the cell that holds the point.
    const int reach = static_cast<int>(opt.snap / g.cell);
    std::int64_t best = -1;
    for (int r = std::max(0, r0 - reach); r <= std::min(g.nrow - 1, r0 + reach); ++r)
      for (int c = std::max(0, c0 - reach); c <= std::min(g.ncol - 1, c0 + reach); ++c) {
        const double dxm = (c - c0) * g.cell, dym = (r - r0) * g.cell;
        // Distance runs between cell centres, starting from the cell that holds the point. With a
        // snap of 25 m and cells of 10 m, the cell one row and two columns away (22.4 m) counts,
        // the one two and two away (28.3 m) does not.
        if (std::hypot(dxm, dym) > opt.snap + 1e-9 || !g.valid(r, c)) continue;
        const std::int64_t i = static_cast<std::int64_t>(r) * g.ncol + c;
        // The strict comparison keeps the first cell in row order among equal areas.
        if (best < 0 || area[static_cast<std::size_t>(i)] > area[static_cast<std::size_t>(best)]) best = i;
      }
    if (best < 0)
      throw PrepError("the outlet (" + num(opt.outlet_x, "%.3f") + ", " + num(opt.outlet_y, "%.3f") +
                      ") lies on cells without data" +
                      (opt.snap > 0 ? " within " + num(opt.snap) + " m" : std::string()) +
                      "; give a point on the terrain or a larger --snap distance");
    return best;
  }
  // The seeds of the flood are the edge cells; the lowest of them, the
  // largest contributing area among equals.
  std::int64_t best = -1;
  for (int r = 0; r < g.nrow; ++r)
    for (int c = 0; c < g.ncol; ++c) {
      if (!g.valid(r, c)) continue;
      bool edge = r == 0 || c == 0 || r == g.nrow - 1 || c == g.ncol - 1;
      // Looks at the neighbours only when the cell is not on the raster's border, so the indices
      // tested stay inside the raster.
      for (int d = 0; d < 8 && !edge; ++d) edge = !g.valid(r + kRowStep[d], c + kColStep[d]);
      if (!edge) continue;
      const std::int64_t i = static_cast<std::int64_t>(r) * g.ncol + c;
      // While best is -1, ub is a huge number, but best < 0 is tested first in the condition below
      // and keeps it from being used as an index.
      const std::size_t ui = static_cast<std::size_t>(i), ub = static_cast<std::size_t>(best);
      if (best < 0 || f.filled[ui] < f.filled[ub] || (f.filled[ui] == f.filled[ub] && area[ui] > area[ub]))
        best = i;
    }
  if (best < 0) throw PrepError("the DEM holds no data");
  return best;
}

// No-data cells enclosed by the catchment: the cells of the catchment's
// window that cannot be reached from outside it without crossing it.
void check_no_data_inside(const Grid& g, const std::vector<std::uint8_t>& mask) {
  int r0 = g.nrow, r1 = -1, c0 = g.ncol, c1 = -1;
  for (int r = 0; r < g.nrow; ++r)
    for (int c = 0; c < g.ncol; ++c)
      if (mask[static_cast<std::size_t>(r) * g.ncol + c])
        r0 = std::min(r0, r), r1 = std::max(r1, r), c0 = std::min(c0, c), c1 = std::max(c1, c);
  // The window with a frame of one cell around it, all outside.
  const int h = r1 - r0 + 3, w = c1 - c0 + 3;
  std::vector<std::uint8_t> seen(static_cast<std::size_t>(h) * w, 0);
  // Takes window coordinates, which are shifted by one for the frame. The bounds test is needed
  // because the frame lies outside the raster when the catchment touches its border.
  auto inside = [&](int wr, int wc) {
    const int r = wr + r0 - 1, c = wc + c0 - 1;
    return r >= 0 && r < g.nrow && c >= 0 && c < g.ncol && mask[static_cast<std::size_t>(r) * g.ncol + c];
  };
  std::vector<std::int32_t> stack;
  // The whole frame is the starting set of the walk, as it surrounds the catchment on every side.
  for (int wr = 0; wr < h; ++wr)
    for (int wc = 0; wc < w; ++wc)
      if (wr == 0 || wc == 0 || wr == h - 1 || wc == w - 1) {
        seen[static_cast<std::size_t>(wr) * w + wc] = 1;
        stack.push_back(wr * w + wc);
      }
  while (!stack.empty()) {
    const int i = stack.back();
    stack.pop_back();
    const int wr = i / w, wc = i % w;
    // Steps go in eight directions, so a gap that touches the outside only at a corner counts as
    // reachable and is not reported as a hole.
    for (int d = 0; d < 8; ++d) {
      const int nr = wr + kRowStep[d], nc = wc + kColStep[d];
      if (nr < 0 || nr >= h || nc < 0 || nc >= w) continue;
      std::uint8_t& s = seen[static_cast<std::size_t>(nr) * w + nc];
      if (s || inside(nr, nc)) continue;
      // Marked when pushed, not when popped, so a cell enters the stack once.
      s = 1;
      stack.push_back(nr * w + nc);
    }
  }
  for (int wr = 1; wr < h - 1; ++wr)
    for (int wc = 1; wc < w - 1; ++wc) {
      const int r = wr + r0 - 1, c = wc + c0 - 1;
      // Enclosed cells that do hold data pass; only those without data stop the run. Row and
      // column are reported from 1, and the coordinates are those of the cell's centre, hence the
      // half cell.
      if (!seen[static_cast<std::size_t>(wr) * w + wc] && !inside(wr, wc) && !g.valid(r, c))
        throw PrepError("the DEM has no data at row " + std::to_string(r + 1) + ", column " + std::to_string(c + 1) +
                        " (x " + num(g.west + (c + 0.5) * g.cell, "%.3f") + ", y " +
                        num(g.north - (r + 0.5) * g.cell, "%.3f") +
                        "), inside the catchment of the outlet; fill the hole first (for example with "
                        "gdal_fillnodata) or choose another outlet");
    }
}

// The sizes of the deck against the capacities of this build.
struct Sizes {
  // 64-bit counts, because the products can pass the int range before they are compared: 100
  // million 3-D nodes times kN1 = 30 is 3000 million.
  long long NROW, NCOL, NCELL, NNOD, NTRI, NSTR, N, NT, NN1, NUMRES;
};

// Throws for the first size in table order that exceeds its limit, so later ones may be too large
// as well. k serves only the wording of the message.
void check_capacities(const Sizes& s, bool coupled, int k) {
  struct Row {
    const char* size;
    long long value;
    const char* cap;
    long long limit, large;
    const char* what;
  };
  // A routing-only deck has no 3-D mesh, so its mesh sizes are entered as 0 and do not trip their
  // limits.
  const Row rows[] = {
      {"NROW", s.NROW, "ROWMAX", cap::ROWMAX, large::ROWMAX, "raster rows"},
      {"NCOL", s.NCOL, "COLMAX", cap::COLMAX, large::COLMAX, "raster columns"},
      {"NCELL", s.NCELL, "MAXCEL", cap::MAXCEL, large::MAXCEL, "cells"},
      {"NNOD", s.NNOD, "NODMAX", cap::NODMAX, large::NODMAX, "surface nodes"},
      {"NTRI", s.NTRI, "NTRMAX", cap::NTRMAX, large::NTRMAX, "surface triangles"},
      {"NSTR", coupled ? s.NSTR : 0, "MAXSTR", cap::MAXSTR, large::MAXSTR, "layers"},
      {"N", coupled ? s.N : 0, "NMAX", cap::NMAX, large::NMAX, "3-D nodes"},
      {"NT", coupled ? s.NT : 0, "NTEMAX", cap::NTEMAX, large::NTEMAX, "tetrahedra"},
      {"N*N1", coupled ? s.NN1 : 0, "MAXJA", cap::MAXJA, large::MAXJA, "matrix pattern slots"},
      {"NUMRES", s.NUMRES, "MAXRES", cap::MAXRES, large::MAXRES, "lakes"},
  };
  for (const Row& r : rows) {
    if (r.value <= r.limit) continue;
    std::string m = "the catchment needs " + std::string(r.size) + " = " + std::to_string(r.value) + " " + r.what +
                    " (cells of " + std::to_string(k) + " x " + std::to_string(k) + " DEM cells), more than " + r.cap +
                    " = " + std::to_string(r.limit) + " of this build of quelm; ";
    // The large preset is suggested only when it would hold this size; the other sizes are not
    // compared with it.
    if (r.value <= r.large)
      m += "the large preset (cmake --preset large) has " + std::string(r.cap) + " = " + std::to_string(r.large) +
           ", or ";
    m += "make the cells coarser with --aggregate N (--aggregate auto picks the smallest N that fits)";
    throw PrepError(m);
  }
}

// Counts from the mask alone, without building a mesh, so it is cheap enough to repeat for each
// trial aggregation. NUMRES stays 0 here; run_prep sets it once the lakes are known.
Sizes deck_sizes(const Clipped& c, int nstr) {
  const Grid& g = c.grid;
  // One flag per cell corner, so corners shared by neighbours count once. Two cells side by side
  // give 6 surface nodes, not 8, and 4 triangles.
  std::vector<std::uint8_t> corner(static_cast<std::size_t>(g.nrow + 1) * (g.ncol + 1), 0);
  long long cells = 0;
  for (int r = 0; r < g.nrow; ++r)
    for (int col = 0; col < g.ncol; ++col) {
      if (!c.mask[static_cast<std::size_t>(r) * g.ncol + col]) continue;
      ++cells;
      for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 2; ++b) corner[static_cast<std::size_t>(r + a) * (g.ncol + 1) + col + b] = 1;
    }
  long long nnod = 0;
  for (const std::uint8_t x : corner) nnod += x;
  Sizes s{};
  s.NROW = g.nrow, s.NCOL = g.ncol, s.NCELL = cells, s.NNOD = nnod, s.NTRI = 2 * cells, s.NSTR = nstr;
  // Nodes lie on nstr + 1 levels, and the prism under a triangle in one layer is counted as three
  // tetrahedra. The two cells with 3 layers give N = 6 * 4 = 24, NT = 3 * 3 * 4 = 36 and NN1 = 24
  // * 30 = 720.
  s.N = nnod * (nstr + 1), s.NT = 3LL * nstr * s.NTRI, s.NN1 = s.N * kN1;
  return s;
}

// Uses the exception as the answer, so the limits are listed in one place. The message is thrown
// away, so the 1 passed as k has no effect.
bool fits(const Sizes& s, bool coupled) {
  try {
    check_capacities(s, coupled, 1);
    return true;
  } catch (const PrepError&) {
    return false;
  }
}

}  // namespace

// An empty path returns the defaults. A file needs to name only what it changes; when a name
// occurs twice, the later line wins.
RoutingParams read_routing_params(const std::string& path) {
  RoutingParams p;
  if (path.empty()) return p;
  std::ifstream in(path);
  if (!in) throw PrepError("cannot read the routing parameter file " + path);
  // Maps the names in the file to fields of p, which the loop writes through these pointers. A new
  // parameter has to be added here or it is refused as unknown.
  const std::map<std::string, double*> keys = {
      {"channel_area", &p.channel_area},         {"channel_ks", &p.channel_ks},
      {"hillslope_ks", &p.hillslope_ks},         {"channel_width", &p.channel_width},
      {"channel_width_exp", &p.channel_width_exp}, {"hillslope_width", &p.hillslope_width},
      {"channel_hgexp1", &p.channel_hgexp1},     {"channel_hgexp2", &p.channel_hgexp2},
      {"hillslope_hgexp1", &p.hillslope_hgexp1}, {"hillslope_hgexp2", &p.hillslope_hgexp2},
      {"min_slope", &p.min_slope},               {"qscale", &p.qscale}};
  int line_no = 0;
  for (std::string line; std::getline(in, line);) {
    ++line_no;
    // Without a '#', find returns npos and substr keeps the whole line.
    line = line.substr(0, line.find('#'));
    std::istringstream ls(line);
    std::string key, value, rest;
    if (!(ls >> key)) continue;
    const auto it = keys.find(key);
    if (it == keys.end())
      throw PrepError(path + ", line " + std::to_string(line_no) + ": unknown parameter '" + key + "'");
    ls >> value;
    char* end = nullptr;
    const double v = std::strtod(value.c_str(), &end);
    // The empty test catches a name without a number, which strtod would read as 0; the further
    // read catches a second word, as in "qscale 1 2".
    if (value.empty() || *end != '\0' || (ls >> rest))
      throw PrepError(path + ", line " + std::to_string(line_no) + ": '" + key + "' needs one number");
    *it->second = v;
  }
  auto positive = [&](const char* name, double v) {
    if (!(v > 0.0)) throw PrepError(path + ": " + name + " must be positive");
  };
  positive("channel_area", p.channel_area);
  positive("channel_ks", p.channel_ks);
  positive("hillslope_ks", p.hillslope_ks);
  positive("channel_width", p.channel_width);
  positive("min_slope", p.min_slope);
  positive("qscale", p.qscale);
  // Unlike the channel width, zero is allowed here.
  if (p.hillslope_width < 0.0) throw PrepError(path + ": hillslope_width must not be negative");
  for (const auto& [e1, e2, name] : {std::tuple{p.channel_hgexp1, p.channel_hgexp2, "channel"},
                                     std::tuple{p.hillslope_hgexp1, p.hillslope_hgexp2, "hillslope"}}) {
    if (!(e1 >= 0.0 && e1 <= 1.0 && e2 >= 0.0 && e2 <= 1.0))
      throw PrepError(path + ": the " + std::string(name) + " hydraulic-geometry exponents must lie in [0, 1]");
    // With both exponents in [0, 1] this fails only for hgexp1 = 0 with hgexp2 = 1. For 0.3 and
    // 0.5 it gives 1 - 0.5 + 0.2 = 0.7.
    if (!(1.0 - e2 + 2.0 / 3.0 * e1 > 0.0))
      throw PrepError(path + ": the " + std::string(name) + " exponents give 1 - hgexp2 + (2/3) hgexp1 <= 0");
  }
  return p;
}

// The terrain stages on a grid already in memory, timed, with no files read or written. It leaves
// out the hole and capacity checks, lakes and base, and k has to be a real cell count, since auto
// is resolved only in run_prep.
Report process_terrain(const Grid& g, int k) {
  Report rep;
  Stopwatch sw(rep);
  const Flood f = flood_from_edges(g);
  sw.lap("filling");
  const std::vector<Outflow> flow = flow_directions(g, f);
  sw.lap("directions");
  const std::vector<double> area = contributing_area(g, f, flow);
  sw.lap("accumulation");
  // Default options carry no outlet point, so find_outlet takes the lowest cell on the edge of the
  // data.
  Options opt;
  const std::int64_t outlet = find_outlet(opt, g, f, area);
  const std::vector<std::uint8_t> mask = catchment_of(g, f, flow, outlet);
  Clipped c = clip_and_aggregate(g, f.filled, mask, outlet, k);
  sw.lap("clipping and aggregation");
  const Network net = build_network(c.grid, c.mask, c.outlet);
  sw.lap("network");
  rep.NROW = c.grid.nrow, rep.NCOL = c.grid.ncol, rep.NCELL = static_cast<int>(net.sequence.size());
  rep.aggregate = k, rep.cell = c.grid.cell, rep.dropped = net.dropped;
  rep.peak_rss_kb = peak_rss_kb();
  return rep;
}

// Takes the options by value because it fills in the routing parameters. Those are read first, so
// a mistake in that file shows before the longer work on the DEM.
Report run_prep(Options opt) {
  Report rep;
  Stopwatch sw(rep);
  opt.routing = read_routing_params(opt.params);
  std::string srs_name, wkt;
  const Grid g = read_dem(opt.dem, srs_name, wkt);
  sw.lap("reading");
  const Flood f = flood_from_edges(g);
  sw.lap("filling");
  const std::vector<Outflow> flow = flow_directions(g, f);
  sw.lap("directions");
  const std::vector<double> area = contributing_area(g, f, flow);
  sw.lap("accumulation");
  const std::int64_t outlet = find_outlet(opt, g, f, area);
  const std::vector<std::uint8_t> mask = catchment_of(g, f, flow, outlet);
  // Done on the DEM's own cells, before aggregation.
  check_no_data_inside(g, mask);
  const bool coupled = !opt.routing_only;
  int k = opt.aggregate;
  Clipped c;
  if (k == 0) {
    // Start below the smallest aggregation that can fit: the catchment's
    // window and its cells against the raster and cell capacities.
    long long cells = 0;
    int r0 = g.nrow, r1 = -1, c0 = g.ncol, c1 = -1;
    for (int r = 0; r < g.nrow; ++r)
      for (int col = 0; col < g.ncol; ++col)
        if (mask[static_cast<std::size_t>(r) * g.ncol + col])
          ++cells, r0 = std::min(r0, r), r1 = std::max(r1, r), c0 = std::min(c0, col), c1 = std::max(c1, col);
    // Rows and columns shrink with k, cell counts with its square, hence the roots. The factor 0.9
    // starts the search a little low: 100 times too many cells would need about 10, and the search
    // begins at 9.
    const double need = std::max({static_cast<double>(r1 - r0 + 1) / cap::ROWMAX,
                                  static_cast<double>(c1 - c0 + 1) / cap::COLMAX,
                                  0.9 * std::sqrt(static_cast<double>(cells) / cap::MAXCEL),
                                  0.9 * std::sqrt(static_cast<double>(cells) / cap::NODMAX)});
    // Each trial clips again from the full grid, and c keeps the result of the last one, which the
    // rest of the run uses.
    for (k = std::max(1, static_cast<int>(need));; ++k) {
      c = clip_and_aggregate(g, f.filled, mask, outlet, k);
      if (fits(deck_sizes(c, opt.nstr), coupled)) break;  // the lakes' count does not shrink
      // A grid of one cell cannot shrink further; leaving here ends the search and lets the checks
      // below report the problem.
      if (c.grid.nrow <= 1 && c.grid.ncol <= 1) break;
    }
  } else {
    if (k < 1) throw PrepError("--aggregate needs a positive number of cells or auto");
    c = clip_and_aggregate(g, f.filled, mask, outlet, k);
  }
  sw.lap("clipping and aggregation");
  Network net = build_network(c.grid, c.mask, c.outlet);
  // Also reached when aggregation merges a small catchment into one cell, which the message points
  // out.
  if (net.sequence.size() < 2)
    throw PrepError("the catchment of the outlet (row " + std::to_string(outlet / g.ncol + 1) + ", column " +
                    std::to_string(outlet % g.ncol + 1) +
                    ") is a single cell" + (k > 1 ? " after aggregation" : "") +
                    "; give the outlet with --outlet X Y and a --snap distance that reaches the stream");
  std::vector<std::uint8_t> lake;
  std::vector<Lake> lakes;
  if (!opt.lakes.empty()) {
    lake = aggregate_flags(g, read_lakes(opt.lakes, g, wkt), mask, c, k);
    // c.outlet indexes the clipped grid, so this test has to follow the aggregation of the lake
    // flags.
    if (lake[static_cast<std::size_t>(c.outlet)])
      throw PrepError("the outlet lies in a lake of " + opt.lakes + "; give an outlet downstream of the lake");
    lakes = route_lakes(c.grid, c.mask, lake, net, c.outlet);
    if (net.sequence.empty()) throw PrepError("the lakes of " + opt.lakes + " leave the network without an order");
  }
  std::vector<double> base;
  // A routing-only deck has no mesh, so the base file is not even opened.
  if (!opt.base.empty() && coupled) {
    const std::vector<double> fine = read_base(opt.base, g);
    // Checks the single DEM cells before they are averaged, so a bad value cannot vanish in a
    // mean. NaN fails too, and cells outside the catchment may hold anything. With 500 columns,
    // index 1205 is reported as row 3, column 206.
    for (std::size_t i = 0; i < fine.size(); ++i)
      if (mask[i] && !(fine[i] > 0.0))
        throw PrepError("the base raster " + opt.base + " gives no positive thickness at row " +
                        std::to_string(i / g.ncol + 1) + ", column " + std::to_string(i % g.ncol + 1) +
                        " (x " + num(g.west + (static_cast<double>(i % g.ncol) + 0.5) * g.cell, "%.3f") + ", y " +
                        num(g.north - (static_cast<double>(i / g.ncol) + 0.5) * g.cell, "%.3f") +
                        "), inside the catchment; every catchment cell needs a positive mesh thickness");
    base = aggregate_mean(g, fine, mask, c, k);
  }
  Sizes sizes = deck_sizes(c, opt.nstr);
  sizes.NUMRES = static_cast<long long>(lakes.size());
  // Needed after auto as well, because the lake count was still 0 during the search. It stands
  // before write_deck, so a deck that is too large leaves no files.
  check_capacities(sizes, coupled, k);
  sw.lap("network");

  // Holds references to these locals and copies nothing, so they must live until write_deck
  // returns. The values follow the order of the fields in DeckInput.
  DeckInput in{opt, g, c, net, srs_name, outlet, k, lake, lakes, base};
  write_deck(in, rep);
  sw.lap("writing");
  rep.aggregate = k;
  rep.peak_rss_kb = peak_rss_kb();
  return rep;
}

}  // namespace quelm::prep
