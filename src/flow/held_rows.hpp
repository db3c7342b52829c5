// The rows a flow system holds at a head (prescribed heads, seeping face
// nodes, head-controlled surface nodes) and the prescribed nodal fluxes,
// shared by the Picard and the Newton storage: they differ only in where a
// row keeps its diagonal, which `diag(i)` gives.
#pragma once

#include <string>

#include "boundary/atmospheric.hpp"
#include "boundary/prescribed.hpp"
#include "boundary/seepage.hpp"
#include "common/fatal.hpp"
#include "flow/picard.hpp"

namespace quelm::held_rows {

inline bool head_controlled(int ifatm) { return ifatm == ATM_HEAD || ifatm == ATM_PONDED; }

// Appends row i to NODDIR, refusing a list longer than its capacity.
inline void add_fixed_row(FlowSystem& sys, int i) {
  if (sys.NUMDIR >= sys.NODDIR.size())
    fatal_error("more prescribed-head rows in one linear system than the " + std::to_string(sys.NODDIR.size()) +
                " the system was sized for");
  sys.NODDIR(++sys.NUMDIR) = i;
}

// Saved diagonals of Dirichlet and seepage rows go to LHSDIR, in NODDIR order.
template <class Diag>
void hold_row(FlowSystem& sys, Diag diag, int i) {
  add_fixed_row(sys, i);
  if (sys.NUMDIR > sys.LHSDIR.size())
    fatal_error("more Dirichlet and seepage-face rows in one linear system than the " +
                std::to_string(sys.LHSDIR.size()) + " the system was sized for");
  const int d = diag(i);
  sys.TNOTI(i) = 0.0;
  sys.LHSDIR(sys.NUMDIR) = sys.COEF1(d);
  sys.COEF1(d) = PRESCRIBED_PENALTY;
}

// Holds the prescribed-head, seeping and head-controlled rows and adds the
// prescribed fluxes, the time-weighted atmospheric fluxes and the root
// uptake to the right-hand side.
template <class Diag>
void hold_rows_and_add_fluxes(int NNOD, double TETAF, Diag diag, const Prescribed& bc, const Seepage& sf,
                              const AtmosphericState& atm, FlowSystem& sys) {
  sys.NUMDIR = sys.NDIRSF = 0;
  for (int k = 1; k <= bc.NDIR; ++k) hold_row(sys, diag, bc.DIRNOD(k));
  for (int f = 1; f <= sf.NSF; ++f)
    for (int k = 1; k <= sf.NSFNUM(f); ++k)
      if (sf.SFFLAG(k, f) == 1) hold_row(sys, diag, sf.SFNOD(k, f));
  sys.NDIRSF = sys.NUMDIR;
  for (int i = 1; i <= NNOD; ++i) {
    if (!head_controlled(atm.IFATM(i))) continue;
    const int d = diag(i);
    sys.TNOTI(i) = 0.0;
    add_fixed_row(sys, i);
    sys.LHSATM(i) = sys.COEF1(d);
    sys.COEF1(d) = PRESCRIBED_PENALTY;
  }
  for (int k = 1; k <= bc.NQ; ++k) sys.TNOTI(bc.NEUNOD(k)) += bc.NEUVAL(k);
  for (int i = 1; i <= NNOD; ++i)
    if (atm.IFATM(i) == ATM_FLUX) sys.TNOTI(i) += TETAF * atm.ATMACT(i) + (1.0 - TETAF) * atm.ATMOLD(i);
  // The plants' share of the evaporative demand leaves through the roots
  // (the balance counts it as outflow).
  const int N = sys.TNOTI.size();
  for (int i = 1; i <= N; ++i) sys.TNOTI(i) -= sys.QTRANIE(i);
}

// Puts the held heads back into the solution and restores the saved
// diagonals, in the reverse order of the saves: the first save of a row
// holds its true diagonal, and it is restored last.
template <class Diag>
void restore_held_rows(int NNOD, Diag diag, const Prescribed& bc, const Seepage& sf, const AtmosphericState& atm,
                       Heads& h, FlowSystem& sys) {
  // Heads in the order of the lists (a node listed twice keeps its later head).
  for (int k = 1; k <= bc.NDIR; ++k) h.PNEW(bc.DIRNOD(k)) = bc.DIRVAL(k);
  for (int f = 1; f <= sf.NSF; ++f)
    for (int k = 1; k <= sf.NSFNUM(f); ++k)
      if (sf.SFFLAG(k, f) == 1) h.PNEW(sf.SFNOD(k, f)) = 0.0;
  for (int i = 1; i <= NNOD; ++i)
    if (head_controlled(atm.IFATM(i))) h.PNEW(i) = h.POLD(i);
  for (int i = NNOD; i >= 1; --i)
    if (head_controlled(atm.IFATM(i))) sys.COEF1(diag(i)) = sys.LHSATM(i);
  for (int k = sys.NDIRSF; k >= 1; --k) sys.COEF1(diag(sys.NODDIR(k))) = sys.LHSDIR(k);
}

}  // namespace quelm::held_rows
