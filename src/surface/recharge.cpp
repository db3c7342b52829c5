/*
 * Searches each column upwards from the base for the flux that crosses the water table and adds
 * the columns into mb; recharge_nodes marks, from the heads alone, the nodes whose WNOD that
 * search may read.
 */
#include "surface/recharge.hpp"

namespace quelm {

void recharge(int NNOD, int NSTR, const RArray1& PNEW, const RArray1& WNOD, const RArray1& ARENOD, double DELTAT,
              bool start, RArray1& RECNOD, mb_hgraph& mb) {
  auto w = [&](int i) { return i <= WNOD.size() ? WNOD(i) : 0.0; };
  double rate = 0.0;
  for (int i = 1; i <= NNOD; ++i) {
    RECNOD(i) = 0.0;
    bool found = false;
    for (int k = NSTR; k >= 1; --k) {
      const int lower = i + k * NNOD, upper = lower - NNOD;
      if (PNEW(lower) > 0.0 && PNEW(upper) <= 0.0 && w(upper) <= 0.0) {
        RECNOD(i) = -w(upper) * ARENOD(i);
        found = true;
        break;
      }
    }
    if (!found && PNEW(i) >= 0.0 && w(i) <= 0.0) RECNOD(i) = -w(i) * ARENOD(i);
    rate += RECNOD(i);
  }
  mb.REC_FLUX = rate;
  mb.REC_VOL = start ? 0.0 : mb.REC_VOL + rate * DELTAT;
}

void recharge_nodes(int NNOD, int NSTR, const RArray1& PNEW, IArray1& mark, int v) {
  for (int i = 1; i <= NNOD; ++i) {
    for (int k = NSTR; k >= 1; --k) {
      const int lower = i + k * NNOD, upper = lower - NNOD;
      // No break here: recharge goes on upwards when the flux at a pair points up, so each pair in
      // the column has to be marked.
      if (PNEW(lower) > 0.0 && PNEW(upper) <= 0.0) mark(upper) = v;
    }
    if (PNEW(i) >= 0.0) mark(i) = v;
  }
}

}  // namespace quelm
