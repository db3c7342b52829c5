#include "boundary/nudging.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "common/fatal.hpp"
#include "common/format.hpp"
#include "mesh/geometry.hpp"
#include "mesh/mesh3d.hpp"

namespace quelm {

namespace {

const Format F_NUDN("(/,5X,'NUDN   (# OF NUDGING OBSERVATION POINTS)= ',I6)");
const Format F_NUDT_NUDG(
    "(5X,'NUDT   (# OF NUDGING OBSERVATION TIMES) = ',I6,/,"
    "5X,'NUDG   (NUDGING FACTOR \"G\")             = ',1PE15.5)");
const Format F_NUDTIM("(  5X,'OBSERVATION TIMES',/,(5(2X,1PE12.4)))");
const Format F_RADII(
    "(5X,'NUDRXY (HORIZONTAL RADIUS OF INFLUENCE) = ',1PE15.5,/,"
    "5X,'NUDRZ  (VERTICAL RADIUS OF INFLUENCE)   = ',1PE15.5,/,"
    "5X,'NUDTAU (HALF PERIOD OF TIME INFL WINDOW)= ',1PE15.5,/,"
    "5X,'NUDEPS (DATA QUALITY FACTOR)            = ',1PE15.5)");
const Format F_POINT_HEAD("(' OBS.POINT   X-COORD   Y-COORD   Z-COORD  NUDTET ',' XCnudtet  YCnudtet  ZCnudtet')");
const Format F_POINT_ROW("(5X,I5,3(1PE10.2),2X,I6,3(1PE10.2))");
const Format F_NOT_LOCATED(
    "(/,' ERROR IN SUBROUTINE NUDLOCATE: OBSERVATION POINT ',I5,/,"
    "' WITH COORDINATES  (',3(1PE12.4),' )  COULD NOT BE',/,' LOCATED WITHIN THE DOMAIN')");

// A point on a face or an edge may get a barycentric coordinate a rounding
// error below zero; it still belongs to the tetrahedron.
constexpr double BARY_TOLERANCE = 1.0e-12;

}  // namespace

double nud_window_start(int mode, double t_obs, double tau) { return mode != 0 ? t_obs : t_obs - tau; }

double nud_window_end(int mode, double t_obs, double tau) {
  return mode != 0 ? t_obs + NUD_LN1000 * tau : t_obs + tau;
}

int nud_overlap(int mode, int NUDT, const RArray1& NUDTIM, double tau) {
  // The most closed intervals holding one time are found at one of their
  // starts.
  int most = 0;
  for (int j = 1; j <= NUDT; ++j) {
    const double t = nud_window_start(mode, NUDTIM(j), tau);
    int open = 0;
    for (int i = 1; i <= NUDT; ++i)
      if (nud_window_start(mode, NUDTIM(i), tau) <= t && t <= nud_window_end(mode, NUDTIM(i), tau)) ++open;
    most = std::max(most, open);
  }
  return most;
}

void nudlocate(Channels& io, const Mesh& m, const Geometry& g, Nudging& nud) {
  // A point within BARY_TOLERANCE of an element lies inside its box of node
  // coordinates widened by a small part of its extent; the box widened by the
  // whole extent leaves out only elements far from the point, before their
  // basis is formed.
  const auto near_box = [&m](int e, double x, double y, double z) {
    const RArray1* c[3] = {&m.X, &m.Y, &m.Z};
    const double p[3] = {x, y, z};
    for (int a = 0; a < 3; ++a) {
      double lo = (*c[a])(m.TETRA(1, e)), hi = lo;
      for (int j = 2; j <= 4; ++j) {
        const double v = (*c[a])(m.TETRA(j, e));
        lo = std::min(lo, v);
        hi = std::max(hi, v);
      }
      const double w = hi - lo;
      if (p[a] < lo - w || p[a] > hi + w) return false;
    }
    return true;
  };
  Basis b;
  for (int k = 1; k <= nud.NUDN; ++k) {
    const double x = nud.XOBS(k), y = nud.YOBS(k), z = nud.ZOBS(k);
    int found = 0;
    for (int e = 1; e <= m.NT && found == 0; ++e) {
      if (!near_box(e, x, y, z)) continue;
      const double s = g.IVOL(e) * g.VOLUR(e);
      basis6(m.TETRA, e, m.X, m.Y, m.Z, b);
      double phi[4];
      bool inside = true;
      for (int j = 0; j < 4 && inside; ++j) {
        phi[j] = (b.AI[j] + b.BI[j] * x + b.CI[j] * y + b.DI[j] * z) * s;
        inside = phi[j] >= -BARY_TOLERANCE;
      }
      if (!inside) continue;
      found = e;
      for (int j = 1; j <= 4; ++j) nud.NUDPHI(j, k) = phi[j - 1];
    }
    if (found == 0) {
      io.put(ch::listing, F_NOT_LOCATED, k, x, y, z);
      fatal_error("");
    }
    nud.NUDTET(k) = found;
  }
}

void nudone(Channels& io, const Mesh& m, const Geometry& g, Nudging& nud, const Capacities& c) {
  FreeReader& rd = io.in(ch::nudging);
  const char* r1 = "record 1 of the nudging file (NUDN, NUDIVAR, NUDWMODE)";
  rd.read(r1, nud.NUDN, nud.NUDIVAR, nud.NUDWMODE);
  io.put(ch::listing, F_NUDN, nud.NUDN);
  if (nud.NUDN < 0) rd.fail(r1, "NUDN = " + std::to_string(nud.NUDN) + " is negative");
  check_capacity(io, Capacity::MAXNUDN, nud.NUDN, c.MAXNUDN);
  nud.NUDLAST = 0;
  nud.NUDACT = 0;
  nud.NUDC = 0;
  nud.NUDNOD.resize(m.N, 0.0);
  nud.NUDCUM.resize(m.N, 0.0);
  if (nud.NUDN == 0) {
    nud.NUDG = 0.0;
    nud.NUDT = 0;
    nudreach(m, nud);
    return;
  }

  const char* r2 = "record 2 of the nudging file (NUDT, NUDG)";
  rd.read(r2, nud.NUDT, nud.NUDG);
  io.put(ch::listing, F_NUDT_NUDG, nud.NUDT, nud.NUDG);
  if (nud.NUDT < 0) rd.fail(r2, "NUDT = " + std::to_string(nud.NUDT) + " is negative");
  check_capacity(io, Capacity::MAXNUDT, nud.NUDT, c.MAXNUDT);

  nud.NUDTIM.resize(nud.NUDT);
  const char* r3 = "record 3 of the nudging file (NUDTIM(1..NUDT))";
  if (nud.NUDT > 0) rd.read(r3, nud.NUDTIM.span());
  io.put(ch::listing, F_NUDTIM, nud.NUDTIM.span());
  // The active sets are consecutive times only when the times ascend.
  for (int j = 2; j <= nud.NUDT; ++j)
    if (!(nud.NUDTIM(j) > nud.NUDTIM(j - 1)))
      rd.fail(r3, "observation time " + std::to_string(j) + " (" + std::to_string(nud.NUDTIM(j)) +
                      ") is not later than the time before it: the observation times must ascend");

  const int n = nud.NUDN;
  nud.XOBS.resize(n);
  nud.YOBS.resize(n);
  nud.ZOBS.resize(n);
  nud.NUDEPS.resize(n);
  for (int k = 1; k <= n; ++k)
    rd.read("record 4 of the nudging file (XOBS, YOBS, ZOBS, NUDEPS of point " + std::to_string(k) + ")",
            nud.XOBS(k), nud.YOBS(k), nud.ZOBS(k), nud.NUDEPS(k));
  rd.read("record 5 of the nudging file (NUDRXY, NUDRZ, NUDTAU)", nud.NUDRXY, nud.NUDRZ, nud.NUDTAU);
  io.put(ch::listing, F_RADII, nud.NUDRXY, nud.NUDRZ, nud.NUDTAU, nud.NUDEPS(1));

  nud.NUDC = nud_overlap(nud.NUDWMODE, nud.NUDT, nud.NUDTIM, nud.NUDTAU);
  check_capacity(io, Capacity::MAXNUDC, nud.NUDC, c.MAXNUDC);
  nud.NUDOBS.resize(std::max(nud.NUDC, 1), n);
  nud.NUDOBSP.resize(std::max(nud.NUDC, 1), n);

  nud.NUDTET.resize(n);
  nud.NUDPHI.resize(4, n);
  nud.NUDSMC.resize(n);
  nud.NUDINN.resize(n);
  nudlocate(io, m, g, nud);
  io.put(ch::listing, F_POINT_HEAD);
  for (int k = 1; k <= n; ++k) {
    const int e = nud.NUDTET(k);
    // the element's centroid, formed here: a run without transport keeps no centroids
    io.put(ch::listing, F_POINT_ROW, k, nud.XOBS(k), nud.YOBS(k), nud.ZOBS(k), e, element_mean(m.TETRA, m.X, e),
           element_mean(m.TETRA, m.Y, e), element_mean(m.TETRA, m.Z, e));
  }
  nudreach(m, nud);
}

void nudnxt(Channels& io, double TIME, Nudging& nud) {
  if (nud.NUDN == 0) return;
  const int mode = nud.NUDWMODE;
  const double tau = nud.NUDTAU;
  FreeReader& rd = io.in(ch::nudging);
  // 0. The start of the step, for a back-step.
  nud.NUDSAVED = true;
  nud.NUDACTP = nud.NUDACT;
  nud.NUDLASTP = nud.NUDLAST;
  for (int s = 1; s <= nud.NUDACT; ++s)
    for (int k = 1; k <= nud.NUDN; ++k) nud.NUDOBSP(s, k) = nud.NUDOBS(s, k);
  nud.NUDMARK = rd.mark();
  // 1. Retire the sets whose window has closed (the oldest close first).
  int closed = 0;
  while (closed < nud.NUDACT &&
         TIME > nud_window_end(mode, nud.NUDTIM(nud.NUDLAST - nud.NUDACT + closed + 1), tau))
    ++closed;
  if (closed > 0) {
    for (int s = 1; s + closed <= nud.NUDACT; ++s)
      for (int k = 1; k <= nud.NUDN; ++k) nud.NUDOBS(s, k) = nud.NUDOBS(s + closed, k);
    nud.NUDACT -= closed;
  }
  // 2. Read every observation time whose window has opened: activated while
  // its window is open, dropped when it closed before this step reached it.
  while (nud.NUDLAST < nud.NUDT && nud_window_start(mode, nud.NUDTIM(nud.NUDLAST + 1), tau) <= TIME) {
    const int j = nud.NUDLAST + 1;
    rd.read("record 6 of the nudging file (the observed values of time " + std::to_string(j) + ")",
            nud.NUDINN.span(nud.NUDN));
    nud.NUDLAST = j;
    // Dropped (the windows close in the order of the times, so every
    // earlier set has been retired already).
    if (TIME > nud_window_end(mode, nud.NUDTIM(j), tau)) continue;
    if (nud.NUDACT >= nud.NUDOBS.size1())
      fatal_error("nudging: more observation windows open at once than the " + std::to_string(nud.NUDOBS.size1()) +
                  " the observation times allow");
    ++nud.NUDACT;
    for (int k = 1; k <= nud.NUDN; ++k) nud.NUDOBS(nud.NUDACT, k) = nud.NUDINN(k);
  }
}

void nudbak(Channels& io, double TIME, Nudging& nud) {
  if (nud.NUDN == 0 || !nud.NUDSAVED) return;
  nud.NUDACT = nud.NUDACTP;
  nud.NUDLAST = nud.NUDLASTP;
  for (int s = 1; s <= nud.NUDACT; ++s)
    for (int k = 1; k <= nud.NUDN; ++k) nud.NUDOBS(s, k) = nud.NUDOBSP(s, k);
  io.in(ch::nudging).reset(nud.NUDMARK);
  nudnxt(io, TIME, nud);
}

}  // namespace quelm
