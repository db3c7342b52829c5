// Seepage faces: boundaries where water may leave the domain but not enter.
// A node on a face is either held at zero head with outflow (state 1) or dry
// with no flux (state 0); the nonlinear iteration decides which (extall, in
// seepage_update.hpp).  The seepage-face file is a time series of blocks
// (time, NSF, then per face its node count and its nodes from the highest to
// the lowest); this file holds the store of blocks, the start-up calls, the
// block changes in time and on back-steps, and the step-end bookkeeping.
//
// Store.  Three blocks: the previous one, the current one, and the next one
// read ahead whole (so that its time is TSFNXT).  The definitions in effect
// (NSF, NSFNUM, SFNOD) are a copy of the previous or the current block.
//
// States belong to nodes, not to positions in a list: when the definitions in
// effect change (a new block, or a back-step to the previous one), a node on
// both keeps its state and fluxes; a node new to the faces takes its state and
// flux of the last accepted time level (0, no flux, when it was on no face).
//
// Checks beyond the block layout: node numbers outside 1..N, a node listed
// twice in one block (it would be held twice and its outflow counted twice),
// NSF above MAXSF and a face longer than MAXNSF (the capacity messages), and
// the elevation order along each face.
#pragma once

#include <array>

#include "common/farray.hpp"
#include "common/iounit.hpp"
#include "mesh/mesh.hpp"

namespace quelm {

// The head above which a face node counts as saturated: 1.0E-8 in single
// precision (9.99999993922529E-9), so that a head of exactly 1.0E-8 counts.
inline constexpr double SF_SATURATED = static_cast<double>(1.0e-8F);

// One block of the seepage-face file.
struct SeepageBlock {
  int id = 0;          // 0: no faces (before the first block); else the block's place in the file
  double T = 0.0;      // block time
  int NSF = 0;         // faces
  IArray1 NSFNUM;      // nodes on each face 1..NSF
  IArray1 NODES;       // the node lists of the faces one after another (as long as they are)
};

struct Seepage {
  // Definitions in effect.
  int NSF = 0;      // faces in effect
  IArray1 NSFNUM;   // nodes on each face 1..NSF
  IArray2 SFNOD;    // (position on the face, face): node numbers, highest first

  // Per face node, (position on the face, face).  SFNOD and these are as
  // large as the longest face and the most faces of the blocks read so far
  // (empty in a run without faces), not the capacities.
  IArray2 SFFLAG;        // 1 at zero head with outflow, 0 no-flux
  IArray2 SFFLAGP;       // the state at the previous iteration
  IArray2 SFFLAG_TIMEP;  // the state at the previous time level, restored by a back-step
  RArray2 SFQ;           // back-calculated flux of the new time level
  RArray2 SFQP;          // the same at the previous time level

  // Per node 1..N, sized once a block read lists a face node (empty in a
  // run without faces).
  IArray1 IFSF;            // 1 on any face of any block read
  IArray1 PUNTDIRSF_NODE;  // 1 while the node is held at zero head

  // Store of blocks: previous, current, next (read ahead).
  std::array<SeepageBlock, 3> store;
  double TSFNXT = 0.0;      // time of the next block (RMAX once the file has ended)
  bool end_of_file = false; // no further block
  int blocks_read = 0;
  int in_effect = 0;        // id of the block whose definitions are in effect

  bool convergence_check = false;  // NSF > 0 and ISFCVG = 1: a step waits for the faces to settle
  double TIME = 0.0;  // end of the step being solved, for the seepage-face log (set by the driver)

  // Per node 1..N (sized as IFSF): state and flux of the last accepted time
  // level, and work space of the change of definitions.
  IArray1 SFFLAG_NODE_TIMEP;
  RArray1 SFQP_NODE;
  IArray1 work_on;  // 1 at the nodes of the outgoing definitions
  IArray1 work_flag, work_flagp, work_flagt;
  RArray1 work_q, work_qp;
  int accepted_block = -1;  // id of the definitions at the last accepted level
};

inline constexpr int SF_PREV = 0, SF_CUR = 1, SF_NEXT = 2;

// Start-up: empties the store and the per-node arrays (the blocks size them
// as they are read, for the N nodes of the mesh), reads the first block and
// echoes it with IPRT1 = 2 (to standard output and the run listing).  A
// first block later than the start of the run (time 0) defines no faces
// until the driver takes it as the next block; otherwise it is both the
// previous and the current block, and the block after it is read ahead.
// Sets IFSF.
void sfvone(Channels& io, int IPRT1, const Mesh& m, Seepage& sf);

// Initial states: the line "TIME=0.0d0" to the seepage-face log; every face
// node with PTIMEP >= SF_SATURATED is in state 1 with its head set to 0 in
// PTIMEP and PNEW (DUPUIT /= 0 stops the run there, "ONLY DUPUIT = 0 FOR THIS
// CODE" to standard output); all other face nodes state 0.  Previous-iteration
// and previous-level states equal the states, fluxes are 0; one line of states
// per face to the log; PUNTDIRSF_NODE.
void sfinit(Channels& io, int DUPUIT, RArray1& PTIMEP, RArray1& PNEW, Seepage& sf);

// The driver, when TIME has passed TSFNXT: the current block becomes the
// previous one, the next one the current one (echoed when IPRT1 > 0, and in
// effect), and the block after it is read ahead.  Nothing once the file has
// ended.
void sfvnxt(Channels& io, int IPRT1, const Mesh& m, Seepage& sf);

// The current (sfvrec) or the previous (sfvbak) block's faces in effect.
void sfvrec(Seepage& sf);
void sfvbak(Seepage& sf);

// Time of the current block; a step that ends at or before it takes the
// previous block's faces (sfvbak), a later one the current block's (sfvrec).
inline double sf_current_time(const Seepage& sf) { return sf.store[SF_CUR].T; }

// An accepted step: fluxes and states become those of the previous time level
// (and the previous-iteration states of the next step's first iteration).
// Counts into SFFLAG the step-end counters (3) to (5) (see seepage_update.hpp);
// seepage_nochange is the no-change flag of the step's last iteration.
void sfaccept(Seepage& sf, int seepage_nochange, std::array<int, 5>& SFFLAG);

// Back-step: states and fluxes of the start of the step.
void sfrestore(Seepage& sf);

}  // namespace quelm
