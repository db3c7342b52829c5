#include "input/inital.hpp"

#include "boundary/atm_input.hpp"
#include "common/fatal.hpp"
#include "common/format.hpp"
#include "flow/chparm.hpp"
#include "flow/zura3v.hpp"
#include "mesh/materials.hpp"

namespace quelm {

namespace {

const Format F_HYDRO("(/,1X,'INITIAL PRESSURE HEAD (HYDROSTATIC)',/,(4(I6,2X,1PE11.3)))");
const Format F_HYDRO_PART("(/,1X,'INITIAL PRESSURE HEAD (HYDROSTATIC, PART. SAT.)',/,(4(I6,2X,1PE11.3)))");
const Format F_AREATOT("(/,5X,'AREATOT (TOTAL CATCHMENT SURFACE AREA)  = ',1PE15.5)");
const Format F_CELL_AREA("(/,5X,'(SURFACE AREA FROM NCELL*DELTAX*DELTAY) = ',1PE15.5)");
const Format F_VOLTOT("(/,5X,'VOLTOT  (TOT VOL OF DISCRETIZED CATCH.) = ',1PE15.5)");
const Format F_NUD_NEWTON(
    "(/,5X,'INVALID IOPT AND NUDN COMBINATION (nudging is not ','yet supported for ',/,5X,'the Newton scheme)')");

void list_heads(Channels& io, const Format& f, const RArray1& P, int n) {
  FArgs a;
  for (int i = 1; i <= n; ++i) a.add(i).add(P(i));
  io.put_args(ch::listing, f, a);
}

void clear(RArray1& a) { a.fill(0.0); }

}  // namespace

void icvhe(Channels& io, int NNOD, int NSTR, int N, int IPRT1, int IPOND, RArray1& PTIMEP, const RArray1& PONDNOD,
           const RArray1& Z) {
  for (int k = 0; k <= NSTR; ++k)
    for (int m = 1; m <= NNOD; ++m) {
      const int i = k * NNOD + m;
      PTIMEP(i) = Z(m) - Z(i) + (IPOND != 0 ? PONDNOD(m) : 0.0);
    }
  if (IPRT1 >= 1) list_heads(io, F_HYDRO, PTIMEP, N);
}

void icvhwt(Channels& io, int NNOD, int NSTR, int N, int IPRT1, double WTPOS, RArray1& PTIMEP, const RArray1& Z) {
  for (int k = 0; k <= NSTR; ++k)
    for (int m = 1; m <= NNOD; ++m) {
      const int i = k * NNOD + m, b = NSTR * NNOD + m;
      PTIMEP(i) = Z(b) + WTPOS - Z(i);
    }
  if (IPRT1 >= 1) list_heads(io, F_HYDRO_PART, PTIMEP, N);
}

void icvdwt(Channels& io, int NNOD, int NSTR, int N, int IPRT1, double WTPOS, RArray1& PTIMEP, const RArray1& Z) {
  for (int k = 0; k <= NSTR; ++k)
    for (int m = 1; m <= NNOD; ++m) {
      const int i = k * NNOD + m;
      PTIMEP(i) = Z(m) - WTPOS - Z(i);
    }
  if (IPRT1 >= 1) list_heads(io, F_HYDRO_PART, PTIMEP, N);
}

void init1(RunControl& rc, RunStats& st, Mesh& m, Materials& mat, Heads& h) {
  rc.NSTEP = 1;
  rc.ITER = 1;
  rc.KPRT = 1;
  const float clock = st.CPU_RUN;
  st = RunStats{};
  st.CPU_RUN = clock;
  st.DTSMIN = RMAX;
  st.DTSUM = 0.0;

  if (rc.DELTAT > rc.DTMAX) rc.DELTAT = rc.DTMAX;
  if (rc.DELTAT <= rc.DTMIN) {
    rc.DELTAT = rc.DTMIN;
    rc.backstep_possible = 0;
  } else {
    rc.backstep_possible = 1;
  }
  const bool steady = rc.DELTAT >= STEADY_STATE_DT_SP;
  // A first step past the end time would leave the loop nothing to do, or a
  // negative step after it; it ends at TMAX instead.
  if (!steady && rc.TMAX > 0.0 && rc.DELTAT > rc.TMAX) {
    rc.DELTAT = rc.TMAX;
    rc.backstep_possible = rc.DELTAT > rc.DTMIN ? 1 : 0;
  }
  rc.TIMEP = 0.0;
  rc.TIME = steady ? 0.0 : rc.DELTAT;

  m.TP.fill(0);
  clear(mat.SNODI);
  clear(mat.PNODI);
  clear(mat.INDE);
  clear(mat.DEF);
  clear(mat.PORE);
  h.PNEW = h.PTIMEP;
}

void catchment_echo(Channels& io, bool dem_input, double AREATOT, int NCELL, double DELTA_X, double DELTA_Y,
                    double VOLTOT) {
  io.put(ch::listing, F_AREATOT, AREATOT);
  if (dem_input) io.put(ch::listing, F_CELL_AREA, NCELL * DELTA_X * DELTA_Y);
  io.put(ch::listing, F_VOLTOT, VOLTOT);
}

void inital(Channels& io, InitialState s) {
  RunParams& p = s.p;
  Mesh& m = s.m;
  RunControl& rc = s.rc;
  Heads& h = s.h;
  const int N = m.N, NNOD = m.NNOD, NSTR = m.NSTR;

  h.PTIMEP = s.ic.PTIMEP;
  s.atm.PONDNOD = s.ic.PONDNOD;

  // 1. Hydrostatic heads.
  switch (s.ic.INDP) {
    case 2: icvhe(io, NNOD, NSTR, N, p.IPRT1, s.ic.IPOND, h.PTIMEP, s.atm.PONDNOD, m.Z); break;
    case 3: icvhwt(io, NNOD, NSTR, N, p.IPRT1, s.ic.WTPOS, h.PTIMEP, m.Z); break;
    case 4: icvdwt(io, NNOD, NSTR, N, p.IPRT1, s.ic.WTPOS, h.PTIMEP, m.Z); break;
    default: break;
  }

  // 2. Steady state: one step of size RMAX, fully implicit, ending the run.
  rc.DELTAT = p.DELTAT;
  rc.DTMIN = p.DTMIN;
  rc.DTMAX = p.DTMAX;
  rc.TMAX = p.TMAX;
  if (rc.DELTAT >= STEADY_STATE_DT) {
    rc.TMAX = 0.0;
    p.TETAF = 1.0;
    rc.DELTAT = rc.DTMIN = rc.DTMAX = RMAX;
  }

  // 3., 4.
  clear(s.mat.PEL);
  clear(s.mat.SEL);
  init1(rc, s.st, m, s.mat, h);

  // 5. Catchment area and volume; with DEM input the cells' area besides.
  rc.AREATOT = 0.0;
  for (int i = 1; i <= NNOD; ++i) rc.AREATOT += s.g.ARENOD(i);
  rc.VOLTOT = 0.0;
  for (int e = 1; e <= m.NT; ++e) rc.VOLTOT += s.g.VOLU(e);
  catchment_echo(io, p.dem_input, rc.AREATOT, s.NCELL, s.DELTA_X, s.DELTA_Y, rc.VOLTOT);

  // 6. The diagnostics-series header is written by the caller (see inital.hpp).

  // 7. Saturations.  (The surface-routing state is reset by the routing
  // set-up, which runs only with routing.)
  clear(s.sc.SW);
  clear(s.sc.SWP);

  // 8. First prescribed heads and fluxes.
  bcone(io, LABEL_DIRICHLET, ch::dirichlet, ch::listing, ch::dirichlet_log, m, dirichlet_limits(), p.IPRT1,
        s.pr.dir_store, rc.TIME, rc.DELTAT, dirichlet_outputs(s.pr));
  bcone(io, LABEL_NEUMANN, ch::neumann, ch::listing, ch::neumann_log, m, neumann_limits(), p.IPRT1, s.pr.neu_store,
        rc.TIME, rc.DELTAT, neumann_outputs(s.pr));
  clear(s.sys.QTRANIE);

  // 9.
  rc.pond_flag = rc.pond_flag_prev = s.ic.IPOND != 0;

  // 10. Seepage faces.
  sfvone(io, p.IPRT1, m, s.sf);
  s.sf.convergence_check = s.sf.NSF > 0 && p.ISFCVG == 1;
  sfinit(io, p.DUPUIT, h.PTIMEP, h.PNEW, s.sf);

  // 11. Atmospheric input.
  AtmContext ac;
  ac.NNOD = NNOD;
  ac.PONDH_MIN = p.PONDH_MIN;
  ac.PMIN = s.soil.chord_rec.PMIN;
  ac.FEDTRA = s.soil.feddes_rec.FEDTRA;
  ac.ARENOD = &s.g.ARENOD;
  ac.pr = &s.pr;
  ac.sf = &s.sf;
  atmone(io, ac, rc.TIME, rc.DELTAT, h.PNEW, h.PTIMEP, s.atm);

  // 12. Nudging.
  nudone(io, m, s.g, s.nud);
  if (p.IOPT != 1 && s.nud.NUDN > 0) {
    io.put(ch::listing, F_NUD_NEWTON);
    fatal_error("");
  }

  // 13. Time-weighted heads.
  h.POLD = h.PNEW;
  weight(N, p.TETAF, h.PNEW, h.PTIMEP, h.PTNEW);
  h.PTOLD = h.PTNEW;

  // 14. The time-series headers and accumulators (mbinit) are the caller's.

  // 15. Material properties (without transport: decay rate and KD zero).
  if (s.DECAY != nullptr && s.KD != nullptr)
    tpnodi(io, m, s.soil, *s.DECAY, *s.KD, s.mat, s.VG);
  else
    tpnodi(io, m, s.soil, RArray2{}, RArray2{}, s.mat, s.VG);

  // 16. Derived curve parameters and tangent slopes.
  chord_from_params(p, s.soil.chord_rec);
  if (s.soil.IVGHU != -1) {
    chparm(io, N, s.mat.SNODI, s.mat.PNODI, s.soil.IVGHU, s.VG, s.soil.hu_rec, s.soil.bc_rec);
    // Every slope option outside 0..3 reads the tangent slopes, as 4 does.
    if (uses_tangents(p.KSLOPE)) {
      if (p.IOPT == 1)
        chtanp(N, s.mat.SNODI, s.mat.PNODI, s.soil, s.VG, s.soil.chord_rec);
      else
        chtann(N, s.mat.SNODI, s.mat.PNODI, s.soil, s.VG, s.soil.chord_rec);
    }
  }
}

}  // namespace quelm
