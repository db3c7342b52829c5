// The shared soil records: the soil file's scalars and per-material arrays,
// and the moisture-curve parameter records read by the characteristics.
// Per-material arrays are indexed (layer 1..NSTR, zone 1..NZONE).
#pragma once

#include "common/farray.hpp"

namespace quelm {

// Air-dry head and the chord/tangent slope controls of the moisture curves.
// TOLKSL and the range end points come from the parameter file (copy them
// with chord_from_params, flow/characteristics.hpp); the tangent slopes are
// filled once at start-up by chtanp/chtann when KSLOPE = 4.
struct chord {
  double PMIN = 0.0;  // air-dry pressure head
  double TOLKSL = 0.0;
  double PKRL = 0.0, PKRR = 0.0, PSEL = 0.0, PSER = 0.0;
  double PDSE1L = 0.0, PDSE1R = 0.0, PDSE2L = 0.0, PDSE2R = 0.0;
  // Tangent slopes: Kr on [PKRL, PKRR] (one scalar); per node 1..N the
  // retention slope on [PSEL, PSER] and the slopes of the retention
  // derivative on [PDSE1L, PDSE1R] and [PDSE2L, PDSE2R].  The per-node
  // arrays hold a dSe/dpsi-type slope for IVGHU 0, 2, 3, 4 (only entry 1
  // is used) and a dtheta/dpsi-type slope of each node for IVGHU 1.
  double kr_tangent = 0.0;
  RArray1 se_tangent, d2_tangent1, d2_tangent2;
};

// Feddes root-uptake parameters per vegetation type 1..NVEG.
struct feddes {
  double FEDTRA = 0.0;
  RArray1 FEDWET, FEDOPT, FEDWLT, ZROOT, FEDDIS, FEDCMP;
};

// Peat deformation parameters.
struct campo {
  double CBETA0 = 0.0, CANG = 0.0;
};

// Huyakorn parameters (global scalars).
struct hu {
  double HUALFA = 0.0, HUBETA = 0.0, HUGAMA = 0.0, HUPSIA = 0.0, HUSWR = 0.0, HUN = 0.0, HUA = 0.0, HUB = 0.0;
  // derived once by chparm (IVGHU 2 and 3)
  double one_m_swr = 0.0;      // 1 - HUSWR
  double a = 0.0;              // HUALFA ** (integer part of HUBETA)
  double gamma_p1 = 0.0;       // HUGAMA + 1
  double beta_gamma = 0.0;     // HUBETA * HUGAMA
  double beta_gamma_p1 = 0.0;  // HUBETA * HUGAMA + 1
  double one_m_beta = 0.0;     // 1 - HUBETA
  double gamma_p2 = 0.0;       // HUGAMA + 2
  double n_m1 = 0.0;           // HUN - 1 (IVGHU 2)
  double two_a = 0.0;          // 2 HUA (IVGHU 3)
  double b_m_two_a = 0.0;      // HUB - 2 HUA (IVGHU 3)
  double a_m_b = 0.0;          // HUA - HUB (IVGHU 3)
  double ln10 = 0.0;           // ln 10 (IVGHU 3)
};

// Brooks-Corey parameters (global scalars).
struct bc {
  double BCBETA = 0.0, BCRMC = 0.0, BCPSAT = 0.0;
  // derived once by chparm (IVGHU 4)
  RArray1 sat_range;        // per node (PNODI - BCRMC)/PNODI
  double beta_p1 = 0.0;     // 1 + beta
  double beta_p2 = 0.0;     // 2 + beta
  double d2_coef = 0.0;     // beta (1 + beta) / psis**2
  double d_coef = 0.0;      // beta / |psis|
  double kr_exp = 0.0;      // 2 + 3 beta
  double dkr_coef = 0.0;    // (2 + 3 beta) / |psis|
  double dkr_exp = 0.0;     // 3 + 3 beta
};

// Tabulated curves: PCAP(layer, zone, k), SATC(layer, zone, k),
// KRWC(layer, zone, k), k = 1..NLKP, layer index fastest.
struct tblkup {
  int NLKP = 0;
  // Evaluated at the nodes' own heads (each node the mean of its elements'
  // curves at its head) instead of at the element mean heads: the
  // command-line option --nodal-tables; off by default.
  bool NODAL = false;
  // A curve whose last point lies below saturation runs on linearly from it
  // to SW = Kr = 1 at 0 (one more point per curve, added as the table is
  // read) instead of holding the last values and jumping to saturation at
  // 0: the command-line option --close-tables; off by default.
  bool CLOSE = false;
  FArray3<double> PCAP, SATC, KRWC;
};

// What the soil file holds.
struct SoilInput {
  chord chord_rec;
  int IPEAT = 0;
  feddes feddes_rec;
  campo campo_rec;
  int IVGHU = 0;
  hu hu_rec;
  bc bc_rec;
  tblkup tblkup_rec;
  RArray2 PERMX, PERMY, PERMZ, ELSTOR, POROS, VGNCELL, VGRMCCELL, VGPSATCELL;
};

}  // namespace quelm

namespace quelm {

// Van Genuchten parameters per node (means over the elements at each node),
// with the quantities derived from them once at start-up.
struct vg {
  RArray1 VGN, VGRMC, VGPSAT;  // 1..N
  // derived once by chparm, per node
  RArray1 sat_range;  // (PNODI - VGRMC)/PNODI (IVGHU 0; peat deformation rewrites it)
  RArray1 psi0;       // junction head of the extended curve (IVGHU 1)
  RArray1 se0;        // van Genuchten Se at the junction head (IVGHU 1)
  RArray1 m;          // 1 - 1/n
  RArray1 n_m1;       // n - 1
  RArray1 m25;        // 2.5 m
  RArray1 rn;         // 1/n
  RArray1 m_m1;       // m - 1
  RArray1 rm;         // 1/m
  RArray1 psat_n;     // |VGPSAT| ** n
};

// Element and nodal material properties built from the per-material arrays.
struct Materials {
  RArray1 PEL, SEL, LEL, KEL;  // per element 1..NT
  RArray1 PNODI, SNODI;        // per node 1..N
  RArray1 LAMBDANODI, KDNODI;  // per node
  RArray1 PORE, DEF, INDE, INDE0;  // peat state per node
};

}  // namespace quelm
