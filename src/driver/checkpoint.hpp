// Checkpoints: the state a run needs to take its next step exactly as it
// would have without stopping, kept in one directory so that a run stopped
// at any time goes on from there (quelm --restart DIR).
//
// The directory holds
//   state               a text header (version line, the capacities of the
//                       build, the mesh and problem sizes, the step and time
//                       reached, the body's length and checksum), then the
//                       body: the state in sections, one per subsystem;
//   initial-conditions  the heads reached and the ponding heads as an
//                       initial-conditions file (INDP = 1, IPOND = 2), to
//                       start a new run from the state reached (not for
//                       routing-only runs, which have no heads).
// Each file is written under a temporary name, flushed and renamed, so a
// crash while writing leaves the previous checkpoint whole.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <map>
#include <string>
#include <vector>

namespace quelm {

class Channels;
struct RunState;

// When checkpoints are written (the end of the run and an interrupt always).
struct CheckpointOptions {
  std::string dir = "checkpoint";  // where they are written (from the working directory)
  int every_steps = 0;             // > 0: also after every that many steps
  bool at_outputs = false;         // also at every output time
  std::string restart_from;        // non-empty: continue the run from this checkpoint
  int stop_after = 0;              // > 0: end the run cleanly after that step, with its checkpoint
};

// Version 2 added the solute sections (transport and surface solute);
// version 1 checkpoints (runs without transport) are still read.
inline constexpr int CHECKPOINT_VERSION = 2;

// The header of a checkpoint.
struct CheckpointHeader {
  int version = 0;
  std::vector<long long> capacities;  // the capacities of the build, in their table order
  // N, NT, NNOD, NTRI, NSTR, NTERM, NCELL, NUMRES and a fingerprint of the
  // mesh (its coordinates and tetrahedra)
  std::vector<long long> sizes;
  int NSTEP = 0;
  double TIME = 0.0;
  bool ended = false;  // written at the end of a run that reached its end time
};

// The capacities of this build, in their table order.
std::vector<long long> build_capacities();
// The problem sizes a checkpoint must fit.
std::vector<long long> problem_sizes(const RunState& s);

// The state of s after its last accepted step, as a checkpoint body, and back.
// Loading checks each section's name and length and throws on a mismatch.
std::string checkpoint_body(RunState& s, Channels& io);
void load_checkpoint_body(RunState& s, Channels& io, const std::string& body, int version = CHECKPOINT_VERSION);

// One checkpoint file: header and body.  read_checkpoint_file stops the run
// (fatal_error) with the reason when the file is missing, cut short,
// damaged (checksum), of a version this program does not read or of a
// build with other capacities.
std::string checkpoint_file_text(const CheckpointHeader& h, const std::string& body);
void read_checkpoint_file(const std::string& path, CheckpointHeader& h, std::string& body);

// 64-bit FNV-1a of the bytes, by 8-byte words and then the bytes left over
// (the byte-wise FNV-1a on texts shorter than 8 bytes); h chains one text
// after another.
std::uint64_t checksum64(const std::string& bytes, std::uint64_t h = 0xcbf29ce484222325ULL);

// Writes text to path through a temporary name (flushed, then renamed).
void write_atomically(const std::string& path, const std::string& text);
void write_atomically(const std::string& path, std::initializer_list<std::string_view> parts);

// Writes the checkpoint of s into dir (made when missing, relative paths
// from the working directory of io); ended marks the end of a complete run.
void write_checkpoint(Channels& io, RunState& s, const std::string& dir, bool ended);

// A run continued from a checkpoint: reads and checks the checkpoint before
// any output is opened (the outputs are then held until the state is
// loaded), so a refusal leaves every output as it was.
struct RestartSource {
  std::string dir;
  CheckpointHeader header;
  std::string body;
};
RestartSource open_restart(Channels& io, const std::string& dir);
// After start-up: checks that the checkpoint fits the run, loads its state,
// puts every input back where it was read to, cuts every output back to
// where it was and appends from there, and notes the continuation in the
// run listing.  A checkpoint of a complete run is refused.
void resume_run(Channels& io, RunState& s, const RestartSource& r);

// The heads and ponding heads as an initial-conditions file (INDP = 1, IPOND = 2).
std::string initial_conditions_text(const RunState& s);

}  // namespace quelm
