// The run parameters read from the parameter file, with the run-mode flags
// derived from ISIMGR.  Owned by the driver, filled once by datin.
#pragma once

#include "common/farray.hpp"

namespace quelm {

struct RunParams {
  // record 1
  int IPRT1 = 0, IPRT1_SECOND = 0, TRAFLAG = 0;
  // record 2
  int ISIMGR = 0;
  double PONDH_MIN = 0.0;
  int IVELREC = 0;
  // record 3 to 5: slopes of the moisture curves
  int KSLOPE = 0;
  double TOLKSL = 0.0;
  double PKRL = 0.0, PKRR = 0.0, PSEL = 0.0, PSER = 0.0;
  double PDSE1L = 0.0, PDSE1R = 0.0, PDSE2L = 0.0, PDSE2R = 0.0;
  // record 6
  int ISFONE = 0, ISFCVG = 0, DUPUIT = 0;
  // record 7, 8
  double TETAF = 1.0;
  int LUMP = 0, IOPT = 1;
  int NLRELX = 0;
  double OMEGA = 1.0;
  // record 9, 10
  int L2NORM = 0;
  double TOLUNS = 0.0, TOLSWI = 0.0, ERNLMX = 0.0;
  int ITUNS = 0, ITUNS1 = 0, ITUNS2 = 0;
  // record 11
  int ISOLV = 0, ITMXCG = 0;
  double TOLCG = 0.0;
  // Not in the parameter file: the run option that gives the Newton
  // Jacobian the exact derivative of its residual (off by default).
  bool exact_derivative = false;
  // Not in the parameter file: the steps whose symmetric solves use the
  // multigrid preconditioner instead of IC(0) (quelm --amg, --no-amg).
  enum class Multigrid { steady_steps, every_step, never } multigrid = Multigrid::steady_steps;
  // record 12, 13
  double DELTAT = 0.0, DTMIN = 0.0, DTMAX = 0.0, TMAX = 0.0;
  double DTMAGA = 0.0, DTMAGM = 0.0, DTREDS = 0.0, DTREDM = 0.0;
  // record 14 to 18
  int IPRT = 0, VTKFLAG = 0, NPRT = 0;
  RArray1 TIMPRT;  // 1..NPRT
  int NUMVP = 0;
  IArray1 NODVP;  // 1..NUMVP
  int NR = 0;
  IArray1 CONTR;  // 1..NR
  int NQOUT = 0;
  IArray1 QOUTCEL;  // 1..NQOUT

  // Run-mode flags derived from ISIMGR and TRAFLAG.
  bool subsurface_active = false, routing_active = false, dem_input = false, grid_input = false;
  bool transport_active = false;
};

}  // namespace quelm
