// Seepage faces: boundaries where water may leave the domain but not enter.
// A node on a face is either held at zero head with outflow (state 1) or dry
// with no flux (state 0).  This build reads the seepage-face file for its
// block times and face counts only: a block with faces (NSF > 0) stops the
// run, so no face is ever in effect.
#pragma once

#include "common/farray.hpp"
#include "common/iounit.hpp"
#include "mesh/mesh.hpp"

namespace quelm {

struct Seepage {
  int NSF = 0;                 // faces in effect
  int NSF_SLOT[2] = {0, 0};    // face counts of the previous and the current block
  int NSF_NEXT = 0;            // face count of the next block
  double TSFNXT = 0.0;         // time of the next block (RMAX once the file has ended)
  bool end_of_file = false;    // no further block
  IArray1 IFSF;                // per node 1..N: 1 on any face
  IArray1 PUNTDIRSF_NODE;      // per node 1..N: 1 while the node is held at zero head

  // Per face node, (position on the face, face), read by the linear system
  // and the mass balance; empty while no face is in effect.
  IArray1 NSFNUM;   // nodes on each face 1..NSF
  IArray2 SFNOD;    // node numbers, highest first
  IArray2 SFFLAG;   // 1 at zero head with outflow, 0 no-flux
  IArray2 SFFLAGP;  // the state at the previous iteration
  RArray2 SFQ;      // back-calculated flux of the new time level
  RArray2 SFQP;     // the same at the previous time level
  IArray2 SFFLAG_TIMEP;  // the state at the previous time level, restored by a back-step

  bool convergence_check = false;  // NSF > 0 and ISFCVG = 1: a step waits for the faces to settle
};

// Start-up: sizes IFSF and PUNTDIRSF_NODE for the N nodes of the mesh, reads
// the first block (time, NSF), echoes NSF with IPRT1 = 2, and reads the time
// and face count of the next block.  A negative NSF is an input error; NSF > 0
// stops the run (not in this build).
void sfvone(Channels& io, int IPRT1, const Mesh& m, Seepage& sf);

// Initial states: the line "TIME=0.0d0" to the seepage-face log; no node is
// held at zero head.
void sfinit(Channels& io, Seepage& sf);

// The driver, when TIME has passed TSFNXT: the next block becomes the current
// one (echoed when IPRT1 > 0) and the block after it is read ahead.
void sfvnxt(Channels& io, int IPRT1, Seepage& sf);

// Back-step: the current (sfvrec) or the previous (sfvbak) block's faces are
// in effect again.
void sfvrec(Seepage& sf);
void sfvbak(Seepage& sf);

}  // namespace quelm
