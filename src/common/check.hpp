// The capacity check at the end of start-up: every problem size against the
// capacity the build chose, each excess reported in the run listing, one stop.
#pragma once

#include <string>
#include <vector>

#include "capacities.hpp"
#include "common/iounit.hpp"

namespace quelm {

struct ProblemSizes {
  int NPRT = 0, NT = 0, NNOD = 0, NTRI = 0, NZONE = 0, NSTR = 0, NR = 0;
  long long NN1 = 0;  // N * N1, formed in 64 bits by the caller
  int NTERM = 0, NDIR = 0, NNEU = 0, NDIR2D = 0, ITUNS = 0, N = 0, NUMVP = 0, NQOUT = 0, NSF = 0;
  std::vector<int> NSFNOD;  // nodes on each seepage face 1..NSF (entry 0 is face 1)
  int NROW = 0, NCOL = 0, NCELL = 0, NUMRES = 0, NUDN = 0, NUDT = 0, NUDC = 0, NLKP = 0;
};

// The capacities of this build; a test may set smaller ones.
struct Capacities {
  int MAXPRT = cap::MAXPRT, NTEMAX = cap::NTEMAX, NODMAX = cap::NODMAX, NTRMAX = cap::NTRMAX,
      MAXZON = cap::MAXZON, MAXSTR = cap::MAXSTR, NRMAX = cap::NRMAX;
  long long MAXJA = cap::MAXJA;
  int MAXTRM = cap::MAXTRM, MAXDIR = cap::MAXDIR, MAXNEU = cap::MAXNEU, MAXDIR2D = cap::MAXDIR2D,
      MAXIT = cap::MAXIT, NMAX = cap::NMAX, MAXVP = cap::MAXVP, MAXQOUT = cap::MAXQOUT, MAXSF = cap::MAXSF,
      MAXNSF = cap::MAXNSF, ROWMAX = cap::ROWMAX, COLMAX = cap::COLMAX, MAXCEL = cap::MAXCEL,
      MAXRES = cap::MAXRES, MAXNUDN = cap::MAXNUDN, MAXNUDT = cap::MAXNUDT, MAXNUDC = cap::MAXNUDC,
      MAXLKP = cap::MAXLKP;
};

// Runs every test in the table's order; a size equal to its capacity
// passes.  Each excess writes its message to the run listing (size first,
// capacity second); when any was found, or NLKP exceeds MAXLKP, or the build
// has MAXLKP < 3, the run stops (RunStop, status 1, no further reason: the
// messages are the whole report) after all the messages.
// Returns only when every size fits.  Writes nothing to standard output.
void check(Channels& io, const ProblemSizes& s, const Capacities& c = Capacities{});

// The message of one capacity, for input routines that refuse a size as soon
// as they read it: writes the message to the run listing and stops (status 1).
enum class Capacity {
  MAXPRT, NTEMAX, NODMAX, NTRMAX, MAXZON, MAXSTR, NRMAX, MAXJA, MAXTRM, MAXDIR, MAXNEU, MAXDIR2D,
  MAXIT, NMAX, MAXVP, MAXQOUT, MAXSF, MAXNSF, ROWMAX, COLMAX, MAXCEL, MAXRES, MAXNUDN, MAXNUDT,
  MAXNUDC, MAXLKP
};
// Stops with the capacity's message when size > limit; returns otherwise.
// For MAXNSF the message names the seepage face (face, from 1).
void check_capacity(Channels& io, Capacity which, long long size, long long limit, int face = 0);

// The excess of one capacity in plain words, with the numbers in full (the
// listing's fields may be too narrow for them): the capacity's name, what it
// bounds, the cache variable that raises it and the preset that has more.
std::string capacity_explanation(Capacity which, long long size, long long limit, int face = 0);

}  // namespace quelm
