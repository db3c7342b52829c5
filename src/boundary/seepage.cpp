#include "boundary/seepage.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "boundary/atm_input.hpp"
#include "boundary/seepage_update.hpp"
#include "capacities.hpp"
#include "common/check.hpp"
#include "common/fatal.hpp"
#include "common/format.hpp"

namespace quelm {

namespace {

const Format F_NSF("(/,5x,'nsf  (# of seepage faces)               = ',i6)");
const Format F_FACE("(  5x,'number of nodes on seepage face ',i6,'  = ',i6)");
const Format F_NODES("(  5x,'node #''s : ',10i6)");
const Format F_ELEVATION(
    "(//,' input error : elevation values not in descending',"
    "' order on seepage face ',i6,"
    "/,4x,'nodes',i4,' (node #',i6,') and',i4,' (node #',i6,')')");

constexpr double RMAX = 1.7E+100;

void echo(Channels& io, int channel, const SeepageBlock& b) {
  io.put(channel, F_NSF, b.NSF);
  int pos = 1;
  for (int f = 1; f <= b.NSF; ++f) {
    const int n = b.NSFNUM(f);
    io.put(channel, F_FACE, f, n);
    io.put(channel, F_NODES, std::span<const int>(b.NODES.data() + (pos - 1), static_cast<std::size_t>(n)));
    pos += n;
  }
}

void echo_both(Channels& io, const SeepageBlock& b) {
  echo(io, ch::console, b);
  echo(io, ch::listing, b);
}

// The per-node arrays (IFSF, the states and fluxes of the last accepted
// level, the work space of the change of definitions) are sized for the N
// nodes once a block read lists a face node, and are empty in a run without
// faces.
void fit_nodes(Seepage& sf, int N) {
  if (sf.IFSF.size() >= N) return;
  for (IArray1* a : {&sf.IFSF, &sf.PUNTDIRSF_NODE, &sf.SFFLAG_NODE_TIMEP, &sf.work_on, &sf.work_flag,
                     &sf.work_flagp, &sf.work_flagt})
    a->grow(N);
  for (RArray1* a : {&sf.SFQP_NODE, &sf.work_q, &sf.work_qp}) a->grow(N);
}

// One block after its time: NSF, then per face its count and its nodes, with
// the capacity, node-number, repeated-node and elevation checks.  Marks IFSF.
// The block's node list holds the nodes of its faces (it grows as they are read).
void read_block_body(Channels& io, FreeReader& rd, const Mesh& m, Seepage& sf, SeepageBlock& b) {
  int nsf = 0;
  rd.read("the number of seepage faces NSF", nsf);
  if (nsf < 0) rd.fail("the number of seepage faces NSF", "NSF = " + std::to_string(nsf) + " is negative");
  check_capacity(io, Capacity::MAXSF, nsf, cap::MAXSF);
  b.NSF = nsf;
  b.id = ++sf.blocks_read;
  int used = 0;  // nodes stored in b.NODES
  for (int f = 1; f <= nsf; ++f) {
    int n = 0;
    rd.read("the number of nodes on a seepage face", n);
    if (n < 0)
      rd.fail("the number of nodes on a seepage face",
              "seepage face " + std::to_string(f) + " has a negative node count " + std::to_string(n));
    check_capacity(io, Capacity::MAXNSF, n, cap::MAXNSF, f);
    if (n > m.N - used)
      rd.fail("the number of nodes on a seepage face",
              "the faces of this block list " + std::to_string(static_cast<long long>(used) + n) +
                  " nodes, more than the " + std::to_string(m.N) +
                  " nodes of the mesh: a node would be on a face twice");
    b.NSFNUM(f) = n;
    b.NODES.grow(used + n);
    if (n > 0) rd.read("the nodes of a seepage face", std::span<int>(b.NODES.data() + used, static_cast<std::size_t>(n)));
    for (int k = 1; k <= n; ++k) {
      const int i = b.NODES(used + k);
      if (i < 1 || i > m.N)
        rd.fail("the nodes of a seepage face", "node " + std::to_string(i) + " on seepage face " + std::to_string(f) +
                                                   " is not a node of the mesh (1.." + std::to_string(m.N) + ")");
    }
    used += n;
  }
  if (used > 0) fit_nodes(sf, m.N);
  // A node on two faces, or twice on one, would be held twice and its
  // outflow counted twice.
  for (int k = 1; k <= used; ++k) {
    const int i = b.NODES(k);
    if (sf.work_on(i) != 0) {
      for (int j = 1; j < k; ++j) sf.work_on(b.NODES(j)) = 0;
      rd.fail("the nodes of a seepage face",
              "node " + std::to_string(i) + " is listed more than once in the seepage-face block");
    }
    sf.work_on(i) = 1;
  }
  for (int k = 1; k <= used; ++k) sf.work_on(b.NODES(k)) = 0;

  // Elevations may not increase along a face.
  int pos = 0;
  for (int f = 1; f <= nsf; ++f) {
    const int n = b.NSFNUM(f);
    for (int k = 1; k < n; ++k) {
      const int a = b.NODES(pos + k), c = b.NODES(pos + k + 1);
      if (m.Z(c) > m.Z(a)) {
        io.put(ch::listing, F_ELEVATION, f, k, a, k + 1, c);
        fatal_error("");
      }
    }
    pos += n;
  }
  for (int k = 1; k <= used; ++k) sf.IFSF(b.NODES(k)) = 1;
}

// The per-face-node arrays are as large as the longest face and the most
// faces of the blocks read so far (empty in a run without faces), not the
// capacities: they grow, keeping their entries, when a block read at start-up
// or at a block time needs more.
void fit_faces(Seepage& sf, const SeepageBlock& b) {
  int longest = 0;
  for (int f = 1; f <= b.NSF; ++f) longest = std::max(longest, b.NSFNUM(f));
  sf.SFNOD.grow(longest, b.NSF);
  sf.SFFLAG.grow(longest, b.NSF);
  sf.SFFLAGP.grow(longest, b.NSF);
  sf.SFFLAG_TIMEP.grow(longest, b.NSF);
  sf.SFQ.grow(longest, b.NSF);
  sf.SFQP.grow(longest, b.NSF);
}

// The next block into the store's next slot; at the end of the file TSFNXT
// becomes RMAX and no block follows.
void read_next(Channels& io, const Mesh& m, Seepage& sf) {
  FreeReader& rd = io.in(ch::seepage);
  SeepageBlock& b = sf.store[SF_NEXT];
  double t = 0.0;
  if (!read_series_time(rd, "the time of a seepage-face block", t)) {
    sf.end_of_file = true;
    sf.TSFNXT = RMAX;
    return;
  }
  b.T = t;
  read_block_body(io, rd, m, sf, b);
  fit_faces(sf, b);
  sf.TSFNXT = t;
}

void clear_block(SeepageBlock& b, double T) {
  b.id = 0;
  b.T = T;
  b.NSF = 0;
}

void copy_block(const SeepageBlock& from, SeepageBlock& to) {
  to.id = from.id;
  to.T = from.T;
  to.NSF = from.NSF;
  int used = 0;
  for (int f = 1; f <= from.NSF; ++f) {
    to.NSFNUM(f) = from.NSFNUM(f);
    used += from.NSFNUM(f);
  }
  to.NODES.grow(used);
  for (int k = 1; k <= used; ++k) to.NODES(k) = from.NODES(k);
}

// The block's faces in effect.  A node on the outgoing and the incoming
// definitions keeps its states and fluxes; a node new to the faces takes
// those of the last accepted time level.
void take(Seepage& sf, const SeepageBlock& b) {
  if (b.id == sf.in_effect) return;
  fit_faces(sf, b);
  for (int f = 1; f <= sf.NSF; ++f)
    for (int k = 1; k <= sf.NSFNUM(f); ++k) {
      const int i = sf.SFNOD(k, f);
      sf.work_on(i) = 1;
      sf.work_flag(i) = sf.SFFLAG(k, f);
      sf.work_flagp(i) = sf.SFFLAGP(k, f);
      sf.work_flagt(i) = sf.SFFLAG_TIMEP(k, f);
      sf.work_q(i) = sf.SFQ(k, f);
      sf.work_qp(i) = sf.SFQP(k, f);
      sf.PUNTDIRSF_NODE(i) = 0;
    }
  int pos = 0;
  // The incoming nodes' values, read while the marks stand.
  sf.NSF = b.NSF;
  for (int f = 1; f <= b.NSF; ++f) {
    const int n = b.NSFNUM(f);
    sf.NSFNUM(f) = n;
    for (int k = 1; k <= n; ++k) {
      const int i = b.NODES(pos + k);
      sf.SFNOD(k, f) = i;
      if (sf.work_on(i) != 0) {
        sf.SFFLAG(k, f) = sf.work_flag(i);
        sf.SFFLAGP(k, f) = sf.work_flagp(i);
        sf.SFFLAG_TIMEP(k, f) = sf.work_flagt(i);
        sf.SFQ(k, f) = sf.work_q(i);
        sf.SFQP(k, f) = sf.work_qp(i);
      } else {
        sf.SFFLAG(k, f) = sf.SFFLAGP(k, f) = sf.SFFLAG_TIMEP(k, f) = sf.SFFLAG_NODE_TIMEP(i);
        sf.SFQ(k, f) = sf.SFQP(k, f) = sf.SFQP_NODE(i);
      }
      sf.work_on(i) = 2;
    }
    pos += n;
  }
  // Clear every mark (the incoming nodes carry 2, the outgoing-only ones 1).
  sf.work_on.fill(0);
  sf.in_effect = b.id;
  sfpunt(sf);
}

}  // namespace

void sfvone(Channels& io, int IPRT1, const Mesh& m, Seepage& sf) {
  const int nface = cap::MAXSF;
  // Sized by the blocks as they are read (fit_nodes, fit_faces).
  for (IArray1* a : {&sf.IFSF, &sf.PUNTDIRSF_NODE, &sf.SFFLAG_NODE_TIMEP, &sf.work_on, &sf.work_flag,
                     &sf.work_flagp, &sf.work_flagt})
    a->resize(0);
  for (RArray1* a : {&sf.SFQP_NODE, &sf.work_q, &sf.work_qp}) a->resize(0);
  sf.NSFNUM.resize(nface, 0);
  sf.SFNOD.resize(0, 0);
  sf.SFFLAG.resize(0, 0);
  sf.SFFLAGP.resize(0, 0);
  sf.SFFLAG_TIMEP.resize(0, 0);
  sf.SFQ.resize(0, 0);
  sf.SFQP.resize(0, 0);
  for (SeepageBlock& b : sf.store) {
    b.NSFNUM.resize(nface, 0);
    b.NODES.resize(0);
    clear_block(b, -RMAX);
  }
  sf.NSF = 0;
  sf.in_effect = 0;
  sf.blocks_read = 0;
  sf.accepted_block = -1;
  sf.end_of_file = false;

  FreeReader& rd = io.in(ch::seepage);
  SeepageBlock& first = sf.store[SF_NEXT];
  rd.read("the time of the first seepage-face block", first.T);
  read_block_body(io, rd, m, sf, first);
  fit_faces(sf, first);
  if (IPRT1 == 2) echo_both(io, first);
  if (first.T > 0.0) {
    // Nothing defined yet: the block waits as the next one.
    sf.TSFNXT = first.T;
    return;
  }
  copy_block(first, sf.store[SF_CUR]);
  copy_block(first, sf.store[SF_PREV]);
  take(sf, sf.store[SF_CUR]);
  read_next(io, m, sf);
}

void sfinit(Channels& io, int DUPUIT, RArray1& PTIMEP, RArray1& PNEW, Seepage& sf) {
  io.list(ch::seepage_log, "TIME=0.0d0");
  for (int f = 1; f <= sf.NSF; ++f)
    for (int k = 1; k <= sf.NSFNUM(f); ++k) {
      const int i = sf.SFNOD(k, f);
      int s = 0;
      if (PTIMEP(i) >= SF_SATURATED) {
        if (DUPUIT != 0) {
          io.list(ch::console, "ONLY DUPUIT = 0 FOR THIS CODE");
          fatal_error("seepage-face node " + std::to_string(i) + " starts saturated and DUPUIT = " +
                      std::to_string(DUPUIT) + "; only DUPUIT = 0 is supported");
        }
        s = 1;
        PTIMEP(i) = 0.0;
        PNEW(i) = 0.0;
      }
      sf.SFFLAG(k, f) = sf.SFFLAGP(k, f) = sf.SFFLAG_TIMEP(k, f) = s;
      sf.SFQ(k, f) = sf.SFQP(k, f) = 0.0;
      sf.SFFLAG_NODE_TIMEP(i) = s;
      sf.SFQP_NODE(i) = 0.0;
    }
  sf.accepted_block = sf.in_effect;
  sflog_states(io, sf);
  sf.PUNTDIRSF_NODE.fill(0);
  sfpunt(sf);
}

void sfvnxt(Channels& io, int IPRT1, const Mesh& m, Seepage& sf) {
  if (sf.end_of_file) return;
  // previous <- current <- next; the old previous slot takes the block read ahead.
  std::swap(sf.store[SF_PREV], sf.store[SF_CUR]);
  std::swap(sf.store[SF_CUR], sf.store[SF_NEXT]);
  if (IPRT1 > 0) echo_both(io, sf.store[SF_CUR]);
  take(sf, sf.store[SF_CUR]);
  read_next(io, m, sf);
}

void sfvrec(Seepage& sf) { take(sf, sf.store[SF_CUR]); }
void sfvbak(Seepage& sf) { take(sf, sf.store[SF_PREV]); }

void sfaccept(Seepage& sf, int seepage_nochange, std::array<int, 5>& SFFLAG) {
  if (sf.accepted_block != sf.in_effect) {
    // Other faces than at the last accepted level: nodes that left them
    // have no state and no flux any more.
    sf.SFFLAG_NODE_TIMEP.fill(0);
    sf.SFQP_NODE.fill(0.0);
    sf.accepted_block = sf.in_effect;
  }
  int seeping = 0;
  for (int f = 1; f <= sf.NSF; ++f)
    for (int k = 1; k <= sf.NSFNUM(f); ++k) {
      const int i = sf.SFNOD(k, f);
      sf.SFQP(k, f) = sf.SFQ(k, f);
      sf.SFFLAG_TIMEP(k, f) = sf.SFFLAGP(k, f) = sf.SFFLAG(k, f);
      sf.SFFLAG_NODE_TIMEP(i) = sf.SFFLAG(k, f);
      sf.SFQP_NODE(i) = sf.SFQ(k, f);
      seeping += sf.SFFLAG(k, f);
    }
  if (sf.NSF > 0) {
    if (seeping > 0)
      ++SFFLAG[2];
    else
      ++SFFLAG[3];
    if (seepage_nochange == 0) ++SFFLAG[4];
  }
}

void sfrestore(Seepage& sf) {
  for (int f = 1; f <= sf.NSF; ++f)
    for (int k = 1; k <= sf.NSFNUM(f); ++k) {
      sf.SFFLAG(k, f) = sf.SFFLAGP(k, f) = sf.SFFLAG_TIMEP(k, f);
      sf.SFQ(k, f) = sf.SFQP(k, f);
    }
  sfpunt(sf);
}

}  // namespace quelm
