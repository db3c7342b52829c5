/*
 * Writes the results of the solute transport: two text series, two kinds of VTK snapshot and two
 * face listings. The series need write_solute_headers before their first record, since it lays
 * down the column titles that write_solute_record and write_zone_record then follow value by
 * value. The VTK writers let vtk_grid put the mesh part first, then append their own data sections
 * and close the file. No state is kept here between calls; the open channels passed in as io carry
 * the series on.
 */
#include "results/solute_out.hpp"

#include <string>
#include <vector>

#include "results/vtk.hpp"

namespace quelm {

namespace {

const Format F_MASS_HEAD("('#INITIAL MASS OF SOLUTE IN THE SUBSURFACE = ',1PE13.5)");
const Format F_BAL_TITLE("(a)");
// The field widths 6, 13, 13, 6 and then 14 per value are repeated by hand in balance_titles, so a
// change here needs the same change there.
const Format F_BAL_RECORD("(I6,2(1PE13.6),I6,12(1PE14.5E3))");
const Format F_ZONE_TITLE("('#VOLUME, SOLUTE MASS, ADSORBED MASS')");
const Format F_ZONE_COLUMNS("('# TIME  ',1X,5000I16)");
const Format F_ZONE_RECORD("(1PE16.8,5000E16.7)");
const Format F_COORD_CONC("(4x, 3(1pe16.8))");
const Format F_SAT(
    "('POINT_DATA', 1x,i8,                                        /, 'SCALARS saturation float',                                    /, 'LOOKUP_TABLE default' )");
const Format F_CONC_ELE(
    "('CELL_DATA', 1x,i8,                                         /,'SCALARS conc_ele float',                                       /, 'LOOKUP_TABLE default' )");
const Format F_CONC_NODE(
    "('POINT_DATA', 1x,i8,                                        /, 'SCALARS conc_node float',                                     /, 'LOOKUP_TABLE default' )");
// Fixed point with seven decimals: a concentration of 1.0E-8 prints as 0.0000000.
const Format F_VALUE("(f16.7)");
const Format F_FACE("(3(I7),6(1PE13.5))");

// The column titles of the balance series, each over its column.
std::string balance_titles() {
  static const char* names[] = {"MASST",      "DSMASS",     "MASSINADV", "MASSINDISP", "MASSOUTADV", "MASSOUTDISP",
                                "MINTOT",     "MASSOUTTOT", "MERRAS",    "CMERRAS",    "MASSSURF"};
  std::string t = "#NSTEP       DELTAT         TIME  NADV";
  for (const char* n : names) {
    // Right-aligns the name in the 14 columns of its value, so MASST gets nine blanks in front.
    // Names must stay within 14 characters because the difference is unsigned.
    std::string s(n);
    t += std::string(14 - s.size(), ' ') + s;
  }
  return t;
}

}  // namespace

void write_solute_headers(Channels& io, double MASSINI, int NZONE) {
  io.put(ch::solute_balance, F_MASS_HEAD, MASSINI);
  io.put(ch::solute_balance, F_BAL_TITLE, balance_titles());
  io.put(ch::solute_zone, F_MASS_HEAD, MASSINI);
  io.put(ch::solute_zone, F_ZONE_TITLE);
  std::vector<int> z;
  // The zone numbers run through once per quantity, so two zones give 1 2 1 2 1 2, matching the
  // three spans of write_zone_record.
  for (int k = 0; k < 3; ++k)
    for (int i = 1; i <= NZONE; ++i) z.push_back(i);
  io.put(ch::solute_zone, F_ZONE_COLUMNS, z);
}

void write_solute_record(Channels& io, int NSTEP, double DELTAT, double TIME, int NADV, const SoluteBalance& b) {
  // The advective step values change sign for printing, and the dispersive columns are what is
  // left of the step totals. With MASSINADV_STEP = -2 and MIN_STEP = 5 the columns show 2 and 3.
  // With MASSOUTADV_STEP = 3 and MOUT_STEP = -5 they show -3 and -2, which add up to MOUT_STEP
  // again.
  const double MASSINADV = -b.MASSINADV_STEP;
  const double MASSINDISP = b.MIN_STEP - std::abs(b.MASSINADV_STEP);
  const double MASSOUTADV = -b.MASSOUTADV_STEP;
  const double MASSOUTDISP = b.MOUT_STEP + b.MASSOUTADV_STEP;
  io.put(ch::solute_balance, F_BAL_RECORD, NSTEP, DELTAT, TIME, NADV, b.MASST, b.DSMASS, MASSINADV, MASSINDISP,
         MASSOUTADV, MASSOUTDISP, b.MINTOT, b.MASSOUTTOT, b.MERRAS, b.CMERRAS, b.MASSSURF);
}

void write_zone_record(Channels& io, double TIME, int NZONE, const RArray1& ZONEVOL, const RArray1& ZONEMASS,
                       const RArray1& ZONESORB) {
  io.put(ch::solute_zone, F_ZONE_RECORD, TIME, ZONEVOL.span(NZONE), ZONEMASS.span(NZONE), ZONESORB.span(NZONE));
}

void vtkris3dfc(Channels& io, int NT, int N, int F, const IArray2& TETRA, double time, const RArray1& CNEW,
                const RArray1& SW, const RArray1& X, const RArray1& Y, const RArray1& Z) {
  VtkFile out(io, vtk_path("cele", F));
  vtk_grid(out, NT, N, TETRA, X, Y, Z, time, F_COORD_CONC);
  // The count in a section heading must equal the number of values below it: N for point data, NT
  // for cell data.
  out.put(F_SAT, N);
  for (int i = 1; i <= N; ++i) out.put(F_VALUE, SW(i));
  out.put(F_CONC_ELE, NT);
  for (int e = 1; e <= NT; ++e) out.put(F_VALUE, CNEW(e));
  out.close();
}

void vtkris3dfcsurf(Channels& io, int NT, int N, int F, const IArray2& TETRA, double time, const RArray1& CNNEW,
                    const RArray1& X, const RArray1& Y, const RArray1& Z) {
  VtkFile out(io, vtk_path("cnod", F));
  vtk_grid(out, NT, N, TETRA, X, Y, Z, time, F_COORD_CONC);
  out.put(F_CONC_NODE, N);
  for (int i = 1; i <= N; ++i) out.put(F_VALUE, CNNEW(i));
  out.close();
}

void write_face_fluxes(Channels& io, int KPRT, int NFACE, const RArray2& FACES_FACEFLUX) {
  // The output index selects the channel, so KPRT = 3 writes to 903.
  const int unit = 900 + KPRT;
  for (int f = 1; f <= NFACE; ++f)
    io.list(unit, FACES_FACEFLUX(1, f), FACES_FACEFLUX(2, f), FACES_FACEFLUX(3, f));
}

void write_face_table(Channels& io, const Faces& f) {
  io.open_output(ch::face_txt, "face.txt");
  for (int k = 1; k <= f.NFACE; ++k)
    io.put(ch::face_txt, F_FACE, f.ISIDE(1, k), f.ISIDE(2, k), f.ISIDE(3, k), f.FACECENTROID(1, k),
           f.FACECENTROID(2, k), f.FACECENTROID(3, k), f.FACES_REFERENCEVECTOR(1, k), f.FACES_REFERENCEVECTOR(2, k),
           f.FACES_REFERENCEVECTOR(3, k));
  io.close(ch::face_txt);
}

}  // namespace quelm
