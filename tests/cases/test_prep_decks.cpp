// quelm-prep end to end: synthetic terrains written as GeoTIFF (and one as
// an ESRI ASCII grid) by the test, turned into decks by the quelm-prep
// command, and run by quelm.  The decks pass quelm's own network checks;
// rain on the V valley gives the outlet plateau rain x area in a
// routing-only run; a fractal terrain, aggregated, runs coupled with the
// catchment's water balance closed; and the refusals say what to do.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/case_run.hpp"
#include "unit/prep/synthetic.hpp"

namespace quelm {
namespace {

using namespace test;

struct PrepRun {
  int status = -1;
  std::string out, err;
};

// Runs quelm-prep with args in dir; its outputs go to files there.
PrepRun prep_command(const TempDir& dir, const std::string& args) {
  const std::string cmd = "cd '" + dir.path() + "' && '" + QUELM_PREP_BINARY + "' " + args +
                          " > prep_out.txt 2> prep_err.txt";
  const int rc = std::system(cmd.c_str());
  PrepRun r;
  r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  r.out = dir.read("prep_out.txt");
  r.err = dir.read("prep_err.txt");
  return r;
}

// The values of a deck raster, rows from the north.
std::vector<std::vector<double>> deck_raster(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  for (int k = 0; k < 6; ++k) std::getline(in, line);
  std::vector<std::vector<double>> rows;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::vector<double> row;
    for (double v; ls >> v;) row.push_back(v);
    if (!row.empty()) rows.push_back(row);
  }
  return rows;
}

// Writes g as an ESRI ASCII grid.
void write_ascii_grid(const std::string& path, const Grid& g) {
  std::ofstream out(path);
  out << "ncols " << g.ncol << "\nnrows " << g.nrow << "\nxllcorner " << g.west << "\nyllcorner "
      << g.north - g.nrow * g.cell << "\ncellsize " << g.cell << "\nNODATA_value -9999\n";
  out.precision(10);
  for (int r = 0; r < g.nrow; ++r) {
    for (int c = 0; c < g.ncol; ++c) out << (c ? " " : "") << at(g, r, c);
    out << "\n";
  }
}

Grid flat_with_notch() {
  Grid g = blank(13, 13);
  std::fill(g.z.begin(), g.z.end(), 20.0);
  for (int r = 2; r <= 10; ++r)
    for (int c = 2; c <= 10; ++c) at(g, r, c) = 10.0;
  at(g, 11, 6) = 9.0;
  at(g, 12, 6) = 8.0;
  return g;
}

Grid plane_with_pit() {
  Grid g = plane(15, 15, 0.01, 0.02);
  at(g, 7, 7) -= 3.0;
  return g;
}

TEST(PrepDecks, GeneratedDecksPassTheNetworkChecksOfQuelm) {
  struct Case {
    const char* name;
    Grid grid;
    const char* file;
    std::string args;
    int cells;  // expected catchment cells, 0 when not known in advance
  };
  const Case cases[] = {
      {"tilted plane", plane(12, 16, 0.05, 0.02), "dem.tif", "", 0},
      {"V valley (ESRI ASCII grid)", v_valley(20, 15, 0.1, 0.005), "dem.asc", "", 20 * 15},
      {"pit", plane_with_pit(), "dem.tif", "", 0},
      // Everything drains through the notch: the flat, its walls' inner
      // halves and the notch's edge cell.
      {"flat behind a notch", flat_with_notch(), "dem.tif", "", 0},
      {"fractal, aggregated", fractal(60, 10.0, 3), "dem.tif", "--aggregate 3", 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TempDir dir;
    if (std::string(k.file).ends_with(".asc")) {
      write_ascii_grid(dir.file(k.file), k.grid);
    } else {
      write_geotiff(dir.file(k.file), k.grid);
    }
    const PrepRun p = prep_command(dir, std::string(k.file) + " deck --routing-only --tmax 200 --dt 10 " + k.args);
    ASSERT_EQ(p.status, 0) << p.err;
    const std::vector<std::string> seq = lines_of(dir.read("deck/cellseq"));
    ASSERT_GT(seq.size(), 2u);
    if (k.cells) {
      EXPECT_EQ(static_cast<int>(seq.size()) - 1, k.cells);
    }
    // The zone raster marks exactly the cells of the sequence.
    int zone_cells = 0;
    for (const auto& row : deck_raster(dir.file("deck/zone")))
      for (const double v : row) zone_cells += v != 0.0;
    EXPECT_EQ(zone_cells, static_cast<int>(seq.size()) - 1);
    // quelm reads the deck, checks the network and routes 200 s.
    const int status = run_program(dir.file("deck"));
    EXPECT_EQ(status, 0) << dir.read("deck/listing.txt");
    EXPECT_EQ(series_rows(dir.read("deck/celldis.txt")).size(), 20u);
  }
  // The flat: its 81 cells, the notch and its edge cell, and the walls that
  // fall towards them.
  TempDir dir;
  write_geotiff(dir.file("dem.tif"), flat_with_notch());
  ASSERT_EQ(prep_command(dir, "dem.tif deck --routing-only").status, 0);
  const auto dem = deck_raster(dir.file("deck/dem"));
  int flat_cells = 0;
  for (const auto& row : dem)
    for (const double v : row) flat_cells += v == 10.0;
  EXPECT_EQ(flat_cells, 81);
}

TEST(PrepDecks, VValleyRoutingOnlyPlateauIsRainTimesArea) {
  TempDir dir;
  const Grid g = v_valley(25, 19, 0.1, 0.005);
  write_geotiff(dir.file("valley.tif"), g);
  // A threshold between the hillslope areas (at most about 12 cells) and
  // the channel's (at least about 14 cells) of 100 m2.
  dir.write("routing.txt",
            "channel_area 1300   # m2\nchannel_ks 40\nhillslope_ks 20\nchannel_width 2\nmin_slope 0.001\n");
  constexpr double rain = 1.0e-5, tmax = 6 * 3600.0;
  const PrepRun p = prep_command(dir, "valley.tif deck --routing-only --params routing.txt --dt 30 --tmax 21600 "
                                      "--rain 1e-5 --rain-end 1e9");
  ASSERT_EQ(p.status, 0) << p.err;
  // Channel cells (Strickler coefficient 40) exactly along the valley line.
  const auto ks = deck_raster(dir.file("deck/route09"));
  ASSERT_EQ(ks.size(), 25u);
  for (int r = 0; r < 25; ++r)
    for (int c = 0; c < 19; ++c) EXPECT_EQ(ks[r][c], c == 9 ? 40.0 : 20.0) << r << " " << c;
  // The outlet: the south end of the valley line, pointing to itself.
  const auto dir3 = deck_raster(dir.file("deck/route03"));
  EXPECT_EQ(dir3[24][9], 5.0);
  EXPECT_EQ(dir3[10][9], 4.0);  // the channel flows south

  ASSERT_EQ(run_program(dir.file("deck")), 0) << dir.read("deck/listing.txt");
  const auto q = series_rows(dir.read("deck/celldis.txt"));
  ASSERT_FALSE(q.empty());
  EXPECT_NEAR(q.back()[0], tmax, 1e-6);
  const double area = 25 * 19 * 100.0, expected = rain * area;
  const double outlet = q.back()[1] + q.back()[2];
  std::printf("outlet %.6e m3/s against rain x area %.6e\n", outlet, expected);
  EXPECT_NEAR(outlet, expected, 0.01 * expected);
  // The plateau has been reached: an hour earlier it was no different.
  const auto& hour_before = q[q.size() - 1 - 120];
  EXPECT_NEAR(hour_before[1] + hour_before[2], expected, 0.01 * expected);
}

// A V valley with a dam 1 m high across row 16 (lower than the valley's
// head, so the lake spills over the dam): the valley behind it is a
// depression, and the lakes raster marks the cells the filling raises, as a
// survey of the lake would.  Writes valley.tif and lakes.tif into `dir`;
// returns the number of lake cells.
int write_dammed_valley(TempDir& dir) {
  Grid g = v_valley(25, 19, 0.02, 0.01);
  const double crest = at(g, 16, 9) + 1.0;
  for (int c = 0; c < g.ncol; ++c) at(g, 16, c) = std::max(at(g, 16, c), crest);
  const prep::Flood f = prep::flood_from_edges(g);
  Grid lakes = blank(25, 19);
  int lake_cells = 0;
  for (std::size_t i = 0; i < g.z.size(); ++i)
    if (f.filled[i] > g.z[i] + 1e-9) lakes.z[i] = 1.0, ++lake_cells;
  write_geotiff(dir.file("valley.tif"), g);
  write_geotiff(dir.file("lakes.tif"), lakes);
  return lake_cells;
}

TEST(PrepDecks, LakeBehindADamPassesTheRainOnOnceFull) {
  TempDir dir;
  const int lake_cells = write_dammed_valley(dir);
  ASSERT_GT(lake_cells, 30);
  constexpr double rain = 1.0e-5;
  const PrepRun p = prep_command(dir, "valley.tif deck --lakes lakes.tif --routing-only --dt 30 --tmax 43200 "
                                      "--rain 1e-5 --rain-end 1e9");
  ASSERT_EQ(p.status, 0) << p.err;
  // One lake, of the surveyed cells, held by one reservoir cell off the lake.
  int marked = 0;
  for (const auto& row : deck_raster(dir.file("deck/lakes")))
    for (const double v : row) marked += v == 1.0;
  EXPECT_EQ(marked, lake_cells);
  const std::vector<std::string> res = lines_of(dir.read("deck/reservoir"));
  ASSERT_FALSE(res.empty());
  EXPECT_EQ(res[0].substr(0, 1), "1");
  int reservoir_cells = 0;
  for (std::size_t k = 1; k < res.size(); ++k) {
    std::istringstream ls(res[k]);
    int n = 0, tipo = 0, r = 0;
    ls >> n >> tipo >> r;
    reservoir_cells += tipo == 1 && r == 1;
  }
  EXPECT_EQ(reservoir_cells, 1);
  EXPECT_EQ(static_cast<int>(res.size()) - 1, 25 * 19 - lake_cells);  // one record per cell off the lake

  ASSERT_EQ(run_program(dir.file("deck")), 0) << dir.read("deck/listing.txt");
  const auto q = series_rows(dir.read("deck/celldis.txt"));
  ASSERT_FALSE(q.empty());
  // A routing-only run's input falls on every cell, the lake's entering at
  // its reservoir cell as in a coupled run: at the plateau the lake, full,
  // passes on all of it.
  const double expected = rain * (25 * 19) * 100.0, outlet = q.back()[1] + q.back()[2];
  std::printf("outlet %.6e m3/s against rain x area %.6e\n", outlet, expected);
  EXPECT_NEAR(outlet, expected, 0.01 * expected);
}

TEST(PrepDecks, CoupledLakeStartsFullWithoutFloodingItsReservoirCell) {
  // The lake behind the dam, coupled to the subsurface.  It starts full, so
  // its reservoir cell (on the dam crest) holds the lake's 2 m over its area
  // from the start.  That storage is the lake's, not water standing on the
  // one cell: the crest's nodes see at most the lake level above the crest
  // (0 here), never the storage over the cell's area (82 m).
  TempDir dir;
  const int lake_cells = write_dammed_valley(dir);
  const PrepRun p = prep_command(dir, "valley.tif deck --lakes lakes.tif --dt 30 --tmax 600 --rain 1e-5 --rain-end 1e9");
  ASSERT_EQ(p.status, 0) << p.err;
  ASSERT_EQ(run_program(dir.file("deck")), 0) << dir.read("deck/listing.txt");

  int cell = 0;
  const std::vector<std::string> res = lines_of(dir.read("deck/reservoir"));
  for (std::size_t k = 1; k < res.size(); ++k) {
    std::istringstream ls(res[k]);
    int n = 0, tipo = 0, r = 0;
    ls >> n >> tipo >> r;
    if (tipo != 0) cell = n;
  }
  ASSERT_GT(cell, 0);
  const double lake_volume = 2.0 * lake_cells * 100.0;  // --lake-depth 2 over the lake's area
  const std::vector<Snapshot> pond = snapshots(dir.read("deck/cellpond.txt"));
  ASSERT_GE(pond.size(), 2u);
  const auto at_cell = [&](const Snapshot& s) {
    for (const auto& row : s.rows)
      if (row.size() >= 2 && static_cast<int>(row[0]) == cell) return row[1];
    return -1.0;
  };
  EXPECT_NEAR(at_cell(pond.front()) * 100.0, lake_volume, 1e-9 * lake_volume);
  // Full, the lake passes its inflow on: its storage stays (within the rain
  // on the lake over the run).
  EXPECT_NEAR(at_cell(pond.back()) * 100.0, lake_volume, 1e-5 * lake_cells * 100.0 * 600.0);

  // The crest cell's corner nodes (surface nodes run west to east from the
  // north-west corner, 20 to a row).
  const int col = (cell - 1) / 25 + 1, row = 25 - (cell - 1) % 25;
  const Snapshot heads = last_snapshot(dir.read("deck/surfhead.txt"));
  ASSERT_EQ(heads.rows.size(), 26u * 20u);
  for (const int n : {(row - 1) * 20 + col, (row - 1) * 20 + col + 1, row * 20 + col, row * 20 + col + 1}) {
    const double h = heads.rows[static_cast<std::size_t>(n - 1)][3];
    EXPECT_LT(h, 0.1) << "node " << n;
  }
}

TEST(PrepDecks, LakePolygonGivesTheLakeOfTheSameCellsAsARasterMask) {
  // A rectangle over rows 10..15 and columns 7..11 of the dammed valley, as
  // a polygon (GeoJSON, in the DEM's coordinate system) and as a raster.
  Grid g = v_valley(25, 19, 0.02, 0.01);
  const double crest = at(g, 16, 9) + 1.0;
  for (int c = 0; c < g.ncol; ++c) at(g, 16, c) = std::max(at(g, 16, c), crest);
  Grid mask = blank(25, 19);
  for (int r = 10; r <= 15; ++r)
    for (int c = 7; c <= 11; ++c) at(mask, r, c) = 1.0;
  TempDir dir;
  write_geotiff(dir.file("valley.tif"), g);
  write_geotiff(dir.file("lake.tif"), mask);
  const double x0 = g.west + 70, x1 = g.west + 120, y0 = g.north - 160, y1 = g.north - 100;
  char poly[600];
  std::snprintf(poly, sizeof poly,
                R"({"type": "FeatureCollection", "crs": {"type": "name", "properties": {"name": "urn:ogc:def:crs:EPSG::32632"}},
 "features": [{"type": "Feature", "properties": {"name": "dam lake"}, "geometry": {"type": "Polygon",
 "coordinates": [[[%.1f, %.1f], [%.1f, %.1f], [%.1f, %.1f], [%.1f, %.1f], [%.1f, %.1f]]]}}]})",
                x0, y0, x1, y0, x1, y1, x0, y1, x0, y0);
  dir.write("lake.geojson", poly);
  for (const char* lakes : {"lake.tif", "lake.geojson"}) {
    const PrepRun p = prep_command(dir, std::string("valley.tif ") + lakes + "_deck --lakes " + lakes +
                                            " --routing-only --tmax 300 --dt 30");
    ASSERT_EQ(p.status, 0) << lakes << ": " << p.err;
  }
  int cells = 0;
  for (const auto& row : deck_raster(dir.file("lake.tif_deck/lakes")))
    for (const double v : row) cells += v == 1.0;
  EXPECT_EQ(cells, 30);
  for (const char* f : {"lakes", "reservoir", "reschar", "cellseq", "route03", "route04"})
    EXPECT_EQ(dir.read(std::string("lake.geojson_deck/") + f), dir.read(std::string("lake.tif_deck/") + f)) << f;
  EXPECT_EQ(run_program(dir.file("lake.geojson_deck")), 0) << dir.read("lake.geojson_deck/listing.txt");
}

TEST(PrepDecks, BaseRasterGivesEveryCellItsMeshThickness) {
  // A thickness growing 0.1 m per column eastwards, 1 m in the first; cells
  // of 5 x 5 take the mean of their columns: 1.2, 1.7 and 2.2 m.
  TempDir dir;
  write_geotiff(dir.file("valley.tif"), v_valley(20, 15, 0.1, 0.005));
  Grid base = blank(20, 15);
  for (int r = 0; r < 20; ++r)
    for (int c = 0; c < 15; ++c) at(base, r, c) = 1.0 + 0.1 * c;
  write_geotiff(dir.file("base.tif"), base);
  const PrepRun p = prep_command(dir, "valley.tif deck --base base.tif --aggregate 5 --tmax 60");
  ASSERT_EQ(p.status, 0) << p.err;
  const auto b = deck_raster(dir.file("deck/base"));
  ASSERT_EQ(b.size(), 4u);
  for (const auto& row : b) {
    ASSERT_EQ(row.size(), 3u);
    EXPECT_NEAR(row[0], 1.2, 1e-9);
    EXPECT_NEAR(row[1], 1.7, 1e-9);
    EXPECT_NEAR(row[2], 2.2, 1e-9);
  }
  EXPECT_EQ(lines_of(dir.read("deck/demparm"))[4].substr(0, 2), "3 ");  // IVERT 3
  ASSERT_EQ(run_program(dir.file("deck")), 0) << dir.read("deck/listing.txt");
  EXPECT_NE(dir.read("deck/demlog.txt").find("(TYPE OF VERTICAL DISCRETIZATION)=      3"), std::string::npos);
  // A catchment cell without thickness is refused.
  at(base, 3, 7) = 0.0;
  write_geotiff(dir.file("base.tif"), base);
  const PrepRun bad = prep_command(dir, "valley.tif deck2 --base base.tif");
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("no positive thickness at row 4, column 8"), std::string::npos) << bad.err;
}

TEST(PrepDecks, FractalTerrainRunsCoupledWithTheCatchmentBalanceClosed) {
  TempDir dir;
  write_geotiff(dir.file("fractal.tif"), fractal(500, 10.0, 11));
  constexpr double rain = 5.0e-5, rain_end = 600.0;
  const PrepRun p = prep_command(dir, "fractal.tif deck --aggregate 25 --tmax 1200 --rain 5e-5 --rain-end 600");
  ASSERT_EQ(p.status, 0) << p.err;
  const int cells = static_cast<int>(lines_of(dir.read("deck/cellseq")).size()) - 1;
  EXPECT_GT(cells, 50);  // a real catchment, not a strip along the edge
  const double cell_area = 250.0 * 250.0;
  ASSERT_EQ(run_program(dir.file("deck")), 0) << dir.read("deck/listing.txt");

  // Rain: the potential flux of every step times its length.
  double rain_volume = 0.0;
  for (const auto& r : series_rows(dir.read("deck/atmflux.txt"))) rain_volume += r[1] * r[3];
  EXPECT_NEAR(rain_volume, rain * rain_end * cells * cell_area, 0.02 * rain_volume);
  // Subsurface storage change, water left on the cells, outlet volume.
  const std::string bal = dir.read("deck/balance.txt");
  const double dsub = series_rows(bal).back()[6] - initial_volume(bal);
  double surf = 0.0;
  for (const double depth : last_snapshot(dir.read("deck/cellpond.txt")).column(1)) surf += depth * cell_area;
  double out = 0.0, t0 = 0.0, q0 = 0.0;
  for (const auto& r : series_rows(dir.read("deck/celldis.txt"))) {
    const double t = r[0], q = r[1] + r[2];
    out += (t - t0) * 0.5 * (q + q0);
    t0 = t, q0 = q;
  }
  const double error = dsub + surf + out - rain_volume;
  std::printf("rain %.2f  subsurface %.2f  cells %.2f  outlet %.2f  error %.3f (%.3f %% of the rain)\n",
              rain_volume, dsub, surf, out, error, 100.0 * error / rain_volume);
  EXPECT_GT(dsub, 0.0);
  EXPECT_GT(out, 0.0);
  EXPECT_LT(std::fabs(error), 0.01 * rain_volume);
}

TEST(PrepDecks, RefusalsSayWhatIsWrongAndWhatToDo) {
  struct Case {
    const char* name;
    Grid grid;
    int epsg;
    double cell_y;
    std::string args;
    std::vector<std::string> says;
  };
  Grid hole = v_valley(20, 15, 0.1, 0.005);
  at(hole, 8, 4) = std::nan("");
  const Case cases[] = {
      {"geographic coordinates", plane(10, 10, 0.01, 0.01), 4326, 0.0, "", {"geographic", "gdalwarp -t_srs"}},
      {"rectangular cells", plane(10, 10, 0.01, 0.01), 32632, 12.0, "", {"square cells", "gdalwarp"}},
      {"outlet outside the raster", plane(10, 10, 0.01, 0.01), 32632, 0.0, "--outlet 0 0", {"outside the raster"}},
      {"no data inside the catchment", hole, 32632, 0.0, "", {"no data at row 9, column 5", "gdal_fillnodata"}},
      // 2100 columns draining east along each row: the catchment of a row's
      // end is the whole row, wider than any build's raster.
      {"above the capacities", plane(3, 2100, 0.01, 0.0), 32632, 0.0, "", {"COLMAX", "--aggregate"}},
      {"unknown routing parameter", plane(10, 10, 0.01, 0.01), 32632, 0.0, "--params bad.txt",
       {"bad.txt, line 2", "unknown parameter 'chanel_ks'"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TempDir dir;
    write_geotiff(dir.file("dem.tif"), k.grid, k.epsg, k.cell_y);
    dir.write("bad.txt", "channel_area 1e4\nchanel_ks 30\n");
    const PrepRun p = prep_command(dir, "dem.tif deck " + k.args);
    EXPECT_EQ(p.status, 1);
    for (const std::string& s : k.says) EXPECT_NE(p.err.find(s), std::string::npos) << p.err;
    EXPECT_FALSE(dir.exists("deck/quelm.fnames"));
  }
  // The capacity refusal's own remedy: the smallest aggregation that fits.
  TempDir dir;
  write_geotiff(dir.file("dem.tif"), plane(3, 2100, 0.01, 0.0));
  const PrepRun p = prep_command(dir, "dem.tif deck --aggregate auto --routing-only --tmax 20");
  ASSERT_EQ(p.status, 0) << p.err;
  EXPECT_EQ(deck_raster(dir.file("deck/dem"))[0].size(), 1050u);
  EXPECT_EQ(run_program(dir.file("deck")), 0) << dir.read("deck/listing.txt");
}

}  // namespace
}  // namespace quelm
