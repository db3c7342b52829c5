/*
 * Writes one snapshot of the solution as formatted records on several output channels. detout
 * reads its fields through the pointers of DetoutInput, and small helpers turn an absent or short
 * array into zeros, so the shape of a record does not depend on what the run computed. The nodal
 * and element blocks depend on IPRT, the peat block on IPEAT and the profiles on NUMVP; the five
 * surface tables are written at every call. Nodes are numbered level by level, so the node k
 * levels below surface node i is i + k*NNOD.
 */
#include "results/detout.hpp"

#include "flow/peat.hpp"

namespace quelm {

namespace {

const Format F_SNAP("(I7,1PE16.8,'     NSTEP   TIME')");
// By Fortran's reversion rule the group is reused while values remain, so 12 values make records
// of 5, 5 and 2.
const Format F_BLOCK("(5(1PE15.6))");
const Format F_NODVEL("(3(1PE15.6))");
const Format F_ELTIME("(1PE16.8,'       TIME')");
const Format F_PROFILE_HEAD(
    "(' SURFACE NODE = ',I5,'  X = ',1PE12.4,'  Y = ',1PE12.4,/,        '              Z  PRESSURE HEAD             SW',                  '           CKRW        QTRANIE')");
const Format F_PROFILE_PEAT_HEAD(
    "(' SURFACE NODE = ',I5,'  X = ',1PE12.4,'  Y = ',1PE12.4,/,"
    "'              Z  PRESSURE HEAD             SW           CKRW',"
    "'           INDE            DEF    STOR1/STOR2')");
const Format F_PROFILE_ROW("(6(1PE15.6))");
const Format F_PROFILE_PEAT_ROW("(7(1PE15.6))");
const Format F_T_HEAD("(' SURFACE NODE              X              Y',                    '  PRESSURE HEAD')");
const Format F_T_SATSUR("(' SURFACE NODE              X              Y',                    '         SATSUR')");
const Format F_T_SW("(' SURFACE NODE              X              Y',                    '             SW')");
const Format F_T_REC("(' SURFACE NODE              X              Y',                    '      REC. FLUX')");
const Format F_T_ETRA("(' SURFACE NODE              X              Y',                    '      ACT. ETRA')");
const Format F_SURF_ROW("(7X,I6,3(1PE15.6),i6,1pe15.6)");
const Format F_SATSUR_ROW("(7X,I6,2(1PE15.6),13X,I2)");

// Only the upper end of the range is checked: i must be at least 1.
double at(const RArray1* a, int i) { return a && i <= a->size() ? (*a)(i) : 0.0; }

// The length comes from n and not from the array, so an empty array still yields n zeros.
void block(Channels& io, int channel, const RArray1* a, int n) {
  FArgs v;
  for (int i = 1; i <= n; ++i) v.add(at(a, i));
  io.put_args(channel, F_BLOCK, v);
}

}  // namespace

// A head of exactly 0 counts as saturated. With NNOD = 100, NSTR = 3 and i = 7 the nodes tested
// are 7, 107, 207 and 307, and the first negative head settles the flag.
int surface_saturation_flag(int i, int NNOD, int NSTR, const RArray1& PNEW) {
  if (PNEW(i) < 0.0) return 1;
  for (int k = 1; k <= NSTR; ++k)
    if (PNEW(i + k * NNOD) < 0.0) return 2;
  return 3;
}

// PNEW, X and Y must be set for every snapshot, Z and NODVP only when NUMVP > 0; SATSUR must
// already hold NNOD entries.
void detout(Channels& io, const DetoutInput& in, IArray1& SATSUR) {
  const RArray1& P = *in.PNEW;
  // The levels add up: IPRT = 4 also writes the blocks of levels 1 and 2, and 3 writes the same as
  // 2.
  if (in.IPRT >= 1) {
    io.put(ch::nodal_head, F_SNAP, in.NSTEP, in.TIME);
    block(io, ch::nodal_head, in.PNEW, in.N);
    io.put(ch::nodal_ponding, F_SNAP, in.NSTEP, in.TIME);
    block(io, ch::nodal_ponding, in.PONDNOD, in.NNOD);
  }
  if (in.IPRT >= 2) {
    io.put(ch::nodal_velocity, F_SNAP, in.NSTEP, in.TIME);
    for (int i = 1; i <= in.N; ++i)
      io.put(ch::nodal_velocity, F_NODVEL, at(in.UNOD, i), at(in.VNOD, i), at(in.WNOD, i));
  }
  if (in.IPRT >= 4) {
    io.put(ch::element_velocity, F_ELTIME, in.TIME);
    block(io, ch::element_velocity, in.UU, in.NT);
    block(io, ch::element_velocity, in.VV, in.NT);
    block(io, ch::element_velocity, in.WW, in.NT);
    io.put(ch::nodal_saturation, F_SNAP, in.NSTEP, in.TIME);
    block(io, ch::nodal_saturation, in.SW, in.N);
  }
  if (in.IPEAT == 1) {
    io.put(ch::peat, F_SNAP, in.NSTEP, in.TIME);
    block(io, ch::peat, in.INDE, in.N);
  }
  if (in.NUMVP > 0) {
    io.put(ch::profile, F_SNAP, in.NSTEP, in.TIME);
    const RArray1& X = *in.X;
    const RArray1& Y = *in.Y;
    const RArray1& Z = *in.Z;
    for (int j = 1; j <= in.NUMVP; ++j) {
      const int s = (*in.NODVP)(j);
      if (in.IPEAT == 1) {
        io.put(ch::profile, F_PROFILE_PEAT_HEAD, s, X(s), Y(s));
      } else {
        io.put(ch::profile, F_PROFILE_HEAD, s, X(s), Y(s));
      }
      for (int k = 0; k <= in.NSTR; ++k) {
        const int m = s + k * in.NNOD;
        if (in.IPEAT == 1) {
          // The storage of the deformation over the storage at fixed
          // porosity: SW dn/dSW / n.
          const double beta = in.CBETA0 + in.CANG * (Z(s) - Z(m));
          const double pore = at(in.PORE, m), sw = at(in.SW, m);
          // A porosity of zero, which is also what an empty PORE gives, yields 0 instead of a
          // division by zero. With sw = 0.8, a derivative of 0.1 and pore = 0.4 the ratio is 0.2.
          const double ratio = pore > 0.0 ? sw * fcdpore(sw, beta, at(in.PNODI, m)) / pore : 0.0;
          io.put(ch::profile, F_PROFILE_PEAT_ROW, Z(m), P(m), sw, at(in.CKRW, m), at(in.INDE, m), at(in.DEF, m),
                 ratio);
        } else {
          io.put(ch::profile, F_PROFILE_ROW, Z(m), P(m), at(in.SW, m), at(in.CKRW, m), at(in.QTRANIE, m),
                 at(in.CONC, m));
        }
      }
    }
  }
  const int surf[5] = {ch::surface_head, ch::surface_satflag, ch::surface_saturation, ch::recharge, ch::fort777};
  for (int c : surf) io.put(c, F_SNAP, in.NSTEP, in.TIME);
  io.put(ch::surface_head, F_T_HEAD);
  io.put(ch::surface_satflag, F_T_SATSUR);
  io.put(ch::surface_saturation, F_T_SW);
  io.put(ch::recharge, F_T_REC);
  io.put(ch::fort777, F_T_ETRA);
  const RArray1& X = *in.X;
  const RArray1& Y = *in.Y;
  for (int i = 1; i <= in.NNOD; ++i) {
    SATSUR(i) = surface_saturation_flag(i, in.NNOD, in.NSTR, P);
    io.put(ch::surface_head, F_SURF_ROW, i, X(i), Y(i), P(i));
    io.put(ch::surface_satflag, F_SATSUR_ROW, i, X(i), Y(i), SATSUR(i));
    io.put(ch::surface_saturation, F_SURF_ROW, i, X(i), Y(i), at(in.SW, i));
    const double area = at(in.ARENOD, i);
    io.put(ch::recharge, F_SURF_ROW, i, X(i), Y(i), area != 0.0 ? at(in.RECNOD, i) / area : 0.0);
    double etra = 0.0;
    // Sums the whole column below the surface node before dividing by its area: -2, -1 and -1 over
    // an area of 4 give -1.
    for (int k = 0; k <= in.NSTR; ++k) etra += at(in.QTRANIE, i + k * in.NNOD);
    io.put(ch::fort777, F_SURF_ROW, i, X(i), Y(i), area != 0.0 ? etra / area : 0.0);
  }
}

}  // namespace quelm
