// The shared soil records: the soil file's scalars and per-material arrays,
// and the moisture-curve parameter records read by the characteristics.
// Per-material arrays are indexed (layer 1..NSTR, zone 1..NZONE).
#pragma once

#include "common/farray.hpp"

namespace quelm {

// Air-dry head and the other chord-slope scalars.
struct chord {
  double PMIN = 0.0;  // air-dry pressure head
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
};

// Brooks-Corey parameters (global scalars).
struct bc {
  double BCBETA = 0.0, BCRMC = 0.0, BCPSAT = 0.0;
};

// Tabulated curves per (layer, zone, point).
struct tblkup {
  int NLKP = 0;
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
};

// Element and nodal material properties built from the per-material arrays.
struct Materials {
  RArray1 PEL, SEL, LEL, KEL;  // per element 1..NT
  RArray1 PNODI, SNODI;        // per node 1..N
  RArray1 LAMBDANODI, KDNODI;  // per node
  RArray1 PORE, DEF, INDE, INDE0;  // peat state per node
};

}  // namespace quelm
