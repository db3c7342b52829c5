#include "input/raster.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "capacities.hpp"
#include "common/check.hpp"
#include "common/fatal.hpp"
#include "common/warning.hpp"

namespace quelm {

namespace {

// A header record is at most 80 characters; the label is skipped by position
// (after its tabs are expanded) and one value is read free-format from what
// follows it.
// Tabs stand for blanks up to the next tab stop (columns 9, 17, ...), as an
// editor shows them: "west:<tab>500" has its value in column 9, and the
// positional skip of the label must not take the tab for one column and
// eat the first digit.
std::string expand_tabs(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    if (c != '\t') {
      out += c;
      continue;
    }
    do out += ' ';
    while (out.size() % 8 != 0);
  }
  return out;
}

template <class T>
void header_value(Channels& io, FreeReader& rd, const char* what, std::size_t label, T& v) {
  std::string line = rd.read_line(what);
  if (line.size() > 80) line.resize(80);
  line = expand_tabs(line);
  std::string rest = line.size() > label ? line.substr(label) : std::string();
  // The label is skipped by its width whatever it holds: a value written
  // against a short label ("south:5000.0") loses its first digits.
  const std::string skipped = line.substr(0, std::min(label, line.size()));
  if (skipped.find_first_of("0123456789") != std::string::npos)
    input_warning(io, "line " + std::to_string(rd.line_number()) + " of the " + rd.role() + " \"" + rd.path() +
                          "\" is \"" + line + "\": its first " + std::to_string(label) +
                          " characters are skipped as the label, digits included, and the value is read from \"" +
                          rest + "\"; put the value after the " + std::to_string(label) + "th character");
  if (rest.find_first_not_of(" \t") == std::string::npos)
    rd.fail(what, "no value after the " + std::to_string(label) + "-character label");
  // Leading empty lines keep the file's line number in a message from the
  // scratch read (empty lines are skipped by a free-format read).
  FreeReader scratch = FreeReader::from_text(std::string(static_cast<std::size_t>(rd.line_number() - 1), '\n') + rest,
                                             rd.role(), rd.path());
  scratch.read(what, v);
}

template <class T>
void read_rows(FreeReader& rd, const RasterHeader& h, std::vector<T>& row, auto&& store) {
  row.assign(static_cast<std::size_t>(h.NCOL), T{});
  for (int k = 1; k <= h.NROW; ++k) {
    const std::string what = "data record " + std::to_string(k) + " of " + std::to_string(h.NROW) + " (" +
                             std::to_string(h.NCOL) + " values)";
    rd.read(what, std::span<T>(row));
    for (int j = 1; j <= h.NCOL; ++j) store(k, j, row[static_cast<std::size_t>(j - 1)]);
  }
}

}  // namespace

RasterHeader read_raster_header(Channels& io, int channel) {
  FreeReader& rd = io.in(channel);
  RasterHeader h;
  header_value(io, rd, "the north edge (raster header line 1)", 7, h.north);
  header_value(io, rd, "the south edge (raster header line 2)", 7, h.south);
  header_value(io, rd, "the east edge (raster header line 3)", 7, h.east);
  header_value(io, rd, "the west edge (raster header line 4)", 7, h.west);
  header_value(io, rd, "the number of rows NROW (raster header line 5)", 6, h.NROW);
  check_capacity(io, Capacity::ROWMAX, h.NROW, cap::ROWMAX);
  header_value(io, rd, "the number of columns NCOL (raster header line 6)", 6, h.NCOL);
  check_capacity(io, Capacity::COLMAX, h.NCOL, cap::COLMAX);
  if (h.NROW < 1 || h.NCOL < 1)
    fatal_error("the raster \"" + rd.path() + "\" has " + std::to_string(h.NROW) + " rows and " +
                std::to_string(h.NCOL) + " columns; both must be at least 1");
  return h;
}

void check_raster_header(const RasterHeader& dem, const RasterHeader& other, std::string_view which) {
  auto differs = [](double a, double b) {
    return std::abs(a - b) > 1.0e-9 * std::max({1.0, std::abs(a), std::abs(b)});
  };
  std::string field;
  std::string a, b;
  if (other.NROW != dem.NROW) {
    field = "NROW", a = std::to_string(other.NROW), b = std::to_string(dem.NROW);
  } else if (other.NCOL != dem.NCOL) {
    field = "NCOL", a = std::to_string(other.NCOL), b = std::to_string(dem.NCOL);
  } else {
    const struct {
      const char* name;
      double v, d;
    } edges[] = {{"north edge", other.north, dem.north},
                 {"south edge", other.south, dem.south},
                 {"east edge", other.east, dem.east},
                 {"west edge", other.west, dem.west}};
    for (const auto& e : edges)
      if (differs(e.v, e.d)) {
        field = e.name;
        char buf[2][40];
        std::snprintf(buf[0], sizeof buf[0], "%.10g", e.v);
        std::snprintf(buf[1], sizeof buf[1], "%.10g", e.d);
        a = buf[0], b = buf[1];
        break;
      }
  }
  if (field.empty()) return;
  fatal_error("the " + std::string(which) + " does not match the DEM raster: its " + field + " is " + a +
              ", the DEM's is " + b + "; every raster of a run must share the DEM's header");
}

RasterHeader rast_input_dem(Channels& io, int channel, RArray2& a) {
  const RasterHeader h = read_raster_header(io, channel);
  a.resize(h.NROW, h.NCOL);
  std::vector<double> row;
  read_rows(io.in(channel), h, row, [&](int k, int j, double v) { a(k, j) = v; });
  return h;
}

RasterHeader rast_input_lz(Channels& io, int channel, IArray2& a) {
  const RasterHeader h = read_raster_header(io, channel);
  a.resize(h.NROW, h.NCOL);
  std::vector<int> row;
  read_rows(io.in(channel), h, row, [&](int k, int j, int v) { a(k, j) = v; });
  return h;
}

RasterHeader rast_input_real(Channels& io, int channel, RArray2& a) {
  const RasterHeader h = read_raster_header(io, channel);
  a.resize(h.NCOL, h.NROW);
  std::vector<double> row;
  read_rows(io.in(channel), h, row, [&](int k, int j, double v) { a(j, h.NROW - k + 1) = v; });
  return h;
}

RasterHeader rast_input_int(Channels& io, int channel, IArray2& a) {
  const RasterHeader h = read_raster_header(io, channel);
  a.resize(h.NCOL, h.NROW);
  std::vector<int> row;
  read_rows(io.in(channel), h, row, [&](int k, int j, int v) { a(j, h.NROW - k + 1) = v; });
  return h;
}

}  // namespace quelm
