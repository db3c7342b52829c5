/*
 * Turns a clipped catchment and its flow network into the directory of text files that a quelm run
 * reads. The datum shift and the channel cells are settled first, because the later rasters,
 * reservoir levels and README depend on them. Rasters share one writer that takes a callback per
 * cell, while parameter files are templates whose tags are filled from one table of values. The
 * list in quelm.fnames is put together last from the names used before it, so renaming a file
 * means changing both places. The README reads sizes back from the report, and a failed write
 * throws PrepError with earlier files left in place.
 */
#include "deck.hpp"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

namespace quelm::prep {

namespace {

// The default keeps six significant digits, so 1234567 becomes 1.23457e+06. Callers that need
// coordinates, times or ratios more exactly pass their own format. The result is limited to 63
// characters by the buffer.
std::string num(double v, const char* fmt = "%.6g") {
  char buf[64];
  std::snprintf(buf, sizeof buf, fmt, v);
  return buf;
}

// Binary mode keeps line ends as a bare newline on every platform. A failed open leaves the stream
// in a failed state and the insertion does nothing, so the one test after it covers opening as
// well as writing.
void write_file(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
  if (!out) throw PrepError("cannot write " + p.string());
}

// The built-in templates.  @NAME@ stands for a value of the run.
const char* kParmCoupled = R"(0 0 0                      IPRT1, unused, TRAFLAG
2 1.0E-3 0                 ISIMGR (subsurface and routing) PONDH_MIN IVELREC
0 1.0E-2                   KSLOPE TOLKSL
-1.0 -0.5 -2.0 -0.25       PKRL PKRR PSEL PSER
-3.0 -2.0 -1.0 0.0         PDSE1L PDSE1R PDSE2L PDSE2R
0 0 0                      ISFONE ISFCVG DUPUIT
1.0 1 1                    TETAF LUMP IOPT (backward Euler, lumped storage, Picard)
0 1.0                      NLRELX OMEGA
0 1.0E-5 1.0E-2 1.0E+9     L2NORM TOLUNS TOLSWI ERNLMX
15 5 10                    ITUNS ITUNS1 ITUNS2
0 500 1.0E-14              ISOLV ITMXCG TOLCG
5.0 1.0 20.0 @TMAX@        DELTAT DTMIN DTMAX TMAX
0.0 1.2 0.0 0.5            DTMAGA DTMAGM DTREDS DTREDM
0 0 @PRINT_TIMES@          IPRT VTKFLAG NPRT TIMPRT
0                          NUMVP NODVP
0                          NR
1 @QOUTCEL@                NQOUT QOUTCEL (the outlet)
)";

// DELTAT, DTMIN and DTMAX all receive the same value, which together with factors of 1.0 and
// increments of 0.0 leaves the step no room to change during the run.
const char* kParmRouting = R"(0 0 0                      IPRT1, unused, TRAFLAG
3 0.01 0                   ISIMGR (routing only) PONDH_MIN IVELREC
0 1.0E-2                   KSLOPE TOLKSL
-1.0 -0.5 -2.0 -0.25       PKRL PKRR PSEL PSER
-3.0 -2.0 -1.0 0.0         PDSE1L PDSE1R PDSE2L PDSE2R
0 0 0                      ISFONE ISFCVG DUPUIT
1.0 0 1                    TETAF LUMP IOPT
0 1.0                      NLRELX OMEGA
0 1.0E-10 1.0E-10 1.0E+9   L2NORM TOLUNS TOLSWI ERNLMX
10 4 8                     ITUNS ITUNS1 ITUNS2
0 500 1.0E-14              ISOLV ITMXCG TOLCG
@DT@ @DT@ @DT@ @TMAX@      DELTAT DTMIN DTMAX TMAX (the routing step)
0.0 1.0 0.0 1.0            DTMAGA DTMAGM DTREDS DTREDM
0 0 @PRINT_TIMES@          IPRT VTKFLAG NPRT TIMPRT
0                          NUMVP NODVP
0                          NR
1 @QOUTCEL@                NQOUT QOUTCEL (the outlet)
)";

// The text ends right after the MATERIALS tag without a newline, because the rows put in its place
// each bring their own.
const char* kSoil = R"(-100.0                     PMIN
0 0.0                      IPEAT FEDTRA
0.02 0.5                   CBETA0 CANG
-0.1 -0.25 -10.0 0.5 1.0 0.2   FEDWET FEDOPT FEDWLT ZROOT FEDDIS FEDCMP
0                          IVGHU (van Genuchten)
1.5 2.0 0.5 -0.3 0.05      HUALFA HUBETA HUGAMA HUPSIA HUSWR
3.0                        HUN
-1.0 0.25                  HUA HUB
0.5 0.08 -0.2              BCBETA BCRMC BCPSAT
@MATERIALS@)";

// One row of soil properties without a line end. The same row is repeated for every layer, so the
// built-in soil is uniform with depth; layered soils need a template of their own.
const char* kMaterialRow = "1.0E-5 1.0E-5 1.0E-5 1.0E-4 0.40 1.8 0.05 -1.0";

const char* kIc = R"(4 0                        INDP (hydrostatic, water table below the surface) IPOND
@WATER_TABLE@                        WTPOS (depth of the water table)
)";

// Two time blocks: the rain rate from time 0, then a rate of 0 from the end of the rain. Being
// step-wise, the rate drops at that time instead of sloping down towards it.
const char* kAtm = R"(1 1                        HSPATM (one rate) IATMIN (step-wise)
0.0
@RAIN@
@RAIN_END@
0.0
)";

// Takes the same two blocks as the atmospheric file, since a routing-only run gets its water
// directly on the cells and not through the subsurface files.
const char* kSurfinp = R"(1 0                        mode (one value for all cells), off-switch
0.0
@RAIN@
@RAIN_END@
0.0
)";

// The search goes on behind the inserted value, so a value that contains its own tag cannot loop
// for ever. Both @ signs belong to the tag, which keeps RAIN from matching inside @RAIN_END@. Keys
// are applied in the order given, and a tag without a key stays in the text as it is.
std::string substitute(std::string text, const std::vector<std::pair<std::string, std::string>>& values) {
  for (const auto& [key, value] : values) {
    const std::string tag = "@" + key + "@";
    for (std::size_t p = text.find(tag); p != std::string::npos; p = text.find(tag, p + value.size()))
      text.replace(p, tag.size(), value);
  }
  return text;
}

// A file of this name in the template directory wins over the built-in text, and a missing one
// falls back to it, so the directory may hold just the templates that differ. The tags are not
// filled here: the caller passes the result through substitute, so a user's template can use the
// same tags.
std::string template_text(const Options& opt, const char* name, const char* builtin) {
  if (!opt.template_dir.empty()) {
    const fs::path p = fs::path(opt.template_dir) / name;
    if (fs::exists(p)) {
      std::ifstream in(p, std::ios::binary);
      std::ostringstream s;
      s << in.rdbuf();
      return s.str();
    }
  }
  return builtin;
}

// One raster in quelm's layout: six header lines, then the rows from the
// north, west to east; value(r, c) gives the text of a cell.
void write_raster(const fs::path& p, const Grid& g, const std::function<void(std::string&, int, int)>& value) {
  std::string t;
  // An estimate of eight characters per cell plus the header, widened before the product so that a
  // large grid does not overflow int. A wrong guess only costs a reallocation.
  t.reserve(static_cast<std::size_t>(g.size()) * 8 + 256);
  t += "north: " + num(g.north, "%.6f") + "\n";
  // The south and east edges are derived from the north-west corner, so they agree with the rows
  // and columns: north 100 with 10 rows of 5 m gives south 50.
  t += "south: " + num(g.north - g.nrow * g.cell, "%.6f") + "\n";
  t += "east:  " + num(g.west + g.ncol * g.cell, "%.6f") + "\n";
  t += "west:  " + num(g.west, "%.6f") + "\n";
  t += "rows: " + std::to_string(g.nrow) + "\n";
  t += "cols: " + std::to_string(g.ncol) + "\n";
  for (int r = 0; r < g.nrow; ++r) {
    for (int c = 0; c < g.ncol; ++c) {
      if (c) t += ' ';
      // The callback appends to the text instead of returning a string, which saves a temporary
      // for every cell. It must add exactly one value without spaces, or the columns of the row no
      // longer match the header.
      value(t, r, c);
    }
    t += '\n';
  }
  write_file(p, t);
}

// Writes straight onto the growing raster text. snprintf returns the full length even when it has
// to cut, so the formatted value must fit in 39 characters; the %.6g and %.9g formats used here
// stay far below that.
void append(std::string& t, double v, const char* fmt = "%.7g") {
  char buf[40];
  const int n = std::snprintf(buf, sizeof buf, fmt, v);
  t.append(buf, static_cast<std::size_t>(n));
}

const char* kFnamesHead = ".              directory of the files\n";

}  // namespace

// Files are written as soon as their content is known, and nothing is rolled back on an exception.
// The rasters and index arrays are all row-major on the clipped grid, whereas the outlet described
// in the README is looked up on the source grid.
void write_deck(const DeckInput& in, Report& rep) {
  const Options& opt = in.opt;
  const Grid& g = in.clipped.grid;
  const std::vector<std::uint8_t>& mask = in.clipped.mask;
  const Network& net = in.net;
  const RoutingParams& rp = opt.routing;
  const std::int64_t outlet = in.clipped.outlet;
  const bool coupled = !opt.routing_only;
  const fs::path dir(opt.out);
  std::error_code ec;
  // With an error code the call does not throw its own exception, so failures reach the caller as
  // PrepError like all others. A directory that already exists is no error, and files of the same
  // names in it are overwritten.
  fs::create_directories(dir, ec);
  if (ec) throw PrepError("cannot make the deck directory " + opt.out + ": " + ec.message());

  // The row is widened before the multiplication, so the index is not computed in int on large
  // grids. The mask, elevations, areas and flows share this layout.
  auto inside = [&](int r, int c) { return mask[static_cast<std::size_t>(r) * g.ncol + c] != 0; };
  auto at = [&](int r, int c) { return static_cast<std::size_t>(r) * g.ncol + c; };
  const double cell_area = g.cell * g.cell;

  // Elevations: the filled surface the network was built on.  A value of
  // exactly 0 would read as outside the catchment: the datum is then
  // shifted so the lowest cell stands at 1.
  const std::vector<double>& z = net.flood.filled;
  double zmin = INFINITY;
  bool zero = false;
  for (int r = 0; r < g.nrow; ++r)
    for (int c = 0; c < g.ncol; ++c)
      if (inside(r, c)) {
        zmin = std::min(zmin, z[at(r, c)]);
        // The DEM is written with four decimals, so any elevation nearer to 0 than 0.00005 would
        // be printed as 0.0000 and not only an exact 0.
        zero = zero || std::fabs(z[at(r, c)]) < 5e-5;
      }
  // With a lowest cell at -3.2 and another at 0, the shift is 4.2: they are written as 1 and 4.2.
  // A catchment with negative elevations but none near 0 is not shifted. Everything later that
  // states a level has to add the same shift.
  const double shift = zero ? 1.0 - zmin : 0.0;
  rep.datum_shift = shift;

  write_raster(dir / "dem", g, [&](std::string& t, int r, int c) {
    if (inside(r, c)) append(t, z[at(r, c)] + shift, "%.4f");
    else t += '0';
  });
  // Inside cells get 1 and the rest 0, so there is a single zone and a single vegetation class.
  // This agrees with the NZONE of 1 written to the DEM parameter file.
  auto flag = [&](const char* name) {
    write_raster(dir / name, g, [&](std::string& t, int r, int c) { t += inside(r, c) ? '1' : '0'; });
  };
  if (!in.base.empty())
    write_raster(dir / "base", g, [&](std::string& t, int r, int c) {
      if (inside(r, c)) append(t, in.base[at(r, c)], "%.6g");
      else t += '0';
    });
  flag("zone");
  flag("veg");
  // Lake numbers, and the lake a reservoir cell serves.
  std::vector<int> lake_of(mask.size(), 0), reservoir_of(mask.size(), 0);
  // Lakes are numbered from 1 so that 0 can mean no lake in both arrays. The same numbers appear
  // in the lakes raster, the reservoir list and the reservoir characteristics, so all of them have
  // to follow the order of this vector.
  for (std::size_t n = 0; n < in.lakes.size(); ++n) {
    for (const std::int32_t c : in.lakes[n].cells) lake_of[static_cast<std::size_t>(c)] = static_cast<int>(n) + 1;
    reservoir_of[static_cast<std::size_t>(in.lakes[n].reservoir)] = static_cast<int>(n) + 1;
  }
  write_raster(dir / "lakes", g, [&](std::string& t, int r, int c) { t += std::to_string(lake_of[at(r, c)]); });

  // The routing rasters.
  int channel_cells = 0;
  std::vector<std::uint8_t> channel(mask.size(), 0);
  // The network counts contributing area in cells, hence the product with the cell area. For 10 m
  // cells and a threshold of 50000 m2, a cell becomes a channel from 500 contributing cells on,
  // the limit included.
  for (std::size_t i = 0; i < mask.size(); ++i)
    if (mask[i] && net.area[i] * cell_area >= rp.channel_area) channel[i] = 1, ++channel_cells;
  // A width of 0 or less stands for the default, which is a strip as wide as the cell.
  const double hill_width = rp.hillslope_width > 0.0 ? rp.hillslope_width : g.cell;
  // Gives the share of the flow and the direction code for one of a cell's two outflows. Code 5 is
  // used where a part has no direction: at the outlet, and where its share is 0.
  auto part = [&](int r, int c, bool diagonal) -> std::pair<double, int> {
    const std::size_t i = at(r, c);
    // The outlet has no neighbour to drain to within the deck, so all of its flow is booked on the
    // cardinal part with code 5, whatever the network holds for it.
    if (static_cast<std::int64_t>(i) == outlet) return diagonal ? std::pair{0.0, 5} : std::pair{1.0, 5};
    const Outflow& o = net.flow[i];
    if (diagonal) return {o.diag_frac, o.diag_frac > 0.0f ? direction_code(o.diag_dir) : 5};
    // The cardinal share is taken as the complement of the diagonal one and not from its own
    // field, so the two shares add up to 1. A diagonal share of 0.25 gives 0.75 here.
    return {1.0 - o.diag_frac, o.card_frac > 0.0f ? direction_code(o.card_dir) : 5};
  };
  using Value = std::function<double(int, int)>;
  const Value slope = [&](int r, int c) { return std::max(rp.min_slope, static_cast<double>(net.flow[at(r, c)].slope)); };
  const Value ks = [&](int r, int c) { return channel[at(r, c)] ? rp.channel_ks : rp.hillslope_ks; };
  const Value width = [&](int r, int c) {
    if (!channel[at(r, c)]) return hill_width;
    // The area is scaled by the channel threshold, so a cell just at the threshold gets
    // channel_width itself and wider ones follow downstream. With an exponent of 0.5, four times
    // the threshold area doubles the width.
    return rp.channel_width * std::pow(net.area[at(r, c)] * cell_area / rp.channel_area, rp.channel_width_exp);
  };
  const Value e1 = [&](int r, int c) { return channel[at(r, c)] ? rp.channel_hgexp1 : rp.hillslope_hgexp1; };
  const Value e2 = [&](int r, int c) { return channel[at(r, c)] ? rp.channel_hgexp2 : rp.hillslope_hgexp2; };
  // Cardinal and diagonal parts have separate rasters, so slope, Ks and width are each written
  // twice with equal values. The exponent rasters 13 and 14 are not such a pair but hold two
  // different exponents. Direction rasters have no value function, so is_dir must be tested before
  // real is called.
  const struct {
    const char* name;
    Value real;
    bool is_dir, diagonal;
  } rasters[15] = {
      {"route01", [&](int r, int c) { return part(r, c, false).first; }, false, false},
      {"route02", [&](int r, int c) { return part(r, c, true).first; }, false, true},
      {"route03", nullptr, true, false},
      {"route04", nullptr, true, true},
      {"route05", slope, false, false},
      {"route06", slope, false, false},
      {"route07", [&](int, int) { return g.cell; }, false, false},
      {"route08", [&](int, int) { return g.cell * std::numbers::sqrt2; }, false, false},
      {"route09", ks, false, false},
      {"route10", ks, false, false},
      {"route11", width, false, false},
      {"route12", width, false, false},
      {"route13", e1, false, false},
      {"route14", e2, false, false},
      {"route15", [&](int, int) { return rp.qscale; }, false, false},
  };
  for (const auto& ras : rasters)
    write_raster(dir / ras.name, g, [&](std::string& t, int r, int c) {
      if (ras.is_dir) {
        // The code is written as one character, so it must lie between 0 and 9. Outside cells get
        // 5 here, unlike the 0 of the other rasters.
        t += static_cast<char>('0' + (inside(r, c) ? part(r, c, ras.diagonal).second : 5));
      } else if (inside(r, c)) {
        append(t, ras.real(r, c), "%.9g");
      } else {
        t += '0';
      }
    });

  // The cell sequence.
  std::string seq = "cell sequence written by quelm-prep: every cell after all cells that drain into it, the outlet last\n";
  // The order comes ready from the network and must be kept as it is. Only the row-major index is
  // split into row and column and turned into quelm's own cell number.
  for (const std::int32_t i : net.sequence) {
    seq += std::to_string(routing_number(g.nrow, i / g.ncol, i % g.ncol));
    seq += '\n';
  }
  write_file(dir / "cellseq", seq);
  // Reservoirs: one per lake, held by its reservoir cell as a level pool
  // of the lake's area, whose sill is the lake's surface in the DEM and
  // whose bottom lies lake_depth below it; it starts full.
  const bool has_lakes = !in.lakes.empty();
  if (!has_lakes) {
    write_file(dir / "reservoir", "0                          NUMRES (no reservoirs)\n");
  } else {
    std::string res = std::to_string(in.lakes.size()) + "                          NUMRES (one per lake)\n";
    for (int r = 0; r < g.nrow; ++r)
      for (int c = 0; c < g.ncol; ++c) {
        const std::size_t i = at(r, c);
        // Lake cells are left out of the list, so it covers the catchment cells outside the lakes.
        // An ordinary cell ends in "0 0", and the cell serving lake 2 ends in "1 2".
        if (!inside(r, c) || lake_of[i]) continue;
        res += std::to_string(routing_number(g.nrow, r, c)) + " " + (reservoir_of[i] ? "1 " : "0 ") +
               std::to_string(reservoir_of[i]) + "\n";
      }
    write_file(dir / "reservoir", res);
    std::string chars;
    for (std::size_t n = 0; n < in.lakes.size(); ++n) {
      double top = -INFINITY;
      // The highest filled elevation among the lake's cells is its surface. The datum shift is
      // added so that sill and bottom refer to the same datum as the DEM raster.
      for (const std::int32_t c : in.lakes[n].cells) top = std::max(top, z[static_cast<std::size_t>(c)] + shift);
      const double area = static_cast<double>(in.lakes[n].cells.size()) * cell_area, bottom = top - opt.lake_depth;
      chars += std::to_string(n + 1) + " 3                        reservoir, points of its level-area table\n";
      // Three levels with one area make a pool with vertical sides. For a surface at 250 and a
      // lake depth of 5 the levels are 244, 245 and 350, so the table reaches below the bottom and
      // far above the sill.
      chars += num(bottom - 1.0, "%.6f") + " " + num(area, "%.6f") + "\n";
      chars += num(bottom, "%.6f") + " " + num(area, "%.6f") + "          the bottom\n";
      chars += num(top + 100.0, "%.6f") + " " + num(area, "%.6f") + "\n";
      chars += num(top, "%.6f") + "                 sill (the lake's surface)\n";
      chars += num(top, "%.6f") + "                 initial level (full)\n";
    }
    write_file(dir / "reschar", chars);
  }
  // Stands in quelm.fnames for each input that this run does not use, so that every row there
  // names a file that exists.
  write_file(dir / "empty", "");

  // The DEM parameter file.
  std::string demparm = num(g.cell, "%.10g") + " " + num(g.cell, "%.10g") + "          DELTA_X DELTA_Y\n" +
                        "1.0                        FACTOR\n" + "1                          DOSTEP\n";
  if (coupled) {
    // The subsurface records are added for coupled runs alone; a routing-only file ends after the
    // three records above.
    demparm += "1 " + std::to_string(opt.nstr) + " " + std::to_string(kN1) + "                     NZONE NSTR N1\n";
    demparm += (in.base.empty() ? "0 1 " : "3 1 ") + num(opt.depth, "%.10g") +
               (in.base.empty() ? "                    IVERT ISP BASE\n"
                                : "                    IVERT (thickness from the base raster) ISP BASE\n");
    // Layers thicker with depth (weights 1, 2, ..., NSTR); the last takes
    // what rounding leaves so the ratios sum to 1.
    const double total = opt.nstr * (opt.nstr + 1) / 2.0;
    double sum = 0.0;
    for (int k = 1; k <= opt.nstr; ++k) {
      // With four layers the weights add up to 10, which gives 0.1, 0.2 and 0.3, and the last
      // layer takes the remaining 0.4. A single layer gets 1.
      const double v = k < opt.nstr ? k / total : 1.0 - sum;
      sum += v;
      // Seventeen significant digits bring back the same double on reading; fewer would undo the
      // care taken with the sum.
      demparm += num(v, "%.17g") + (k < opt.nstr ? " " : "    ZRATIO\n");
    }
  }
  write_file(dir / "demparm", demparm);

  // Parameter, soil, initial-condition and rain files from the templates.
  const int qoutcel = routing_number(g.nrow, static_cast<int>(outlet / g.ncol), static_cast<int>(outlet % g.ncol));
  // The end of the rain is a print time of its own only if it falls strictly between 0 and the end
  // of the run. The count comes first: rain until 3600 in a run of 7200 gives "2 3600 7200", and
  // rain lasting the whole run gives "1 7200".
  std::string print_times = opt.rain_end > 0.0 && opt.rain_end < opt.tmax
                                ? "2 " + num(opt.rain_end, "%.10g") + " " + num(opt.tmax, "%.10g")
                                : "1 " + num(opt.tmax, "%.10g");
  std::string materials;
  // There is one zone, so one row per layer is the whole table.
  for (int k = 0; k < opt.nstr; ++k) materials += std::string(kMaterialRow) + "\n";
  // One table serves all templates, since a key whose tag does not occur in a text changes nothing
  // there.
  const std::vector<std::pair<std::string, std::string>> values = {
      {"TMAX", num(opt.tmax, "%.10g")},     {"DT", num(opt.dt, "%.10g")},
      {"PRINT_TIMES", print_times},         {"QOUTCEL", std::to_string(qoutcel)},
      {"RAIN", num(opt.rain, "%.10g")},     {"RAIN_END", num(opt.rain_end, "%.10g")},
      {"WATER_TABLE", num(opt.water_table, "%.10g")}, {"MATERIALS", materials}};
  write_file(dir / "parm", substitute(template_text(opt, "parm", coupled ? kParmCoupled : kParmRouting), values));
  if (coupled) {
    write_file(dir / "soil", substitute(template_text(opt, "soil", kSoil), values));
    write_file(dir / "ic", substitute(template_text(opt, "ic", kIc), values));
    write_file(dir / "atm", substitute(template_text(opt, "atm", kAtm), values));
    // The four boundary and nudging files are written with counts of 0 instead of being replaced
    // by the empty file, so their rows in quelm.fnames name files with valid records.
    write_file(dir / "neu", "0.0                        block time\n0 0                        no prescribed fluxes\n");
    write_file(dir / "dir", "0.0                        block time\n0 0                        no prescribed heads\n");
    write_file(dir / "seep", "0.0                        block time\n0                          NSF (no seepage faces)\n");
    write_file(dir / "nud", "0 0 0                      NUDN NUDIVAR NUDWMODE (no nudging)\n");
  } else {
    write_file(dir / "surfinp", substitute(template_text(opt, "surfinp", kSurfinp), values));
  }

  // quelm.fnames: the 40 inputs, then the 37 outputs.
  auto pick = [&](const char* name) { return coupled ? name : "empty"; };
  // Unused inputs keep their row and name the empty file, so there are 40 input rows for every
  // kind of run: 18 here, 15 routing rasters and 7 more. Add or drop a row only together with the
  // program that reads the list.
  std::vector<std::pair<std::string, std::string>> inputs = {
      {"parm", "parameter file"},         {"empty", "grid parameter file"},
      {"veg", "vegetation raster"},       {pick("soil"), "soil file"},
      {pick("ic"), "initial-conditions file"}, {pick("atm"), "atmospheric file"},
      {pick("seep"), "seepage-face file"}, {pick("dir"), "Dirichlet file"},
      {pick("neu"), "Neumann file"},      {"dem", "DEM raster"},
      {"demparm", "DEM parameter file"},  {"empty", "lookup-table file"},
      {"reservoir", "reservoir file"},    {has_lakes ? "reschar" : "empty", "reservoir-characteristics file"},
      {"lakes", "lakes raster"},          {"zone", "zone raster"},
      {coupled ? "empty" : "surfinp", "surface-input file"}, {"cellseq", "cell-sequence file"}};
  // The format pads to two digits, so 1 becomes route01, the name under which the raster was
  // written above.
  for (int k = 1; k <= 15; ++k) inputs.push_back({"route" + num(k, "%02.0f"), "routing raster " + std::to_string(k)});
  for (const auto& [f, role] :
       std::vector<std::pair<std::string, std::string>>{{pick("nud"), "nudging file"},
                                                        {"empty", "node-coordinate input file"},
                                                        {in.base.empty() ? "empty" : "base", "base raster"},
                                                        {"empty", "transport parameter file"},
                                                        {"empty", "initial-concentration file"},
                                                        {"empty", "atmospheric-concentration file"},
                                                        {"empty", "transport Dirichlet file"}})
    inputs.push_back({f, role});
  const char* outputs[][2] = {
      {"'/dev/null'", "spare output A"},   {"listing.txt", "run listing"},
      {"coords.txt", "coordinate file"},   {"convergence.txt", "convergence log"},
      {"balance.txt", "subsurface balance series"}, {"profile.txt", "vertical-profile file"},
      {"atmflux.txt", "atmospheric-flux series"}, {"bndflux.txt", "boundary-flux series"},
      {"surfflag.txt", "surface-flag log"}, {"seeplog.txt", "seepage-face log"},
      {"heads.txt", "nodal-head file"},    {"nodvel.txt", "nodal-velocity file"},
      {"nodsat.txt", "nodal-saturation file"}, {"'/dev/null'", "spare output B"},
      {"elvel.txt", "element-velocity file"}, {"surfhead.txt", "surface-head file"},
      {"satflag.txt", "surface-saturation-flag file"}, {"surfsat.txt", "surface-saturation file"},
      {"dirlog.txt", "Dirichlet log"},     {"neulog.txt", "Neumann log"},
      {"seepvol.txt", "seepage-face volume series"}, {"dirvol.txt", "Dirichlet volume series"},
      {"neuvol.txt", "Neumann volume series"}, {"cumvol.txt", "cumulative-volume series"},
      {"demlog.txt", "DEM log"},           {"celldis.txt", "cell-discharge series"},
      {"ponding.txt", "nodal-ponding file"}, {"diagnostics.txt", "diagnostics series"},
      {"surfrec.txt", "surface-recharge file"}, {"nudhyd.txt", "nudging hydrograph series"},
      {"nudsmc.txt", "nudging soil-moisture series"}, {"wtable.txt", "water-table series"},
      {"'/dev/null'", "solute balance series"}, {"'/dev/null'", "solute zone series"},
      {"peat.txt", "peat file"},           {"celldet.txt", "cell-detail file"},
      {"cellpond.txt", "cell-ponding file"}};
  std::string fnames = kFnamesHead;
  auto row = [&](const std::string& f, const std::string& role) {
    fnames += f;
    // Roles line up in column 17. A name of 16 characters or more still gets one space, without
    // which it would run into its role.
    fnames += std::string(f.size() < 16 ? 16 - f.size() : 1, ' ');
    fnames += role + "\n";
  };
  for (const auto& [f, role] : inputs) row(f, role);
  for (const auto& o : outputs) row(o[0], o[1]);
  write_file(dir / "quelm.fnames", fnames);

  // Sizes for the report and the README.
  rep.NROW = g.nrow, rep.NCOL = g.ncol, rep.NCELL = static_cast<int>(net.sequence.size());
  // These fields have to be set before the README is put together, as it reads the cell count,
  // area and node count back from the report. The count is that of the cell sequence.
  rep.cell = g.cell, rep.aggregate = in.k, rep.outlet_routing = qoutcel;
  rep.area_m2 = rep.NCELL * cell_area, rep.channel_cells = channel_cells, rep.dropped = net.dropped;
  rep.NUMRES = static_cast<int>(in.lakes.size());
  // Marks the four corners of every catchment cell on a grid one larger each way, so a corner
  // shared by neighbours counts once. Two cells side by side have 6 nodes and, at two triangles
  // per cell, 4 triangles.
  std::vector<std::uint8_t> corner(static_cast<std::size_t>(g.nrow + 1) * (g.ncol + 1), 0);
  for (int r = 0; r < g.nrow; ++r)
    for (int c = 0; c < g.ncol; ++c)
      if (inside(r, c))
        for (int a = 0; a < 2; ++a)
          for (int b = 0; b < 2; ++b) corner[static_cast<std::size_t>(r + a) * (g.ncol + 1) + c + b] = 1;
  rep.NNOD = 0;
  for (const std::uint8_t x : corner) rep.NNOD += x;
  rep.NTRI = 2 * rep.NCELL;

  // The README.
  const Grid& src = in.source;
  // The outlet is reported on the DEM the user supplied, before clipping and aggregation, so it
  // can be found there. Rows and columns are printed from 1, and the added half cell gives the
  // coordinates of the cell's centre.
  const int orow = static_cast<int>(in.source_outlet / src.ncol), ocol = static_cast<int>(in.source_outlet % src.ncol);
  std::ostringstream md;
  md << "# Deck written by quelm-prep\n\n"
     << "From `" << opt.dem << "`: " << src.nrow << " x " << src.ncol << " cells of " << num(src.cell) << " m"
     << (in.srs.empty() ? "" : " (" + in.srs + ")") << ".\n\n"
     << "What was done:\n\n"
     << "1. Depressions filled by priority-flood (Barnes, Lehman and Mulla 2014) from the edges of the data;"
        " cells on flats and in filled depressions drain to the cell the flood reached them from, so every flat"
        " leads to its spill point.\n"
     << "2. Flow directions by D-infinity (Tarboton 1997): the steepest of the eight facets around a cell gives"
        " the flow angle, shared between the facet's cardinal neighbour (`CARFRAC`, `CARDIR`) and diagonal"
        " neighbour (`DIAFRAC`, `DIADIR`) in proportion to the angle. Both parts carry the facet's slope,"
        " at least min_slope = "
     << num(rp.min_slope) << "; routing lengths are the cell size (cardinal) and its diagonal.\n"
     << "3. Contributing areas accumulated along the shares.\n"
     << "4. Outlet: "
     << (opt.has_outlet ? "the cell of highest contributing area within " + num(opt.snap) + " m of (" +
                              num(opt.outlet_x, "%.3f") + ", " + num(opt.outlet_y, "%.3f") + ")"
                        : std::string("the lowest cell on the edge of the data"))
     << ", DEM row " << orow + 1 << ", column " << ocol + 1 << " (x " << num(src.west + (ocol + 0.5) * src.cell, "%.3f")
     << ", y " << num(src.north - (orow + 0.5) * src.cell, "%.3f") << "); its catchment is every cell of which at"
        " least half the water reaches it.\n"
     << "5. Clipped to the catchment"
     << (in.k > 1 ? " and aggregated to cells of " + std::to_string(in.k) + " x " + std::to_string(in.k) +
                        " DEM cells (mean filled elevation; a coarse cell belongs to the catchment when at least half"
                        " of it does)"
                  : std::string())
     << "; the network rebuilt on the result with the outlet as its only exit"
     << (net.dropped > 0 ? " (" + std::to_string(net.dropped) + " coarse cells without a path to it left out)"
                         : std::string())
     << ", and the cell sequence by a topological sort of the network.\n"
     << "6. Channel cells where the contributing area is at least " << num(rp.channel_area) << " m2: "
     << channel_cells << " of " << rep.NCELL << " cells.\n\n"
     << "The deck: " << g.nrow << " x " << g.ncol << " raster of " << num(g.cell) << " m cells, " << rep.NCELL
     << " catchment cells (" << num(rep.area_m2 / 1e6, "%.6g") << " km2), " << rep.NNOD << " surface nodes, outlet"
     << " routing number " << qoutcel << " (the `QOUTCEL` of `parm`).\n";
  if (has_lakes) {
    md << "\nLakes from `" << opt.lakes << "`: " << in.lakes.size() << ", each a reservoir (`reservoir`, `reschar`)"
       << " held by the cell it spills into, a level pool of the lake's area, sill at the lake's surface, bottom "
       << num(opt.lake_depth) << " m below, full at the start; the lake's cells drain through it to that cell:";
    for (std::size_t n = 0; n < in.lakes.size(); ++n) {
      // The reservoir cell is an index on the clipped grid, and is given as the routing number so
      // that it can be looked up in the reservoir file.
      const int rc = in.lakes[n].reservoir;
      md << (n ? "," : "") << " lake " << n + 1 << " " << in.lakes[n].cells.size() << " cells, reservoir cell "
         << routing_number(g.nrow, rc / g.ncol, rc % g.ncol);
    }
    md << ".\n";
  }
  // The exact comparison is sound: the shift is a literal 0.0 when no elevation was near 0, and
  // otherwise the lowest cell lies below 0.00005, which makes the shift greater than 0.9999.
  if (shift != 0.0) md << "Every elevation was raised by " << num(shift) << " so that none is 0 (0 means outside).\n";
  md << "\nRouting parameters: channel Ks " << num(rp.channel_ks) << ", width " << num(rp.channel_width)
     << " m (exponent " << num(rp.channel_width_exp) << "), exponents " << num(rp.channel_hgexp1) << " "
     << num(rp.channel_hgexp2) << "; hillslope Ks " << num(rp.hillslope_ks) << ", width " << num(hill_width)
     << " m, exponents " << num(rp.hillslope_hgexp1) << " " << num(rp.hillslope_hgexp2) << "; QSCALE "
     << num(rp.qscale) << ".\n\n"
     << (coupled ? "Run: coupled subsurface and routing (`ISIMGR` 2), " + std::to_string(opt.nstr) +
                       " layers to " +
                       (in.base.empty() ? num(opt.depth) + " m" : "the thickness of `base` (from `" + opt.base + "`)") +
                       ", water table " + num(opt.water_table) +
                       " m below the surface, rain " + num(opt.rain) + " m/s until " + num(opt.rain_end) +
                       " s, end at " + num(opt.tmax) + " s.\n"
                 : "Run: routing only (`ISIMGR` 3), steps of " + num(opt.dt) + " s, input " + num(opt.rain) +
                       " m/s until " + num(opt.rain_end) + " s, end at " + num(opt.tmax) + " s.\n")
     << "\nRun `quelm` in this directory; the outlet hydrograph is `celldis.txt` (time, the outlet's cardinal"
        " and diagonal outflow in m3/s, the inflow of `QOUTCEL`).\n";
  write_file(dir / "README.md", md.str());
}

}  // namespace quelm::prep
