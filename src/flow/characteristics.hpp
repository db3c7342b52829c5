// Element and nodal soil characteristics: water saturation SW, relative
// conductivity Kr and the general storage coefficient
// eta = SNODI SW + PNODI dSW/dpsi at the current heads, with the Newton
// derivatives, the chord and tangent substitutes of the storage slope
// (KSLOPE) and the conversions between nodal and element values.
//
// Closed-form curves (IVGHU 0..4) are evaluated node by node from the
// derived parameters chparm caches; the lookup tables (IVGHU = -1) per
// element at the element mean heads, then carried to the nodes by eltnod.
// Water saturation from the retention value:
//   IVGHU 0      SW = VGRMC/PNODI + Se (PNODI - VGRMC)/PNODI
//   IVGHU 4      SW = BCRMC/PNODI + Se (PNODI - BCRMC)/PNODI
//   IVGHU 1      SW = theta/PNODI
//   IVGHU 2, 3   SW = HUSWR + (1 - HUSWR) Se
// evaluated as 1 - (saturation range)(1 - Se), which is exactly 1 at
// saturation (the sum of the two terms need not round to 1).
//
// Slope options (Delta = psi - PTOLD, T = TOLKSL; a chord needs |Delta| >= T
// and Delta /= 0, otherwise the fallback is used):
//   0 "ANA"            analytic slopes
//   1 "KSL/ANA"        chord, else analytic
//   2 "KSL/C-DIFF"     chord, else central differences of half-width T
//   3 "LOC KSL/ANA"    chord only inside each slope's range, else analytic
//                      (ET2 stays analytic)
//   4 "LOC TAN-SLOPE"  the start-up tangent slopes inside each range, else
//                      analytic; any KSLOPE outside 0..3 behaves as 4.
#pragma once

#include "common/farray.hpp"
#include "common/soil_records.hpp"
#include "flow/tables.hpp"
#include "input/params.hpp"

namespace quelm {

// The characteristics state.  Sized once at start-up by size_soil_char.
struct SoilChar {
  // per node 1..N
  RArray1 SW;     // saturation at PTNEW
  RArray1 SWNEW;  // saturation at PNEW
  RArray1 SWP;    // saturation at PTIMEP
  RArray1 CKRW;   // Kr at PTNEW
  RArray1 CKRWP;  // Kr of the previous time level (kept by the driver)
  RArray1 ETAI;   // eta at PTNEW
  RArray1 ET1;    // SW SNODI (elastic part of eta)
  RArray1 ET2;    // dSW/dpsi at PTNEW or its chord/tangent substitute
  RArray1 DCKRW;  // dKr/dpsi (Newton)
  RArray1 DETAI;  // deta/dpsi (Newton)
  RArray1 SENODI; // nodal table saturation (peat deformation)
  RArray1 SWUPD;  // chord of the last update's saturations, then the matrix slopes (flow/slopes.hpp)
  RArray1 PDPREV; // head change of the last update of the step (flow/update_checks.hpp)
  // per element 1..NT
  RArray1 SWE, CKRWE, ETAE, ET1E;
  RArray1 DCKRWE, DETAIE;  // Newton with tables
  RArray1 SEELT;           // element table saturation (peat deformation)
  RArray1 SWUPDE;          // tables: chord of each element's curve over the last update (flow/slopes.hpp)
  // work arrays of the tabulated curves (sized only for IVGHU = -1)
  RArray1 work_e1, work_e2, work_e3;  // per element
  RArray1 work_n1;                    // per node
  RArray1 work_n6;                    // six per node, side by side
  // tables at the element means: the curves with their points side by side,
  // and per element the segment of the last evaluation at the iterate
  // (PTNEW, PNEW) and at the previous level (PTIMEP), where the next search
  // starts
  TableCurves curves;
  IArray1 SEG, SEGP;
};

// Sizes every array of sc for N nodes and NT elements (values 0).  The
// element derivatives DCKRWE and DETAIE serve only the Newton scheme
// (newton), SEELT only peat (peat): without them they stay empty.
void size_soil_char(SoilChar& sc, int N, int NT, int IVGHU, bool newton = true, bool peat = true);

// Copies the slope controls of the parameter file into the chord record.
inline void chord_from_params(const RunParams& p, chord& c) {
  c.TOLKSL = p.TOLKSL;
  c.PKRL = p.PKRL;
  c.PKRR = p.PKRR;
  c.PSEL = p.PSEL;
  c.PSER = p.PSER;
  c.PDSE1L = p.PDSE1L;
  c.PDSE1R = p.PDSE1R;
  c.PDSE2L = p.PDSE2L;
  c.PDSE2R = p.PDSE2R;
}

// Picard characteristics, every iteration.  Per node SW, CKRW, ET1, ET2, ETAI
// at PTNEW, SWNEW at PNEW and SWP at PTIMEP; then per element the means
// CKRWE, ETAE, ET1E of the nodal CKRW, ETAI, ET1 and PEL of PNODI.  With
// tables the element values SWE, CKRWE, ETAE come from the curves at the
// element mean heads and the nodal values (SWNEW, SWP and ET2 as well) are
// their eltnod means.  Reads soil.IVGHU and the records chord, hu, bc,
// tblkup of soil, and vg.  With element_values false the closed forms and
// the tables at the nodes' own heads leave the means CKRWE, ETAE, ET1E and
// PEL unwritten (element_means_of_nodes: the Picard assembly forms them as it
// goes).
// Whether picuns's element values CKRWE, ET1E, PEL are the means of the
// nodal CKRW, ET1, PNODI (the closed forms and the tables at the nodes' own
// heads; not the tables at the element heads).
inline bool element_means_of_nodes(const SoilInput& soil) { return soil.IVGHU != -1 || soil.tblkup_rec.NODAL; }

void picuns(int N, int NT, int KSLOPE, int NTRI, const IArray1& TP, const IArray2& TETRA, const RArray1& PNEW,
            const RArray1& PTIMEP, const RArray1& PTNEW, const RArray1& PTOLD, const RArray1& SNODI,
            const RArray1& PNODI, const SoilInput& soil, const vg& VG, SoilChar& sc, RArray1& PEL,
            bool element_values = true);

// Newton characteristics, every iteration.  Per node SW, CKRW, ETAI, DCKRW,
// DETAI at PTNEW, and SWNEW, SWP at PNEW, PTIMEP (for the mass balance);
// per element CKRWE, ETAE.  With tables also SWE, DCKRWE, DETAIE.
void newuns(int N, int NT, int KSLOPE, int NTRI, const IArray1& TP, const IArray2& TETRA, const RArray1& PNEW,
            const RArray1& PTIMEP, const RArray1& PTNEW, const RArray1& PTOLD, const RArray1& SNODI,
            const RArray1& PNODI, const SoilInput& soil, const vg& VG, SoilChar& sc);

// The nodal passes of picuns (chpic0..chpic4) and newuns (chnew0..chnew4)
// for the closed-form curves, by slope option; they fill the nodal arrays only.
struct NodalHeads {
  const RArray1& PNEW;
  const RArray1& PTIMEP;
  const RArray1& PTNEW;
  const RArray1& PTOLD;
};
void chpic0(int N, const NodalHeads& h, const RArray1& SNODI, const RArray1& PNODI, const SoilInput& soil,
            const vg& VG, SoilChar& sc);
void chpic1(int N, const NodalHeads& h, const RArray1& SNODI, const RArray1& PNODI, const SoilInput& soil,
            const vg& VG, SoilChar& sc);
void chpic2(int N, const NodalHeads& h, const RArray1& SNODI, const RArray1& PNODI, const SoilInput& soil,
            const vg& VG, SoilChar& sc);
void chpic3(int N, const NodalHeads& h, const RArray1& SNODI, const RArray1& PNODI, const SoilInput& soil,
            const vg& VG, SoilChar& sc);
void chpic4(int N, const NodalHeads& h, const RArray1& SNODI, const RArray1& PNODI, const SoilInput& soil,
            const vg& VG, SoilChar& sc);
void chnew0(int N, const NodalHeads& h, const RArray1& SNODI, const RArray1& PNODI, const SoilInput& soil,
            const vg& VG, SoilChar& sc);
void chnew1(int N, const NodalHeads& h, const RArray1& SNODI, const RArray1& PNODI, const SoilInput& soil,
            const vg& VG, SoilChar& sc);
void chnew2(int N, const NodalHeads& h, const RArray1& SNODI, const RArray1& PNODI, const SoilInput& soil,
            const vg& VG, SoilChar& sc);
void chnew3(int N, const NodalHeads& h, const RArray1& SNODI, const RArray1& PNODI, const SoilInput& soil,
            const vg& VG, SoilChar& sc);
void chnew4(int N, const NodalHeads& h, const RArray1& SNODI, const RArray1& PNODI, const SoilInput& soil,
            const vg& VG, SoilChar& sc);

// Whether a slope option reads the tangent slopes: 4 and every value
// outside 0..3, which behaves as 4.  chtanp (Picard) or chtann (Newton) must
// then have run at start-up; otherwise picuns/newuns stop the run.
inline bool uses_tangents(int KSLOPE) { return KSLOPE < 0 || KSLOPE > 3; }

// Tangent slopes for KSLOPE 4, once at start-up after chparm: chtanp the
// retention slope (Picard), chtann also the Kr slope and the two slopes of
// the retention derivative (Newton).  Sizes the per-node arrays of the chord
// record to N.  A range of zero width gives the analytic slope at its point.
void chtanp(int N, const RArray1& SNODI, const RArray1& PNODI, const SoilInput& soil, const vg& VG, chord& C);
void chtann(int N, const RArray1& SNODI, const RArray1& PNODI, const SoilInput& soil, const vg& VG, chord& C);

// SW and CKRW per node at the head P (analytic, no slope option); with
// tables the element values SWE, CKRWE at the element mean heads and their
// nodal means.  Called with PNEW (into SW, CKRW) or PTIMEP (into SWP, CKRWP).
void chvelo(int N, int NT, int NTRI, const IArray1& TP, const IArray2& TETRA, const RArray1& P,
            const RArray1& SNODI, const RArray1& PNODI, const SoilInput& soil, const vg& VG, RArray1& SW,
            RArray1& CKRW, RArray1& SWE, RArray1& CKRWE);


// Nodal eta at the head P (analytic) into ETAI and its element means into
// ETAE; with tables ETAE from the curves at the element mean heads and ETAI
// its nodal mean.
void chmass(int N, int NT, int NTRI, const IArray1& TP, const IArray2& TETRA, const RArray1& P,
            const RArray1& SNODI, const RArray1& PNODI, const SoilInput& soil, const vg& VG, RArray1& ETAI,
            RArray1& ETAE);

// The peat variants of chvelo and chmass, chvelop and chmaspt, are in
// flow/peat.hpp.

// Water saturation alone at the head P into SWOUT: per node from the closed
// forms, or with tables the curves at the element mean heads (into the work
// array sc.work_e1) carried to the nodes.  The balance calls it with the
// heads of the new iterate.
void chsw(int N, int NT, int NTRI, const IArray1& TP, const IArray2& TETRA, const RArray1& P,
          const RArray1& SNODI, const RArray1& PNODI, const SoilInput& soil, const vg& VG, SoilChar& sc,
          RArray1& SWOUT);

// The balance's evaluations at the heads of the new iterate in one: chmass
// (into ETAI, ETAE) and chsw (into SWOUT, with tables the element values in
// sc.work_e1), the same values; with tables at the element means one curve
// search per element serves both.
void chmass_sw(int N, int NT, int NTRI, const IArray1& TP, const IArray2& TETRA, const RArray1& P,
               const RArray1& SNODI, const RArray1& PNODI, const SoilInput& soil, const vg& VG, SoilChar& sc,
               RArray1& ETAI, RArray1& ETAE, RArray1& SWOUT);

// Element to node: each node gets the plain mean of the values of its TP
// incident elements (a node with TP = 0 gets 0).
void eltnod(int N, int NT, const IArray1& TP, const IArray2& TETRA, const RArray1& element_values,
            RArray1& nodal_values);

}  // namespace quelm
