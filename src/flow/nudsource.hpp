// The nudging state and the nudging source of the Picard system: the
// space and time weights, the simulated values at the observation points
// and the nodal source terms (the nudging file, the location of the points
// and the windows of the observation times belong to the boundary
// conditions, boundary/nudging.hpp).
#pragma once

#include <vector>

#include "common/farray.hpp"
#include "common/freeread.hpp"
#include "mesh/mesh.hpp"

namespace quelm {

// ln(1000): exponential windows close when the time weight falls to 1/1000.
inline constexpr double NUD_LN1000 = 6.907755278982138;

struct Nudging {
  int NUDN = 0;      // observation points (0: nudging off)
  int NUDIVAR = 0;   // 0 volumetric moisture content, otherwise pressure head
  int NUDWMODE = 0;  // 0 compact weights, otherwise exponential/Gaussian
  int NUDT = 0;      // observation times
  int NUDC = 0;      // the most observation windows open at one time
  double NUDG = 0.0; // nudging factor G
  double NUDRXY = 0.0, NUDRZ = 0.0, NUDTAU = 0.0;
  RArray1 NUDTIM;                  // 1..NUDT
  RArray1 XOBS, YOBS, ZOBS, NUDEPS;  // 1..NUDN
  IArray1 NUDTET;                  // tetrahedron of each point
  RArray2 NUDPHI;                  // (4, NUDN): basis functions of NUDTET at the point
  RArray2 NUDOBS;                  // (active set 1..NUDC, point): observed values
  int NUDACT = 0, NUDLAST = 0;
  RArray1 NUDSMC;                  // simulated value at each point
  RArray1 NUDINN;                  // innovations of one active set, per point
  RArray1 NUDNOD;                  // per node 1..N: source term of the right-hand side
  RArray1 NUDCUM;                  // per node: nudging volume of the accepted steps

  // The active sets at the start of the step and where the nudging file
  // stood then, taken by nudnxt, so that a back-step can open and retire
  // the windows afresh for its shorter step (nudbak).
  bool NUDSAVED = false;
  int NUDACTP = 0, NUDLASTP = 0;
  RArray2 NUDOBSP;                 // as NUDOBS
  FreeReader::Mark NUDMARK;

  // Space weights of the compact shape, computed once at start-up: the
  // elements with a node within reach of some point (element list REACH_E),
  // and for each the points reaching it, entries REACH_FIRST(r) ..
  // REACH_FIRST(r + 1) - 1 of REACH_K (point) and REACH_B (sum over the
  // element's nodes of the squared space weight); REACH_A(r) is the sum of
  // the space weights over the element's nodes and all points.
  std::vector<int> REACH_E, REACH_FIRST, REACH_K;
  std::vector<double> REACH_A, REACH_B;
};

// Weight functions; mode = NUDWMODE.
// Horizontal: d2 the squared horizontal distance node-point, R = NUDRXY.
double nudwxy(int mode, double d2, double R);
// Vertical: a the vertical distance node-point (either sign), R = NUDRZ.
double nudwz(int mode, double a, double R);
// Time: a = TIME - t_obs, tau = NUDTAU.
double nudwt(int mode, double a, double tau);

// The compact space weights of the elements within reach of the points
// (REACH_*), once at start-up after the points are located; nothing for the
// exponential shape, whose weights nudpic evaluates as it goes.
void nudreach(const Mesh& m, Nudging& nud);

// Simulated value at every point into NUDSMC: the basis interpolation at the
// point of the heads P (NUDIVAR /= 0) or of the moisture content SW*porosity
// (NUDIVAR = 0).
void nudcpt(const Mesh& m, const RArray1& P, const RArray1& SW, const RArray1& porosity, Nudging& nud);

// The nudging source of one Picard assembly: NUDNOD cleared; with active
// sets, NUDSMC at PTNEW, and for every active set and tetrahedron the
// element value S2/S1 (S1 = sum of the weights W over its nodes and the
// points, S2 = sum of W^2 times the point's innovation NUDEPS*NUDG*(observed
// - simulated)) times VOLU/4 added to NUDNOD of each of its nodes; NUDNOD
// added to TNOTI.
void nudpic(const Mesh& m, const Geometry& g, double TIME, const RArray1& PTNEW, const RArray1& SW,
            const RArray1& porosity, Nudging& nud, RArray1& TNOTI);

// After an accepted step of length DELTAT: NUDCUM += NUDNOD*DELTAT.
void nudacc(double DELTAT, Nudging& nud);

}  // namespace quelm
