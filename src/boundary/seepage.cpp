#include "boundary/seepage.hpp"

#include <charconv>
#include <string>

#include "boundary/atm_input.hpp"
#include "common/fatal.hpp"
#include "common/format.hpp"

namespace quelm {

namespace {

const Format F_NSF("(/,5x,'nsf  (# of seepage faces)               = ',i6)");

constexpr double RMAX = 1.7E+100;

// A block's face count: negative is an input error, and faces are refused
// because this build has no seepage-face boundary condition.
void accept_face_count(const FreeReader& rd, int nsf, double t) {
  if (nsf < 0)
    rd.fail("the number of seepage faces NSF", "NSF = " + std::to_string(nsf) + " is negative");
  if (nsf > 0) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, t);
    fatal_error("seepage faces are not available in this build: the seepage-face file \"" + rd.path() +
                "\" defines NSF = " + std::to_string(nsf) + " faces in the block at time " + std::string(buf, r.ptr) +
                "; give NSF = 0 in every block");
  }
}

void echo(Channels& io, int nsf) {
  io.put(ch::console, F_NSF, nsf);
  io.put(ch::listing, F_NSF, nsf);
}

// The time and face count of the block after the one taken last.
void read_next(Channels& io, Seepage& sf) {
  FreeReader& rd = io.in(ch::seepage);
  double t = 0.0;
  if (!read_series_time(rd, "the time of a seepage-face block", t)) {
    sf.end_of_file = true;
    sf.TSFNXT = RMAX;
    sf.NSF_NEXT = 0;
    return;
  }
  int nsf = 0;
  rd.read("the number of seepage faces NSF", nsf);
  accept_face_count(rd, nsf, t);
  sf.TSFNXT = t;
  sf.NSF_NEXT = nsf;
}

}  // namespace

void sfvone(Channels& io, int IPRT1, const Mesh& m, Seepage& sf) {
  sf.IFSF.resize(m.N, 0);
  sf.PUNTDIRSF_NODE.resize(m.N, 0);
  sf.end_of_file = false;
  FreeReader& rd = io.in(ch::seepage);
  double t = 0.0;
  rd.read("the time of the first seepage-face block", t);
  int nsf = 0;
  rd.read("the number of seepage faces NSF", nsf);
  accept_face_count(rd, nsf, t);
  if (IPRT1 == 2) echo(io, nsf);
  sf.NSF_SLOT[0] = sf.NSF_SLOT[1] = nsf;
  sf.NSF = nsf;
  read_next(io, sf);
}

void sfinit(Channels& io, Seepage& sf) {
  io.list(ch::seepage_log, "TIME=0.0d0");
  // No face nodes: nothing starts saturated, no state lines.
  sf.PUNTDIRSF_NODE.fill(0);
}

void sfvnxt(Channels& io, int IPRT1, Seepage& sf) {
  if (sf.end_of_file) return;
  sf.NSF_SLOT[0] = sf.NSF_SLOT[1];
  sf.NSF_SLOT[1] = sf.NSF_NEXT;
  sf.NSF = sf.NSF_NEXT;
  if (IPRT1 > 0) echo(io, sf.NSF);
  read_next(io, sf);
}

void sfvrec(Seepage& sf) { sf.NSF = sf.NSF_SLOT[1]; }
void sfvbak(Seepage& sf) { sf.NSF = sf.NSF_SLOT[0]; }

}  // namespace quelm
