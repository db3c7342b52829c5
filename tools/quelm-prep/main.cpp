// quelm-prep: a DEM file to a quelm deck directory in one command.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "prep.hpp"

namespace {

// Goes to stdout for --help and to stderr when the number of positional arguments is wrong. The
// defaults quoted here are plain text, so a change to a starting value in Options has to be
// repeated here by hand.
const char* kUsage = R"(usage: quelm-prep DEM DECK_DIR [options]

Reads DEM (any raster GDAL reads: GeoTIFF, ESRI ASCII grid, ...; projected,
metres, square cells) and writes a complete quelm deck into DECK_DIR.

  --outlet X Y          outlet coordinate (default: the lowest cell on the edge of the data)
  --snap D              snap the outlet to the highest-accumulation cell within D metres (default 0)
  --aggregate N|auto    coarse cells of N x N DEM cells; auto: the smallest N that fits the capacities
  --params FILE         routing parameters ("name value" lines: channel_area, channel_ks, hillslope_ks,
                        channel_width, channel_width_exp, hillslope_width, channel_hgexp1, channel_hgexp2,
                        hillslope_hgexp1, hillslope_hgexp2, min_slope, qscale)
  --routing-only        a routing-only deck (ISIMGR 3) instead of coupled subsurface and routing (ISIMGR 2)
  --tmax T              end time in s (default 7200)
  --rain R              rain rate in m/s from time 0 (default 5e-5)
  --rain-end T          end of the rain in s (default 1800)
  --dt T                routing step of a routing-only deck in s (default 10)
  --layers N            layers of the 3-D mesh (default 3)
  --depth D             depth of the mesh below the surface in m (default 2)
  --water-table D       initial water-table depth in m (default 0.5)
  --lakes FILE          lake polygons, or a raster on the DEM's grid nonzero on lake cells;
                        each connected group of lake cells is a lake
  --lake-depth D        depth of a lake's pool below its surface in m (default 2)
  --base FILE           raster on the DEM's grid: mesh thickness of each cell in m (IVERT 3, coupled decks)
  --template DIR        parm, soil, ic, atm, surfinp files replacing the built-in templates
                        (@TMAX@, @QOUTCEL@, @RAIN@, @RAIN_END@, @PRINT_TIMES@, @DT@, @WATER_TABLE@ and
                        @MATERIALS@ are replaced by the run's values)
)";

// strtod leaves end at the first character it cannot use, so "12m" stops at the m and throws. The
// test on *text is needed because an empty string would otherwise parse as 0. Only the form is
// checked here; ranges are left to the caller.
double number(const char* opt, const char* text) {
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  if (*text == '\0' || *end != '\0') throw quelm::prep::PrepError(std::string(opt) + " needs a number, not '" + text + "'");
  return v;
}

}  // namespace

// Options and positional arguments may be mixed in any order. A PrepError from the parsing or from
// run_prep ends in the one handler below, which prints it and returns 1.
int main(int argc, char** argv) {
  using namespace quelm::prep;
  try {
    Options opt;
    std::vector<std::string> pos;
    for (int i = 1; i < argc; ++i) {
      const std::string a = argv[i];
      // Captures i by reference and advances it, so the loop does not see the value again as an
      // option. The next argument is taken whatever it starts with, which lets negative
      // coordinates through.
      auto value = [&]() -> const char* {
        if (i + 1 >= argc) throw PrepError(a + " needs a value");
        return argv[++i];
      };
      if (a == "-h" || a == "--help") {
        std::fputs(kUsage, stdout);
        return 0;
      } else if (a == "--outlet") {
        opt.has_outlet = true;
        // X and Y are read in two statements because each value() call moves i; as arguments of
        // one call their order would be unspecified.
        opt.outlet_x = number("--outlet", value());
        opt.outlet_y = number("--outlet", value());
      } else if (a == "--snap") {
        opt.snap = number("--snap", value());
      } else if (a == "--aggregate") {
        const std::string v = value();
        if (v == "auto") {
          // 0 is the mark for auto that run_prep tests, which is why a number below 1 is refused
          // in the other branch.
          opt.aggregate = 0;
        } else {
          const double k = number("--aggregate", v.c_str());
          // The comparison with the truncated value refuses fractions: 2.5 becomes 2 and differs,
          // 3.0 passes.
          if (k < 1 || k != static_cast<int>(k)) throw PrepError("--aggregate needs a positive whole number or auto");
          opt.aggregate = static_cast<int>(k);
        }
      } else if (a == "--params") {
        opt.params = value();
      } else if (a == "--routing-only") {
        opt.routing_only = true;
      } else if (a == "--tmax") {
        opt.tmax = number("--tmax", value());
      } else if (a == "--rain") {
        opt.rain = number("--rain", value());
      } else if (a == "--rain-end") {
        opt.rain_end = number("--rain-end", value());
      } else if (a == "--dt") {
        opt.dt = number("--dt", value());
      } else if (a == "--layers") {
        const double n = number("--layers", value());
        if (n < 1 || n != static_cast<int>(n)) throw PrepError("--layers needs a positive whole number");
        opt.nstr = static_cast<int>(n);
      } else if (a == "--depth") {
        opt.depth = number("--depth", value());
      } else if (a == "--water-table") {
        opt.water_table = number("--water-table", value());
      } else if (a == "--lakes") {
        opt.lakes = value();
      } else if (a == "--lake-depth") {
        opt.lake_depth = number("--lake-depth", value());
        // Written as a negated comparison so that nan, which strtod accepts, fails as well.
        if (!(opt.lake_depth > 0.0)) throw PrepError("--lake-depth needs a positive depth");
      } else if (a == "--base") {
        opt.base = value();
      } else if (a == "--template") {
        opt.template_dir = value();
      } else if (!a.empty() && a[0] == '-') {
        // A positional argument cannot begin with a dash; a path that does has to be given as
        // ./-name.
        throw PrepError("unknown option " + a + " (quelm-prep --help lists them)");
      } else {
        pos.push_back(a);
      }
    }
    if (pos.size() != 2) {
      std::fputs(kUsage, stderr);
      return 1;
    }
    opt.dem = pos[0];
    opt.out = pos[1];
    const Report r = run_prep(opt);
    // By now the deck is on disk; these figures come from the report. The area is converted from
    // m2, so 2500000 prints as 2.5 km2.
    std::printf("quelm-prep: %s: %d x %d cells of %g m, %d in the catchment (%.6g km2), %d channel cells, outlet %d\n",
                opt.out.c_str(), r.NROW, r.NCOL, r.cell, r.NCELL, r.area_m2 / 1e6, r.channel_cells, r.outlet_routing);
    for (const StageTime& s : r.stages) std::printf("  %-26s %8.3f s\n", s.name.c_str(), s.seconds);
    std::printf("  peak memory %ld MiB\n", r.peak_rss_kb / 1024);
    return 0;
  } catch (const PrepError& e) {
    std::fprintf(stderr, "quelm-prep: %s\n", e.what());
    return 1;
  }
}
