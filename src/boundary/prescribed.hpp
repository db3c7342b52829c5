// Prescribed-head (Dirichlet) and prescribed-flux (Neumann) nodes in time.
//
// Each of the two files is a series of time blocks; a block read at time t
// applies for TIME > t up to and including the time of the following block,
// and the last block applies to the end of the run.  The same routines serve
// both files (and the transport Dirichlet file): a 22-character label names
// the series in the run listing and in its log.
//
// Block layout, each item one free-format record:
//   t                      block time
//   c2 c3                  2-D count and 3-D count
//   nodes                  c2 > 0: c2 surface nodes (each stands for its whole
//                          vertical, NSTR + 1 nodes), then c3 3-D nodes;
//                          c2 = 0: c3 3-D nodes; c2 < 0: the NNOD base nodes
//                          are implied, then c3 3-D nodes
//   values                 in the same structure; base nodes of c2 < 0 get 0
//                          (for the flux file: free drainage, see neumann)
// Before the time of the first block nothing is prescribed (the first block
// normally sits at 0, and then applies from the start).
//
// Deliberate choices where the plain read-ahead would go wrong:
// - node numbers outside the mesh (1..NNOD for surface nodes, 1..N for the
//   others) and negative 3-D counts stop the run as input errors, since every
//   later use indexes per-node arrays with them;
// - the per-node flags and values for transport follow every change of the
//   block in effect, not only the first one;
// - after a back-step to or before T2 the previous block stays in effect for
//   every step that still ends at or before T2, also once the file has ended;
// - a later block may end at any record boundary (the normal end of the
//   series, the incomplete block unused), and the file may end in blank lines.
#pragma once

#include <string_view>

#include "capacities.hpp"
#include "common/check.hpp"
#include "common/farray.hpp"
#include "common/iounit.hpp"
#include "mesh/mesh.hpp"

namespace quelm {

// Labels of the run listing and the logs (22 characters each).
inline constexpr std::string_view LABEL_DIRICHLET = "   NATM, NSF DIRICHLET";
inline constexpr std::string_view LABEL_NEUMANN = "     NATM, NSF NEUMANN";
inline constexpr std::string_view LABEL_DIRICHLET_BACKSTEP = "BACK-STEP NATM,NSF DIR";
inline constexpr std::string_view LABEL_NEUMANN_BACKSTEP = "BACK-STEP NATM,NSF NEU";

// How many entries one block may hold, and the capacity message that refuses
// a larger block as soon as its counts are read.
struct BlockLimits {
  Capacity which = Capacity::MAXDIR;  // message for the total count
  int limit = 0;                      // entries of one block
  bool surface_limited = false;       // the 2-D count has a capacity of its own
  Capacity which2d = Capacity::MAXDIR2D;
  int limit2d = 0;
};
inline BlockLimits dirichlet_limits() {
  return {Capacity::MAXDIR, cap::MAXDIR, true, Capacity::MAXDIR2D, cap::MAXDIR2D};
}
inline BlockLimits neumann_limits() { return {Capacity::MAXNEU, cap::MAXNEU, false, Capacity::MAXDIR2D, 0}; }

// The blocks of one file held at once: slot 1 previous, 2 current, 3 next,
// with their times T1, T2, T3.
struct BlockStore {
  BlockLimits limits;
  double T1 = 0.0, T2 = 0.0, T3 = 0.0;
  IArray1 NUM2D, NUM3D, NUMTOT;  // per slot: 2-D count c2, 3-D count c3, entries
  IArray2 NODE;                  // (entries, 3) node of each entry; as many entries as the largest block read
  RArray2 VALUE;                 // (entries, 3) value of each entry
  bool end_of_file = false;      // no further block: the last one stays in effect
  int in_effect = 0;             // slot copied to the outputs (0 before bcone)

  // 2-D count of the block in effect (negative: the base-of-mesh form).
  int count2d_in_effect() const { return in_effect > 0 ? NUM2D(in_effect) : 0; }
};

// The outputs in effect after each call, as references to the fields of the
// owner (Prescribed for the flow, the transport state for concentrations).
struct BlockOutputs {
  int& NUM;            // entries in effect
  IArray1& NOD;        // their nodes 1..NUM
  RArray1& VAL;        // their values 1..NUM
  IArray1& PUNT_NODE;  // per node 1..N: 1 at a listed node, 0 elsewhere
  RArray1& VAL_NODE;   // per node 1..N: the value at a listed node, 0 elsewhere
};

// Prescribed-head and prescribed-flux nodes of the flow.
struct Prescribed {
  int NDIR = 0;
  IArray1 DIRNOD;            // 1..NDIR
  RArray1 DIRVAL;            // heads (length units)
  IArray1 PUNTDIRFLOW_NODE;  // per node, for transport
  RArray1 VALDIRFLOW_NODE;
  BlockStore dir_store;

  int NQ = 0;
  IArray1 NEUNOD;  // 1..NQ
  RArray1 NEUVAL;  // volumetric nodal fluxes, positive into the domain
  IArray1 PUNTNEUFLOW_NODE;
  RArray1 VALNEUFLOW_NODE;
  BlockStore neu_store;
};

inline BlockOutputs dirichlet_outputs(Prescribed& p) {
  return {p.NDIR, p.DIRNOD, p.DIRVAL, p.PUNTDIRFLOW_NODE, p.VALDIRFLOW_NODE};
}
inline BlockOutputs neumann_outputs(Prescribed& p) {
  return {p.NQ, p.NEUNOD, p.NEUVAL, p.PUNTNEUFLOW_NODE, p.VALNEUFLOW_NODE};
}

// Start-up: sizes the store and the outputs (per-node arrays for the N =
// NNOD*(NSTR+1) nodes of the mesh; the slots and NOD, VAL grow with the
// blocks read, each at most limits.limit entries), reads the first block
// (its time taken as 0 in a steady-state run, DELTAT >= 1.0E+15), lists it
// on the run listing when IPRT1 > 0, then reads ahead to the block in effect
// at TIME.  A file without a first block, or a first block cut short, is an
// input error.
void bcone(Channels& io, std::string_view label, int iunit, int iout, int ilog, const Mesh& mesh,
           const BlockLimits& limits, int IPRT1, BlockStore& store, double TIME, double DELTAT, BlockOutputs out);

// Next time level: reads ahead until the next block lies at or beyond TIME and
// makes the block in effect at TIME the outputs.  Once the file has ended no
// more is read.
void bcnxt(Channels& io, std::string_view label, int iunit, int iout, int ilog, const Mesh& mesh, int IPRT1,
           BlockStore& store, double TIME, BlockOutputs out);

// After a back-step whose new end TIME lies at or before T2: the previous
// block becomes the block in effect again (when there is one, T1 < T2).
void bcbak(Channels& io, std::string_view label, int ilog, int IPRT1, BlockStore& store, double TIME, BlockOutputs out);

// The back-step choice between the two: bcnxt with the back-step label when
// the new TIME is still beyond T2, bcbak otherwise.
void prescribed_after_backstep(Channels& io, std::string_view label, int iunit, int iout, int ilog, const Mesh& mesh,
                               int IPRT1, BlockStore& store, double TIME, BlockOutputs out);

// Free drainage through the base of the mesh: when the flux block in effect
// has the base-of-mesh form (c2 < 0), its NNOD base entries get the
// unit-gradient outflow -ARENOD(k)*Kr(node)*KZNOD(node), with Kr the nodal
// relative conductivity the caller passes (CKRW, or CKRWP after a back-step).
// The listed 3-D entries keep their file values.  Otherwise nothing changes.
void neumann(const Mesh& mesh, const RArray1& ARENOD, const BlockStore& store, const RArray1& CKRW,
             const RArray1& KZNOD, BlockOutputs out);

// index(node) := position of the node in DIRNOD(1..NDIR), 0 for every other
// node 1..N (the later position when a node is listed twice).
void boundir(int N, int NDIR, const IArray1& DIRNOD, IArray1& index);

}  // namespace quelm
