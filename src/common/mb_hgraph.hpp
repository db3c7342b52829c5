// The shared balance record: boundary fluxes by kind and direction (current
// level, previous level, volume of the step), the step's water balance and the
// cumulative quantities the time series and the summary print.
#pragma once

#include <array>

namespace quelm {

struct FluxGroup {
  double cur = 0.0;   // flux at the new time level (volume per time)
  double prev = 0.0;  // flux at the previous time level
  double vol = 0.0;   // volume over the step
};

struct mb_hgraph {
  // Boundary groups: I/O inflow/outflow, A atmospheric / N non-atmospheric.
  FluxGroup IA_DIRIC, OA_DIRIC, IN_DIRIC, ON_DIRIC;
  FluxGroup IA_NEUMN, OA_NEUMN, IN_NEUMN, ON_NEUMN;
  FluxGroup SEEPAGE;
  FluxGroup NUD_IN, NUD_OUT;
  FluxGroup TRANSP;  // root uptake (negative: taken out), part of the outflow
  int NSEEP_NONNEG = 0;  // seepage nodes whose flux is not negative

  // The step's balance.
  double VIN = 0.0, VOUT = 0.0, DSTORE = 0.0, MBE = 0.0, REL_MBE = 0.0;
  double STORE1 = 0.0, STORE2 = 0.0;  // stored volume at the start and end of the step
  double VOLINI = 0.0;                // stored volume at the start of the run

  // Cumulative quantities, never reset during a run.
  double CUM_DSTORE = 0.0, CUM_VIN = 0.0, CUM_VOUT = 0.0;
  double CERRAS = 0.0;  // cumulative signed mass-balance error
  double CAERAS = 0.0;  // cumulative absolute mass-balance error
  double CUM_SEEP = 0.0, CUM_DIR = 0.0, CUM_NEU = 0.0, CUM_NUD = 0.0;
  double VTOT = 0.0;  // sum of VIN + VOUT
  double CUM_POT_VOL = 0.0, CUM_ACT_VOL = 0.0;

  // Atmospheric sums of the step (hgraph).
  double POT_FLUX = 0.0, ACT_FLUX = 0.0, ACT_FLUX_PREV = 0.0, OVL_FLUX = 0.0, RET_FLUX = 0.0;
  // Recharge (recharge): flux and volume over the step.
  double REC_FLUX = 0.0, REC_VOL = 0.0;
};

// Counters and CPU timers of the run, for the time series and the summary.
struct RunStats {
  // per run
  int NITERT = 0;      // nonlinear iterations, all steps
  int ITLIN_TOTAL = 0; // linear iterations
  int NBACK_TOTAL = 0; // back-steps
  int NLSFAIL = 0;     // linear-solver failures
  int NITER_OK_TOTAL = 0;  // nonlinear iterations of successful attempts
  int NSURF_OK_TOTAL = 0, NSURF_ALL_TOTAL = 0;  // surface sub-steps
  int NSFEX_OCCUR = 0, NSFEX_FAIL = 0;  // seepage exit-point convergence failures
  std::array<int, 9> HGFLAG{};
  std::array<int, 5> SFFLAG{};
  int IBOT_MIN = 0;  // direct nonsymmetric solver
  // per step
  int ITLIN_STEP = 0, NBACK_STEP = 0, NSURF_OK_STEP = 0, NSURF_ALL_STEP = 0;
  // step statistics
  double DTSMAX = 0.0, TIMESMAX = 0.0, DTSMIN = 1.7e+100, TIMESMIN = 0.0, DTSUM = 0.0;
  // CPU timers (single precision, seconds of user time)
  float CPU_RUN = 0.0F;                      // run clock (start value, then total)
  float CPU_SUB_STEP = 0.0F, CPU_SUB_TOTAL = 0.0F;
  float CPU_SURF_STEP = 0.0F, CPU_SURF_TOTAL = 0.0F;
  float CPU_NONLIN = 0.0F;  // all zura3v calls
  // Categories: characteristics, matrix init, local assembly, rhs w/o BC's,
  // global lhs, BC contributions, linear solver & residual, Dirichlet
  // resetting and difmax, boundary fluxes / mass balance / switching / exit points.
  std::array<float, 9> CPUVEC{};
};

}  // namespace quelm
