#include "boundary/atm_input.hpp"

#include <string>

#include "common/format.hpp"

namespace quelm {

namespace {

const Format F_HSPATM("(/,5X,'HSPATM(0 SPAT. VAR. ATM BC, ELSE HOMO.) = ',I6)");

constexpr double STEADY = 1.0E+15;

bool blank(const std::string& line) { return line.find_first_not_of(" \t\r") == std::string::npos; }

// The rates of one block into slot s: one rate for every node, or one per node.
void read_rates(FreeReader& rd, const AtmContext& c, AtmosphericState& atm, int s) {
  if (atm.HSPATM != 0) {
    double r = 0.0;
    rd.read("the atmospheric rate of a block", r);
    for (int i = 1; i <= c.NNOD; ++i) atm.ATMINP(i, s) = r;
  } else {
    rd.read("the NNOD atmospheric rates of a block", atm.ATMINP.column(s).first(static_cast<std::size_t>(c.NNOD)));
  }
}

// Reads ahead until the next block lies at or beyond TIME, or the file ends.
void read_ahead(FreeReader& rd, const AtmContext& c, double TIME, AtmosphericState& atm) {
  double* T = atm.ATMTIM;
  while (T[2] < TIME) {
    T[0] = T[1];
    T[1] = T[2];
    for (int i = 1; i <= c.NNOD; ++i) {
      atm.ATMINP(i, 1) = atm.ATMINP(i, 2);
      atm.ATMINP(i, 2) = atm.ATMINP(i, 3);
    }
    double t = 0.0;
    if (!read_series_time(rd, "the time of an atmospheric block", t)) {
      // The last block stays in effect: T3 = T2 and slot 3 holds its rates.
      atm.end_of_file = true;
      return;
    }
    T[2] = t;
    read_rates(rd, c, atm, 3);
  }
}

// ATMPOT from the block pair (a, b) in effect at TIME, and the actual flux of
// the flux-controlled nodes: the potential flux, less the share the plants
// take from an evaporative demand.
void rates_in_effect(const AtmContext& c, double TIME, int a, int b, AtmosphericState& atm) {
  const double Ta = atm.ATMTIM[a - 1], Tb = atm.ATMTIM[b - 1];
  const RArray1& A = *c.ARENOD;
  for (int i = 1; i <= c.NNOD; ++i) {
    double r;
    if (Tb > Ta) {
      const double ra = atm.ATMINP(i, a);
      r = atm.IATMIN != 0 ? ra : ra + (atm.ATMINP(i, b) - ra) * (TIME - Ta) / (Tb - Ta);
    } else {
      r = atm.ATMINP(i, b);
    }
    atm.ATMPOT(i) = r * A(i);
  }
  for (int i = 1; i <= c.NNOD; ++i)
    if (atm.IFATM(i) == ATM_FLUX) atm.ATMACT(i) = surface_flux(atm.ATMPOT(i), c.FEDTRA);
}

// The rates of the block pair that holds TIME: the previous and current
// blocks when a back-step has brought TIME back to T2 or before (and there
// is a previous block), otherwise the current and next ones (after the end
// of the file T3 = T2 and the last block holds).
void rates_at(const AtmContext& c, double TIME, AtmosphericState& atm) {
  if (TIME <= atm.ATMTIM[1] && atm.ATMTIM[0] < atm.ATMTIM[1])
    rates_in_effect(c, TIME, 1, 2, atm);
  else
    rates_in_effect(c, TIME, 2, 3, atm);
}

// Surface nodes carrying another boundary condition are not atmospheric.
void exclude(const AtmContext& c, bool also_previous, AtmosphericState& atm) {
  auto drop = [&](int node) {
    if (node < 1 || node > c.NNOD) return;
    atm.IFATM(node) = ATM_NONE;
    if (also_previous) atm.IFATMP(node) = ATM_NONE;
  };
  if (c.pr) {
    for (int k = 1; k <= c.pr->NDIR; ++k) drop(c.pr->DIRNOD(k));
    for (int k = 1; k <= c.pr->NQ; ++k) drop(c.pr->NEUNOD(k));
  }
  if (c.sf && c.sf->IFSF.size() >= c.NNOD)
    for (int i = 1; i <= c.NNOD; ++i)
      if (c.sf->IFSF(i) != 0) drop(i);
}

}  // namespace

bool read_series_time(FreeReader& rd, std::string_view what, double& t) {
  std::string line;
  do {
    if (rd.at_end()) return false;
    line = rd.read_line(what);
  } while (blank(line));
  // Read by the reader's own rules from a copy of the line placed at its line
  // number, so that an error names the right line.
  FreeReader lr = FreeReader::from_text(std::string(static_cast<std::size_t>(rd.line_number() - 1), '\n') + line,
                                        rd.role(), rd.path());
  lr.read(what, t);
  return true;
}

void atmone(Channels& io, const AtmContext& c, double TIME, double DELTAT, RArray1& PNEW, RArray1& PTIMEP,
            AtmosphericState& atm) {
  const int NNOD = c.NNOD;
  if (atm.IFATM.size() != NNOD || atm.ATMINP.size1() != NNOD) size_atmospheric(atm, NNOD);
  atm.IFATM.fill(ATM_FLUX);
  atm.IFATMP.fill(ATM_FLUX);
  atm.ATMPOT.fill(0.0);
  atm.ATMACT.fill(0.0);
  atm.ATMOLD.fill(0.0);
  atm.ATMINP.fill(0.0);
  atm.ATMTIM[0] = atm.ATMTIM[1] = atm.ATMTIM[2] = 0.0;
  atm.end_of_file = false;
  atm.FEDTRA = c.FEDTRA;

  FreeReader& rd = io.in(ch::atmospheric);
  rd.read("record 1 of the atmospheric file (HSPATM, IATMIN)", atm.HSPATM, atm.IATMIN);
  io.put(ch::listing, F_HSPATM, atm.HSPATM);
  if (atm.HSPATM == HSPATM_NONE) {
    atm.IFATM.fill(ATM_NONE);
    atm.IFATMP.fill(ATM_NONE);
    return;
  }

  const bool steady = DELTAT >= STEADY;
  double t = 0.0;
  rd.read("the time of the first atmospheric block", t);
  read_rates(rd, c, atm, 3);
  atm.ATMTIM[2] = steady ? 0.0 : t;
  if (atm.ATMTIM[2] <= 0.0)
    for (int i = 1; i <= NNOD; ++i) atm.ATMOLD(i) = atm.ATMINP(i, 3) * (*c.ARENOD)(i);
  if (!steady) read_ahead(rd, c, TIME, atm);
  rates_in_effect(c, TIME, 2, 3, atm);
  exclude(c, true, atm);

  // Initial states from the initial heads.
  for (int i = 1; i <= NNOD; ++i) {
    if (atm.IFATM(i) == ATM_NONE) continue;
    if (PNEW(i) >= c.PONDH_MIN) {
      atm.IFATM(i) = atm.IFATMP(i) = ATM_PONDED;
      continue;
    }
    if (PNEW(i) >= 0.0 && atm.ATMPOT(i) > 0.0) atm.IFATM(i) = ATM_HEAD;
    if (PTIMEP(i) >= 0.0 && atm.ATMOLD(i) > 0.0) atm.IFATMP(i) = ATM_HEAD;
    if (c.PMIN >= PNEW(i) && atm.ATMPOT(i) < 0.0) {
      PNEW(i) = c.PMIN;
      atm.IFATM(i) = ATM_HEAD;
    }
    if (c.PMIN >= PTIMEP(i) && atm.ATMOLD(i) < 0.0) {
      PTIMEP(i) = c.PMIN;
      atm.IFATMP(i) = ATM_HEAD;
    }
  }
  for (int i = 1; i <= NNOD; ++i) {
    atm.ATMACT(i) = atm.IFATM(i) != ATM_FLUX ? 0.0 : surface_flux(atm.ATMPOT(i), c.FEDTRA);
    if (atm.IFATMP(i) == ATM_HEAD || atm.IFATMP(i) == ATM_PONDED) atm.ATMOLD(i) = 0.0;
  }
}

void atmnxt(Channels& io, const AtmContext& c, double TIME, AtmosphericState& atm) {
  if (atm.HSPATM == HSPATM_NONE) return;
  if (!atm.end_of_file) read_ahead(io.in(ch::atmospheric), c, TIME, atm);
  rates_at(c, TIME, atm);
  exclude(c, false, atm);
}

void atmbak(const AtmContext& c, double TIME, AtmosphericState& atm) {
  if (atm.HSPATM == HSPATM_NONE) return;
  if (atm.ATMTIM[0] < atm.ATMTIM[1]) rates_in_effect(c, TIME, 1, 2, atm);
}

void atm_after_backstep(Channels& io, const AtmContext& c, double TIME, AtmosphericState& atm) {
  if (TIME > atm.ATMTIM[1])
    atmnxt(io, c, TIME, atm);
  else
    atmbak(c, TIME, atm);
}

}  // namespace quelm
