// Peat soil deformation: the porosity of every node follows its water
// content.  Peat shrinks as it dries and swells as it wets or is
// pressurised; the void ratio INDE (e), the porosity PORE = e/(1 + e) and
// the deformation factor DEF = ((1 + e)/(1 + INDE0))**min(beta, 1) of a node
// are functions of its head, evaluated from its reference state: the
// reference porosity phi0 = PNODI, e0 = phi0/(1 - phi0), and SW0, the
// saturation of the moisture curve at phi0 for the head:
//   saturated (SW0 = 1)          n = 1 - (1 - phi0) exp(-SS max(psi, 0))
//   unsaturated, beta > 1        e = SW0 e0 (void volume shrinks with the water)
//   unsaturated, beta <= 1       1 + e = (1 + SW0 e0)**beta (1 + e0)**(1 - beta)
// with SS = SNODI and the shrinkage exponent beta = CBETA0 + CANG d at the
// depth d of the node below the surface node of its vertical.  The branches
// meet at psi = 0 (n = phi0) and nothing compounds from one evaluation to
// the next, so a node keeps its porosity while its head stays put.
//
// The saturation with the current porosity n: van Genuchten and Brooks-
// Corey SW = 1 - r (1 - Se) with the range r = (n - residual)/n, formed so
// that Se = 1 gives exactly 1; tables: the table saturation itself.  The
// water content is theta = n SW and the storage coefficient its head
// derivative; in the saturated zone the elastic storage is the change of n,
// SS (1 - n).  With peat the Picard system and the balance carry theta
// itself: SWNEW and SWP hold theta at PNEW and PTIMEP, ETAI and ET2
// dtheta/dpsi, ET1 = 0 (no separate elastic matrix) and PEL = 1, so that the
// storage of the residual, the storage change DSTORE and the stored volume
// are all sums of VOLNOD theta.
#pragma once

#include "common/farray.hpp"
#include "common/soil_records.hpp"
#include "flow/characteristics.hpp"
#include "mesh/mesh.hpp"

namespace quelm {

struct Heads;

// Shrinkage exponent at depth d.
inline double peat_beta(const campo& c, double d) { return c.CBETA0 + c.CANG * d; }

// Void ratio at the reference saturation SW0 and head psi (branches above).
double fcinde(double SW0, double beta, double psi, double phi0, double SS);
// Porosity sensitivity dn/dSW0 of the unsaturated branches; 0 when SW0 >= 1.
double fcdpore(double SW0, double beta, double phi0);
// Deformation factor ((1 + e)/(1 + e_initial))**min(beta, 1).
double peat_def(double e, double e_initial, double beta);

// One node: everything the peat characteristics give at a head.
struct PeatPoint {
  double e = 0.0, n = 0.0;     // void ratio, porosity
  double sw = 1.0, kr = 1.0;   // saturation with the porosity n, Kr
  double theta = 0.0;          // n sw
  double dtheta = 0.0;         // dtheta/dpsi, deformation included
};
// From the curve's values at the head: closed forms Se, dSe/dpsi and the
// residual content (tables = false), or the table saturation and its slope
// (tables = true).  With slope = false dtheta is left out (0).
PeatPoint peat_point(bool tables, double psi, double se, double dse, double kr, double residual, double phi0,
                     double SS, double beta, bool slope = true);

// The peat characteristics of the Picard iteration, in place of picuns:
// INDE, PORE, DEF, SW, CKRW, ETAI = ET2 = dtheta/dpsi at PTNEW, ET1 = 0;
// SWNEW and SWP the water content at PNEW and PTIMEP; per element CKRWE
// (closed forms: the mean of CKRW; tables: at the element mean head, with
// SEELT and the nodal SENODI), ETAE the mean of ETAI, ET1E = 0 and PEL = 1.
void peatch(const Mesh& m, const Heads& h, const SoilInput& soil, const vg& VG, Materials& mat, SoilChar& sc);

// The storage slopes of the Picard matrix with peat, after peatch: the
// diagonal slope SWUPD = dtheta/dpsi (ET2) for the closed forms; with
// tables the element slope of the saturation scaled to the water content,
// work_e1(e) times the element mean of PORE + SW dn/dSW0, for the element
// part of the matrix, the diagonal keeping the elastic slope of the
// saturated nodes only, and no chords (SWUPDE = 0).
void peat_matrix_slopes(const Mesh& m, const SoilInput& soil, const Materials& mat, SoilChar& sc);

// Velocities and output with peat: SW and CKRW at the heads P, the peat
// state INDE, PORE, DEF of those heads; with tables also SEELT, SENODI and
// CKRWE.
void chvelop(const Mesh& m, const RArray1& P, const SoilInput& soil, const vg& VG, Materials& mat, SoilChar& sc);

// The balance with peat: the storage coefficient dtheta/dpsi at the heads P
// into ETAI with its element means ETAE, and the water content at P into
// THETA (per node).  sc provides the table work arrays.
void chmaspt(const Mesh& m, const RArray1& P, const SoilInput& soil, const vg& VG, const Materials& mat,
             SoilChar& sc, RArray1& ETAI, RArray1& ETAE, RArray1& THETA);

// The storage change with peat: sum of VOLNOD (THNEW - THP) (a steady-state
// step: 0), with the flux integration factor as stormb gives it.
void stormbpt(int N, double DELTAT, const RArray1& THNEW, const RArray1& THP, const RArray1& VOLNOD,
              double& DSTORE, double& factor);

// The peat state INDE, PORE, DEF of the heads P alone (a back-step's
// restore to the heads of the start of the step); with tables SENODI and
// the work arrays are scratch.
void peatst(const Mesh& m, const RArray1& P, const SoilInput& soil, const vg& VG, Materials& mat, SoilChar& sc);

// Start-up: the peat state at the initial heads PTIMEP (chvelop, so SW and
// CKRW too), then INDE0 := INDE and DEF := 1 at every node.  The stored
// volume is then storcal's sum of SW PORE VOLNOD.
void peatone(const Mesh& m, const RArray1& PTIMEP, const SoilInput& soil, const vg& VG, Materials& mat,
             SoilChar& sc);

}  // namespace quelm
