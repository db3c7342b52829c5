/*
 * Releases air-dry surface nodes to flux control, setting flux, state and head together.
 */
#include "boundary/atmospheric.hpp"

namespace quelm {

void adrstn(int NNOD, double PMIN, RArray1& PNEW, AtmosphericState& atm) {
  for (int i = 1; i <= NNOD; ++i) {
    if (atm.IFATM(i) == ATM_NONE || PNEW(i) > PMIN) continue;
    const double f = surface_flux(atm.ATMPOT(i), atm.FEDTRA), e = atm.ATMACT(i);
    // Under evaporation, f = -1 releases a node with e = -2 but not one with e = -0.5.
    if (f > 0.0 || f > e) {
      atm.ATMACT(i) = f;
      atm.IFATM(i) = ATM_FLUX;
      PNEW(i) = PMIN;
    }
  }
}

}  // namespace quelm
