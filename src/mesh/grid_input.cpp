/*
 * Reads the grid parameter file into the Mesh, with the sizing, echo and checks that this needs.
 * read_grid_file takes the records strictly in file order, because the counts in the first two
 * decide how many values the later ones hold. Counts are tested against their minimum and capacity
 * before size_mesh builds arrays from them, and node, zone and vegetation numbers are tested once
 * read, since later code uses them as indices. Only the surface is filled here: coordinates of
 * nodes beyond NNOD stay zero and TETRA is sized but not built.
 */
#include "mesh/grid_input.hpp"

#include <algorithm>
#include <cmath>
#include <utility>
#include <span>
#include <string>

#include "capacities.hpp"
#include "common/check.hpp"
#include "common/convert.hpp"
#include "common/fatal.hpp"
#include "common/format.hpp"

namespace quelm {

namespace {

const Format fmt_sizes(
    "(/,5X,'NNOD   (# OF NODES IN 2-D MESH)         = ',I6,"
    "/,5X,'NTRI   (# OF TRIANGLES IN 2-D MESH)     = ',I6,"
    "/,5X,'NZONE  (NUMERO ZONE (MATERIAL TYPES))   = ',I6,"
    "/,5X,'NVEG   (NUMERO ZONE VEG (VEG TYPES))    = ',I6,"
    "/,5X,'NSTR   (NUMERO STRATI)                  = ',I6,"
    "/,5X,'N1     (NUM. MAX CONTATTI NODALI)       = ',I6)");
const Format fmt_vertical(
    "(/,5X,'IVERT  (TYPE OF VERTICAL DISCRETIZATION)= ',I6,"
    "/,5X,'ISP    (0 FLAT SURFACE, ELSE NOT FLAT)  = ',I6,"
    "/,5X,'BASE   (THICKNESS OR BASE OF 3-D MESH)  = ',1PE15.5)");
const Format fmt_zratio("(  5X,'LAYER ',I3,5X,'ZRATIO = ',1PE13.5)");
const Format fmt_elevations("(/,5X,' SURFACE ELEVATION VALUES'/(4(I5,1X,1PE12.4)))");
const Format fmt_zratio_error("(//,' INPUT ERROR : ZRATIO VALUES MUST SUM TO 1.0')");
// Input errors the layering and the triangulation cannot survive, in the
// layout of the layer-ratio message; the offending value follows on its own line.
const Format fmt_ivert_error("(//,' INPUT ERROR : IVERT MUST BE 0, 1, 2, 3 OR 4')");
// The I1 field prints a single digit, so `least` has to stay within 0..9; the calls below pass 0,
// 1 and 3.
const Format fmt_size_error("(//,' INPUT ERROR : ',A,' MUST BE AT LEAST ',I1)");
const Format fmt_node_error("(//,' INPUT ERROR : TRIANGLE ',I7,' HAS A NODE NUMBER OUTSIDE 1..NNOD =',I7)");
const Format fmt_zone_error("(//,' INPUT ERROR : TRIANGLE ',I7,' HAS A ZONE OUTSIDE 1..NZONE =',I7)");
const Format fmt_veg_error("(//,' INPUT ERROR : NODE ',I7,' HAS A VEG_TYPE OUTSIDE 1..NVEG =',I7)");

// Sizes that must be at least `least` before any array is built from them.
void require_at_least(Channels& io, const char* name, int value, int least) {
  if (value >= least) return;
  io.put(ch::listing, fmt_size_error, name, least);
  io.list(ch::listing, value);
  fatal_error("");
}

// Works on the flat storage: the leading values survive, added ones are zero, and a negative n
// gives an empty array.
void resize_keep(RArray1& a, int n) { a.vec().resize(static_cast<std::size_t>(n > 0 ? n : 0), 0.0); }
void resize_keep(IArray1& a, int n) { a.vec().resize(static_cast<std::size_t>(n > 0 ? n : 0), 0); }
// The values inside both the old and the new shape are kept.
void resize_keep(IArray2& a, int n1, int n2) {
  // A two-dimensional array cannot be resized through its flat storage as above: the first index
  // runs fastest, so a change of n1 would shift every later column. The overlap is copied by index
  // pair instead.
  if (a.size1() == n1 && a.size2() == n2) return;
  IArray2 b(n1, n2);
  for (int j = 1; j <= std::min(n2, a.size2()); ++j)
    for (int i = 1; i <= std::min(n1, a.size1()); ++i) b(i, j) = a(i, j);
  a = std::move(b);
}

}  // namespace

// Expects NNOD, NTRI and NSTR to be set and within capacity, as the products are formed in plain
// int. Values already stored are kept, so a caller that wants clean arrays has to clear them
// itself.
void size_mesh(Mesh& m) {
  // NSTR layers lie between NSTR + 1 node surfaces, and each triangle gives three tetrahedra per
  // layer. With NNOD = 4, NTRI = 2 and NSTR = 3, N = 4 * 4 = 16 and NT = 3 * 3 * 2 = 18.
  m.N = m.NNOD * (m.NSTR + 1);
  m.NT = 3 * m.NSTR * m.NTRI;
  resize_keep(m.ZRATIO, m.NSTR);
  resize_keep(m.TRIANG, 4, m.NTRI);
  resize_keep(m.TETRA, 5, m.NT);
  resize_keep(m.X, m.N);
  resize_keep(m.Y, m.N);
  resize_keep(m.Z, m.N);
  resize_keep(m.XC, m.NT);
  resize_keep(m.YC, m.NT);
  resize_keep(m.ZC, m.NT);
  resize_keep(m.VEG_TYPE, m.NNOD);
  resize_keep(m.DEPTH, m.NNOD);
  resize_keep(m.TP, m.N);
}

void echo_grid_sizes(Channels& io, int channel, const Mesh& m) {
  io.put(channel, fmt_sizes, m.NNOD, m.NTRI, m.NZONE, m.NVEG, m.NSTR, m.N1);
}

void echo_grid_vertical(Channels& io, int channel, const Mesh& m) {
  io.put(channel, fmt_vertical, m.IVERT, m.ISP, m.BASE);
}

void echo_grid_zratio(Channels& io, int channel, const Mesh& m) {
  for (int k = 1; k <= m.NSTR; ++k) io.put(channel, fmt_zratio, k, m.ZRATIO(k));
}

void check_zratio(Channels& io, const Mesh& m) {
  double sum = 0.0;
  for (int k = 1; k <= m.NSTR; ++k) sum += m.ZRATIO(k);
  // The tolerance leaves room for rounding only: ten ratios of 0.1 pass, while three of 0.333 sum
  // to 0.999 and stop the run.
  if (std::fabs(sum - 1.0) > 1.0e-14) {
    io.put(ch::listing, fmt_zratio_error);
    io.list(ch::listing, sum);
    fatal_error("");
  }
}

void check_ivert(Channels& io, const Mesh& m) {
  if (m.IVERT >= 0 && m.IVERT <= 4) return;
  io.put(ch::listing, fmt_ivert_error);
  io.list(ch::listing, m.IVERT);
  fatal_error("");
}

// Complements check_zratio, which sees only the sum: ratios 1.5 and -0.5 add up to 1 but are
// refused here at layer 2. The negated comparisons also catch NaN. The two strings tell the user
// where the values came from.
void check_layering(const Mesh& m, const std::string& where_zratio, const std::string& where_base) {
  for (int k = 1; k <= m.NSTR; ++k)
    if (!(m.ZRATIO(k) > 0.0))
      fatal_error("ZRATIO(" + std::to_string(k) + ") = " + full_number(m.ZRATIO(k)) + " (" + where_zratio +
                  ") is not positive; every layer must have a thickness");
  if (m.IVERT != 3 && !(m.BASE > 0.0))
    fatal_error("BASE = " + full_number(m.BASE) + " (" + where_base + ") is not positive; with IVERT = " +
                std::to_string(m.IVERT) + " it is the thickness of the mesh below the surface");
}

// Stops at the first bad triangle and lists its whole column, the three nodes and the zone.
void check_triang(Channels& io, const Mesh& m) {
  for (int t = 1; t <= m.NTRI; ++t) {
    for (int i = 1; i <= 3; ++i) {
      const int node = m.TRIANG(i, t);
      if (node < 1 || node > m.NNOD) {
        io.put(ch::listing, fmt_node_error, t, m.NNOD);
        io.list(ch::listing, m.TRIANG.column(t));
        fatal_error("");
      }
    }
    const int zone = m.TRIANG(4, t);
    if (zone < 1 || zone > m.NZONE) {
      io.put(ch::listing, fmt_zone_error, t, m.NZONE);
      io.list(ch::listing, m.TRIANG.column(t));
      fatal_error("");
    }
  }
}

void read_grid_file(Channels& io, const RunParams& p, Mesh& m) {
  FreeReader& rd = io.in(ch::grid);

  rd.read("record 1 of the grid parameter file (NZONE, NVEG, NSTR, N1)", m.NZONE, m.NVEG, m.NSTR, m.N1);
  require_at_least(io, "NZONE", m.NZONE, 1);
  require_at_least(io, "NVEG", m.NVEG, 0);
  require_at_least(io, "NSTR", m.NSTR, 1);
  require_at_least(io, "N1", m.N1, 1);
  check_capacity(io, Capacity::MAXZON, m.NZONE, cap::MAXZON);
  check_capacity(io, Capacity::MAXSTR, m.NSTR, cap::MAXSTR);
  // NVEG has a fixed limit of 3 here, apart from the capacities; 0 is accepted.
  if (m.NVEG > 3) {
    io.list(ch::listing, "Error: NVEG is too large", m.NVEG);
    fatal_error("");
  }

  rd.read("record 2 of the grid parameter file (NNOD, NTRI)", m.NNOD, m.NTRI);
  require_at_least(io, "NNOD", m.NNOD, 3);
  require_at_least(io, "NTRI", m.NTRI, 1);
  check_capacity(io, Capacity::NODMAX, m.NNOD, cap::NODMAX);
  check_capacity(io, Capacity::NTRMAX, m.NTRI, cap::NTRMAX);
  // The derived sizes, in wide arithmetic so that an excess is reported, not wrapped.
  const long long n = static_cast<long long>(m.NNOD) * (m.NSTR + 1);
  // 3LL makes the whole product wide: 50 layers of 20,000,000 triangles give 3,000,000,000, beyond
  // a 32-bit int. size_mesh repeats both products in int, so these checks must precede it.
  const long long nt = 3LL * m.NSTR * m.NTRI;
  check_capacity(io, Capacity::NMAX, n, cap::NMAX);
  check_capacity(io, Capacity::NTEMAX, nt, cap::NTEMAX);
  echo_grid_sizes(io, ch::listing, m);

  rd.read("record 3 of the grid parameter file (IVERT, ISP, BASE)", m.IVERT, m.ISP, m.BASE);
  // Echoed before check_ivert, so the listing shows the values even when the run stops; ZRATIO is
  // treated the same way below.
  echo_grid_vertical(io, ch::listing, m);
  check_ivert(io, m);

  // The span passed to the read sets how many values are taken, so the array needs its NSTR
  // entries first.
  m.ZRATIO.resize(m.NSTR);
  rd.read("record 4 of the grid parameter file (ZRATIO(1..NSTR))", m.ZRATIO.span());
  echo_grid_zratio(io, ch::listing, m);
  check_zratio(io, m);
  check_layering(m, "record 4 of the grid parameter file", "record 3 of the grid parameter file");
  // check_ivert lets 3 through and check_layering skips BASE for it, so this reader has to refuse
  // it separately.
  if (m.IVERT == 3)
    fatal_error("IVERT = 3 (record 3 of the grid parameter file) takes the mesh thickness from the base raster, "
                "which only a run with DEM input (ISIMGR 1 or 2) reads; choose IVERT 0, 1, 2 or 4");

  // Every array sized now; nothing is stored beyond NNOD or NTRI.
  m.TRIANG.resize(0, 0);
  size_mesh(m);
  // size_mesh keeps old contents, hence the explicit clearing. ZRATIO is left out because record 4
  // is already in it.
  m.X.fill(0.0);
  m.Y.fill(0.0);
  m.Z.fill(0.0);
  m.VEG_TYPE.fill(0);
  m.DEPTH.fill(0.0);

  // Any nonzero ISP means one elevation per node, but record 8 has one vegetation type per node
  // only for ISP above 1. With ISP = 1 the elevations vary and a single type covers the surface.
  if (m.ISP != 0) {
    rd.read("record 5 of the grid parameter file (Z(1..NNOD))", m.Z.span(m.NNOD));
  } else {
    double z = 0.0;
    rd.read("record 5 of the grid parameter file (the surface elevation)", z);
    for (int i = 1; i <= m.NNOD; ++i) m.Z(i) = z;
  }
  if (p.IPRT1 > 0) {
    // All pairs go out in one call so that the heading prints once; the format then repeats its
    // last group, four nodes to a line. Ten nodes take lines of 4, 4 and 2.
    FArgs a;
    for (int i = 1; i <= m.NNOD; ++i) a.add(i).add(m.Z(i));
    io.put_args(ch::listing, fmt_elevations, a);
  }

  // Fills the 4 by NTRI array straight in storage order, so values 5 to 8 of the record are the
  // nodes and zone of triangle 2.
  rd.read("record 6 of the grid parameter file (TRIANG: three nodes and the zone of each triangle)",
          std::span<int>(m.TRIANG.data(), static_cast<std::size_t>(4) * static_cast<std::size_t>(m.NTRI)));
  check_triang(io, m);

  // The record alternates X and Y, so node 3 takes values 5 and 6.
  RArray1 xy(2 * m.NNOD);
  rd.read("record 7 of the grid parameter file (X, Y of each surface node)", xy.span());
  for (int i = 1; i <= m.NNOD; ++i) {
    m.X(i) = xy(2 * i - 1);
    m.Y(i) = xy(2 * i);
  }

  if (m.ISP > 1) {
    rd.read("record 8 of the grid parameter file (VEG_TYPE(1..NNOD))", m.VEG_TYPE.span(m.NNOD));
  } else {
    int veg = 0;
    rd.read("record 8 of the grid parameter file (the vegetation type)", veg);
    for (int i = 1; i <= m.NNOD; ++i) m.VEG_TYPE(i) = veg;
  }
  // The root uptake indexes its parameters by vegetation type 1..NVEG; with
  // NVEG = 0 no parameters exist to check the types against.
  if (m.NVEG > 0) {
    for (int i = 1; i <= m.NNOD; ++i) {
      if (m.VEG_TYPE(i) < 1 || m.VEG_TYPE(i) > m.NVEG) {
        io.put(ch::listing, fmt_veg_error, i, m.NVEG);
        io.list(ch::listing, m.VEG_TYPE(i));
        fatal_error("");
      }
    }
  }
}

}  // namespace quelm
