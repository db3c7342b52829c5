#include "surface/recharge.hpp"

namespace quelm {

void recharge(int NNOD, int NSTR, double TIME, double DELTAT, const RArray1& PNEW, const RArray1& WNOD,
              const RArray1& ARENOD, RArray1& RECNOD, double& REC_FLUX, double& REC_VOL) {
  double rate = 0.0;
  for (int i = 1; i <= NNOD; ++i) {
    RECNOD(i) = 0.0;
    bool found = false;
    for (int k = NSTR; k >= 1; --k) {
      const int lower = i + k * NNOD, upper = lower - NNOD;
      if (PNEW(lower) > 0.0 && PNEW(upper) <= 0.0 && WNOD(upper) <= 0.0) {
        RECNOD(i) = -WNOD(upper) * ARENOD(i);
        found = true;
        break;
      }
    }
    if (!found && PNEW(i) >= 0.0 && WNOD(i) <= 0.0) RECNOD(i) = -WNOD(i) * ARENOD(i);
    rate += RECNOD(i);
  }
  REC_FLUX = rate;
  if (TIME == 0.0)
    REC_VOL = 0.0;
  else
    REC_VOL += rate * DELTAT;
}

}  // namespace quelm
