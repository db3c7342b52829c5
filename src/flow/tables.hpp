// Tabulated moisture curves (IVGHU = -1): piecewise-linear water saturation
// and relative conductivity against pressure head, one curve per (layer,
// material type), always evaluated per element at the mean head of its four
// nodes.  The interp* routines evaluate one curve; the moistab* routines loop
// over the elements (layer of element e = ceil(e / (3 NTRI)), material type
// TETRA(5, e)) and store per-element values.
//
// Interpolation at head psi (P = PCAP, S = SATC, K = KRWC, N = NLKP):
//   psi > -1.0E-14            saturated: SW = Kr = 1, slopes 0, table unused;
//   psi <= P(1)               SW = S(1), Kr = K(1), slopes of the first segment;
//   psi >= P(N)               SW = S(N), Kr = K(N), slopes of the last segment;
//   P(k) <= psi < P(k+1)      linear on segment k (an interior point starts the
//                             segment above it), the segment's slopes.
// ETA = SS SW + phi dSW/dpsi; the Newton derivative dETA/dpsi = phi D2 + SS dSW/dpsi
// with D2 = (S(j-1) - 2 S(j) + S(j+1)) / ((P(j) - P(j-1)) (P(j+1) - P(j))),
// j = 2 below the table and on the first segment, k on segment k >= 2,
// N - 1 above the table; 0 at saturation.
#pragma once

#include "common/farray.hpp"
#include "common/soil_records.hpp"

namespace quelm {

// Heads above this are saturated for the tables.
inline constexpr double TABLE_SATURATED = -1.0e-14;

// One curve at one head: everything the element routines need.
struct TablePoint {
  double SW = 1.0, DSW = 0.0, KR = 1.0, DKR = 0.0, D2 = 0.0;
};
TablePoint table_point(const tblkup& TB, int layer, int zone, double psi);
// The same SW, dSW/dpsi and Kr, bit for bit, without the second difference
// (D2 and dKr/dpsi left 0), for the Picard characteristics; and SW alone.
TablePoint table_pic(const tblkup& TB, int layer, int zone, double psi);
double table_sw_only(const tblkup& TB, int layer, int zone, double psi);

// One-curve evaluations (layer, material type, head, [SS, porosity], outputs).
void interp(const tblkup& TB, int layer, int zone, double psi, double SS, double phi, double& ETA);
void interppic(const tblkup& TB, int layer, int zone, double psi, double SS, double phi, double& SW, double& KR,
               double& ETA);
void interpnew(const tblkup& TB, int layer, int zone, double psi, double SS, double phi, double& KR, double& ETA,
               double& SW, double& DKR, double& DETA);
void interppicpt(const tblkup& TB, int layer, int zone, double psi, double& KR, double& DSW, double& SW);
void interppt(const tblkup& TB, int layer, int zone, double psi, double& DSW, double& SW);
void interpvel(const tblkup& TB, int layer, int zone, double psi, double& KR, double& SW);
void interpvelpt(const tblkup& TB, int layer, int zone, double psi, double& KR, double& SW);

// Element loops over 1..NT at the element means of the nodal inputs.
// Storage coefficient ETA (mass balance).
void moistab(const tblkup& TB, int NT, int NTRI, const IArray2& TETRA, const RArray1& P, const RArray1& PNODI,
             const RArray1& SNODI, RArray1& ETAE);
// SW, Kr, ETA (Picard characteristics).
void moistabpic(const tblkup& TB, int NT, int NTRI, const IArray2& TETRA, const RArray1& P, const RArray1& PNODI,
                const RArray1& SNODI, RArray1& SWE, RArray1& CKRWE, RArray1& ETAE);
// Kr, ETA, SW, dKr/dpsi, dETA/dpsi (Newton characteristics).
void moistabnew(const tblkup& TB, int NT, int NTRI, const IArray2& TETRA, const RArray1& P, const RArray1& PNODI,
                const RArray1& SNODI, RArray1& CKRWE, RArray1& ETAE, RArray1& SWE, RArray1& DCKRWE,
                RArray1& DETAIE);
// Kr, dSW/dpsi, SW (peat deformation).
void moistabpicpt(const tblkup& TB, int NT, int NTRI, const IArray2& TETRA, const RArray1& P, RArray1& CKRWE,
                  RArray1& DSWE, RArray1& SWE);
// dSW/dpsi, SW (mass balance with peat deformation).
void moistabpt(const tblkup& TB, int NT, int NTRI, const IArray2& TETRA, const RArray1& P, RArray1& DSWE,
               RArray1& SWE);
// Kr, SW (velocities and output; moistabvelpt serves the peat variant).
void moistabvel(const tblkup& TB, int NT, int NTRI, const IArray2& TETRA, const RArray1& P, RArray1& CKRWE,
                RArray1& SWE);
void moistabvelpt(const tblkup& TB, int NT, int NTRI, const IArray2& TETRA, const RArray1& P, RArray1& CKRWE,
                  RArray1& SWE);

}  // namespace quelm
