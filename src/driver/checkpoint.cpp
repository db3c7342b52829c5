/*
 * Saves the state of a run in a checkpoint file and brings it back so that the run can go on.
 * write_checkpoint puts a text header before a binary body, and the body comes from state(), one
 * walk over the fields that counts, writes or loads them through Archive. To continue,
 * open_restart reads and verifies the file; once the run has been set up from its inputs,
 * resume_run compares the mesh and overwrites the state. Since the same walk serves both
 * directions, the order of the fields is the file format, and changing it needs a new version.
 */
#include "driver/checkpoint.hpp"

#include <algorithm>
#include <charconv>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <type_traits>
#include <unistd.h>

#include "common/check.hpp"
#include "common/fatal.hpp"
#include "common/format.hpp"
#include "common/iounit.hpp"
#include "driver/run_state.hpp"

namespace quelm {

namespace {

// The state archive: one visitor for writing and loading, so every field is
// named once.  Scalars are stored as their bytes, arrays with their extents.
class Archive {
 public:
  // Each constructor sets one of out_, count_ and in_, and that pointer alone decides whether the
  // same field calls write, count or load.
  explicit Archive(std::string* out) : out_(out) {}
  // A pass that only counts the bytes a write would take.
  explicit Archive(std::size_t* count) : count_(count) {}
  // The unnamed bool only tells this constructor from the writing one. The archive keeps a pointer
  // to the text, so the string must outlive it.
  Archive(const std::string& in, bool) : in_(&in) {}
  bool loading() const { return in_ != nullptr; }
  bool counting() const { return count_ != nullptr; }

  // A section: its name, then its length once its fields are known.
  void begin(const char* name) {
    section_ = name;
    if (count_) {
      *count_ += std::strlen(name) + 1 + 8;
      return;
    }
    if (!loading()) {
      // A section opens with its name, a zero byte and eight bytes held free for the length, which
      // end() fills in. The section "heads" thus takes 5 + 1 + 8 = 14 bytes ahead of its first
      // field, the same amount the counting pass adds.
      out_->append(name);
      out_->push_back('\0');
      len_at_ = out_->size();
      out_->append(8, '\0');
      return;
    }
    const std::size_t n = std::strlen(name) + 1;
    // The zero byte is compared along with the name, so a longer name that merely begins with the
    // expected one is refused.
    if (pos_ + n > in_->size() || in_->compare(pos_, n - 1, name) != 0 || (*in_)[pos_ + n - 1] != '\0')
      throw std::runtime_error(std::string("the section \"") + name + "\" is not where it belongs");
    pos_ += n;
    std::uint64_t len = 0;
    take(&len, 8);
    // Where the fields must stop; end() compares the reading position with it.
    end_at_ = pos_ + len;
    if (end_at_ > in_->size()) throw std::runtime_error(std::string("the section \"") + name + "\" is cut short");
  }
  void end() {
    if (count_) return;
    if (!loading()) {
      // The length covers the fields alone, hence the 8 taken off for the length's own bytes.
      const std::uint64_t len = out_->size() - len_at_ - 8;
      std::memcpy(out_->data() + len_at_, &len, 8);
    } else if (pos_ != end_at_) {
      // Reading too few bytes is refused like reading too many: the fields written then differ
      // from those this run expects, and the next section would not be found where it should
      // start.
      throw std::runtime_error("the section \"" + section_ + "\" has another length than this run's state");
    }
  }
  bool at_end() const { return loading() && pos_ == in_->size(); }

  template <class T>
    requires std::is_arithmetic_v<T>
  void operator()(T& v) {
    // A bool takes one byte of 0 or 1, whatever its size in memory. On a write the last line puts
    // back the value v already had.
    if constexpr (std::is_same_v<T, bool>) {
      unsigned char b = v ? 1 : 0;
      bytes(&b, 1);
      v = b != 0;
    } else {
      // The bytes go out as they lie in memory, so a checkpoint holds only for machines with the
      // same byte order and type sizes.
      bytes(&v, sizeof v);
    }
  }
  template <class T, std::size_t n>
  void operator()(std::array<T, n>& a) {
    // No count is stored, because the length belongs to the type; changing the extent of such an
    // array changes the format.
    for (auto& v : a) (*this)(v);
  }
  template <class T, std::size_t n>
  void operator()(T (&a)[n]) {
    for (auto& v : a) (*this)(v);
  }
  template <class T>
    requires std::is_arithmetic_v<T>
  void operator()(std::vector<T>& a) {
    // The count is stored in 64 bits here but in 32 for FArray1 and FArray2, so moving a field
    // from one container to another changes the format too.
    std::int64_t n = static_cast<std::int64_t>(a.size());
    (*this)(n);
    if (loading()) {
      check_count(n);
      a.resize(static_cast<std::size_t>(n));
    }
    bytes(a.data(), a.size() * sizeof(T));
  }
  template <class T>
  void operator()(FArray1<T>& a) {
    std::int32_t n = a.size();
    (*this)(n);
    if (loading()) {
      check_count(n);
      // An array that already has the right size keeps its storage and is simply overwritten.
      if (n != a.size()) a.resize(n);
    }
    bytes(a.data(), static_cast<std::size_t>(a.size()) * sizeof(T));
  }
  template <class T>
  void operator()(FArray2<T>& a) {
    std::int32_t n1 = a.size1(), n2 = a.size2();
    (*this)(n1);
    (*this)(n2);
    if (loading()) {
      // The product is formed in 64 bits: 100000 by 50000 entries is 5000000000, more than an int
      // holds.
      check_count(static_cast<std::int64_t>(n1) * n2);
      if (n1 != a.size1() || n2 != a.size2()) a.resize(n1, n2);
    }
    bytes(a.data(), static_cast<std::size_t>(a.size1()) * static_cast<std::size_t>(a.size2()) * sizeof(T));
  }
  void operator()(std::string& t) {
    // The characters follow their count without a terminator, so "abc" takes 8 + 3 = 11 bytes.
    std::int64_t n = static_cast<std::int64_t>(t.size());
    (*this)(n);
    if (loading()) {
      check_count(n);
      t.resize(static_cast<std::size_t>(n));
    }
    bytes(t.data(), t.size());
  }

 private:
  // Every field ends up here, which keeps the counting pass and the writing pass in step: what one
  // adds to the count, the other appends.
  void bytes(void* p, std::size_t n) {
    if (count_)
      *count_ += n;
    else if (!loading())
      out_->append(static_cast<const char*>(p), n);
    else
      take(p, n);
  }
  void take(void* p, std::size_t n) {
    // Tested before the copy, so a text that ends early throws instead of being read past its end.
    if (pos_ + n > in_->size()) throw std::runtime_error("the section \"" + section_ + "\" is cut short");
    // An empty array may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (n > 0) std::memcpy(p, in_->data() + pos_, n);
    pos_ += n;
  }
  void check_count(std::int64_t n) const {
    // A negative count has to stop here, since the cast to size_t in the callers would turn it
    // into an enormous size.
    if (n < 0 || static_cast<std::uint64_t>(n) > in_->size() - pos_ + 0ULL + (1ULL << 40))
      throw std::runtime_error("the section \"" + section_ + "\" holds an impossible array size");
  }
  std::string* out_ = nullptr;
  std::size_t* count_ = nullptr;
  const std::string* in_ = nullptr;
  std::size_t pos_ = 0, len_at_ = 0, end_at_ = 0;
  std::string section_;
};

// The fields of each subsystem's state.
void fields(Archive& a, RunControl& r) {
  // The comma operator runs these calls from left to right, so the order on the line is the order
  // in the file. A field added or moved here makes older checkpoints unreadable unless state()
  // tells the versions apart.
  a(r.TIME), a(r.TIMEP), a(r.DELTAT), a(r.DTMIN), a(r.DTMAX), a(r.TMAX);
  a(r.NSTEP), a(r.ITER), a(r.KPRT), a(r.backstep_possible), a(r.pond_flag), a(r.pond_flag_prev);
  a(r.AREATOT), a(r.VOLTOT);
}
// After an accepted step the next step starts from PNEW and PTIMEP (the
// previous iterate and the time-weighted heads are formed afresh).
void fields(Archive& a, Heads& h) { a(h.PNEW), a(h.PTIMEP); }
// The nodal characteristics (the element values are evaluated afresh from
// the heads at every iteration; the element chords of the tables are kept).
void fields(Archive& a, SoilChar& c) {
  a(c.SW), a(c.SWNEW), a(c.SWP), a(c.CKRW), a(c.CKRWP), a(c.ETAI), a(c.ET1), a(c.ET2), a(c.DCKRW), a(c.DETAI);
  a(c.SENODI), a(c.SWUPD), a(c.SWUPDE);
}
// The state of the peat (the other material arrays come from the input).
void fields(Archive& a, Materials& m, bool peat) {
  a(m.PORE), a(m.DEF), a(m.INDE), a(m.INDE0);
  // PEL is stored only for a run with peat. The flag comes from the soil input of the run at hand,
  // not from the checkpoint, so both runs must agree on it for the fields to line up.
  if (peat) a(m.PEL);
}
void fields(Archive& a, FlowSystem& y) {
  // The per-node vectors the next step may start from (the matrices and the
  // right-hand side are assembled afresh at every iteration).
  a(y.PDIFF), a(y.QTRANIE), a(y.NUMDIR), a(y.NODDIR), a(y.NDIRSF), a(y.LHSDIR), a(y.LHSATM);
}
void fields(Archive& a, NodalFluxes& f) { a(f.QPNEW), a(f.QPOLD), a(f.BKCFLOW_NODE); }
void fields(Archive& a, normvl& n) { a(n.PIKMAX), a(n.PNEW), a(n.POLD), a(n.PL2), a(n.FINF), a(n.FL2), a(n.IKMAX); }
void fields(Archive& a, AtmosphericState& t) {
  a(t.HSPATM), a(t.IATMIN), a(t.IFATM), a(t.IFATMP), a(t.ATMPOT), a(t.ATMACT), a(t.ATMOLD), a(t.PONDNOD);
  a(t.OVFLNOD), a(t.ATMINP), a(t.ATMTIM), a(t.end_of_file), a(t.FEDTRA);
}
void fields(Archive& a, BlockStore& b) {
  a(b.T1), a(b.T2), a(b.T3), a(b.NUM2D), a(b.NUM3D), a(b.NUMTOT), a(b.NODE), a(b.VALUE), a(b.end_of_file);
  a(b.in_effect);
}
void fields(Archive& a, Prescribed& p) {
  a(p.NDIR), a(p.DIRNOD), a(p.DIRVAL), a(p.PUNTDIRFLOW_NODE), a(p.VALDIRFLOW_NODE);
  fields(a, p.dir_store);
  a(p.NQ), a(p.NEUNOD), a(p.NEUVAL), a(p.PUNTNEUFLOW_NODE), a(p.VALNEUFLOW_NODE);
  fields(a, p.neu_store);
}
void fields(Archive& a, Seepage& f) {
  a(f.NSF), a(f.NSFNUM), a(f.SFNOD), a(f.SFFLAG), a(f.SFFLAGP), a(f.SFFLAG_TIMEP), a(f.SFQ), a(f.SFQP);
  a(f.IFSF), a(f.PUNTDIRSF_NODE);
  // The contents of the blocks are stored but not their number, so f.store must have as many
  // entries on loading as it had on writing.
  for (SeepageBlock& b : f.store) a(b.id), a(b.T), a(b.NSF), a(b.NSFNUM), a(b.NODES);
  a(f.TSFNXT), a(f.end_of_file), a(f.blocks_read), a(f.in_effect), a(f.convergence_check), a(f.TIME);
  a(f.SFFLAG_NODE_TIMEP), a(f.SFQP_NODE), a(f.work_on), a(f.work_flag), a(f.work_flagp), a(f.work_flagt);
  a(f.work_q), a(f.work_qp), a(f.accepted_block);
}
void fields(Archive& a, Nudging& n) {
  a(n.NUDOBS), a(n.NUDACT), a(n.NUDLAST), a(n.NUDSMC), a(n.NUDINN), a(n.NUDNOD), a(n.NUDCUM);
}
void fields(Archive& a, FluxGroup& g) { a(g.cur), a(g.prev), a(g.vol); }
void fields(Archive& a, mb_hgraph& m) {
  // The list fixes the order of the groups in the file. Twelve groups of three doubles take 288
  // bytes.
  for (FluxGroup* g : {&m.IA_DIRIC, &m.OA_DIRIC, &m.IN_DIRIC, &m.ON_DIRIC, &m.IA_NEUMN, &m.OA_NEUMN, &m.IN_NEUMN,
                       &m.ON_NEUMN, &m.SEEPAGE, &m.NUD_IN, &m.NUD_OUT, &m.TRANSP})
    fields(a, *g);
  a(m.NSEEP_NONNEG), a(m.VIN), a(m.VOUT), a(m.DSTORE), a(m.MBE), a(m.REL_MBE), a(m.STORE1), a(m.STORE2);
  a(m.VOLINI), a(m.CUM_DSTORE), a(m.CUM_VIN), a(m.CUM_VOUT), a(m.CERRAS), a(m.CAERAS), a(m.CUM_SEEP);
  a(m.CUM_DIR), a(m.CUM_NEU), a(m.CUM_NUD), a(m.VTOT), a(m.CUM_POT_VOL), a(m.CUM_ACT_VOL), a(m.POT_FLUX);
  a(m.ACT_FLUX), a(m.ACT_FLUX_PREV), a(m.OVL_FLUX), a(m.RET_FLUX), a(m.REC_FLUX), a(m.REC_VOL);
}
void fields(Archive& a, RunStats& t) {
  a(t.NITERT), a(t.ITLIN_TOTAL), a(t.NBACK_TOTAL), a(t.NLSFAIL), a(t.NITER_OK_TOTAL), a(t.NSURF_OK_TOTAL);
  a(t.NSURF_ALL_TOTAL), a(t.NSFEX_OCCUR), a(t.NSFEX_FAIL), a(t.HGFLAG), a(t.SFFLAG), a(t.IBOT_MIN);
  a(t.ITLIN_STEP), a(t.NBACK_STEP), a(t.NSURF_OK_STEP), a(t.NSURF_ALL_STEP);
  a(t.DTSMAX), a(t.TIMESMAX), a(t.DTSMIN), a(t.TIMESMIN), a(t.DTSUM);
  // The run clock keeps the start of this process; the sums go on.
  float run_clock = t.CPU_RUN;
  a(t.CPU_RUN);
  // The stored clock is still read, because the fields after it would otherwise be taken from the
  // wrong place; only its value is dropped.
  if (a.loading()) t.CPU_RUN = run_clock;
  a(t.CPU_SUB_STEP), a(t.CPU_SUB_TOTAL), a(t.CPU_SURF_STEP), a(t.CPU_SURF_TOTAL), a(t.CPU_NONLIN), a(t.CPUVEC);
}
void fields(Archive& a, StepStats& t) {
  a(t.dt_largest), a(t.time_largest), a(t.dt_smallest), a(t.time_smallest), a(t.dt_sum);
}
void fields(Archive& a, surfwater& w) {
  a(w.QLAT), a(w.QIN_OLD), a(w.QIN_NEW), a(w.QOUT_CAR_OLD), a(w.QOUT_CAR_NEW), a(w.QOUT_DIA_OLD);
  a(w.QOUT_DIA_NEW), a(w.VOL_OLD), a(w.VOL_NEW), a(w.H_CELL), a(w.COURANT_MAX), a(w.CKDX_MAX), a(w.NUMRES);
  a(w.H_RES_OLD), a(w.H_RES_NEW);
}
void fields(Archive& a, CoupledSurface& c) {
  a(c.ex.OVFLCEL), a(c.ex.PONDCEL), a(c.ex.NSUB);
  a(c.pond.DELTAT), a(c.pond.pond_flag);
  fields(a, c.saved_sw);
  a(c.saved_PONDNOD), a(c.OVFLP), a(c.routed);
}
void fields(Archive& a, SurfaceInputSeries& si) {
  a(si.TIME_CUR), a(si.TIME_NXT), a(si.end_of_file), a(si.SURFACE_WATER_INP);
}

// The solute state that persists between steps: the element and nodal
// concentrations reached (with the one the decay keeps for the sorbed
// part, and the change of the stage that second-order advection reads), the
// saturations and fluxes the next stage starts from (the transport's
// saturations follow its own face fluxes, and the potentials of the last
// balance of those fluxes start the next one), the
// prescribed faces and concentrations with their block store, the
// rain-concentration series, the surface concentrations, the stage figures,
// the zone masses and the running solute balance.  The face states, the
// sub-step fluxes and the dispersion system are formed afresh in every
// stage; a preconditioner kept for reuse (negative IPREC) goes along.
void fields(Archive& a, FaceList& f) { a(f.NFACEDIR), a(f.CONTPFA_TRA), a(f.PRESCFA_TRA); }
void fields(Archive& a, SoluteBalance& b) {
  a(b.MASSOUTADV_STEP), a(b.MASSINADV_STEP), a(b.MASSOUTADV_RUN), a(b.MASSINADV_RUN), a(b.MIN_STEP);
  a(b.MOUT_STEP), a(b.MINTOT), a(b.MASSOUTTOT), a(b.SEEPOUT), a(b.MASSSURF), a(b.MASST), a(b.DSMASS);
  a(b.MASS_STAGE0), a(b.MASS_DIR), a(b.MASS_DECAY), a(b.MERRAS), a(b.CMERRAS), a(b.MASSINI);
}
void fields(Archive& a, TransportState& t) {
  a(t.CNEW), a(t.COLD), a(t.COLDOLD), a(t.CDIFF), a(t.SWNEW), a(t.SWOLD), a(t.fb.LAMBDA);
  a(t.UUOLD), a(t.VVOLD), a(t.WWOLD), a(t.CNNEW), a(t.CNOLD), a(t.WNODE);
  fields(a, t.bc_faces), fields(a, t.faces), a(t.PUNTDIR);
  a(t.NDIRC), a(t.DIRNODC), a(t.DIRVALC), a(t.PUNTDIRC_NODE), a(t.VALDIRC_NODE);
  fields(a, t.store);
  a(t.HSPATC), a(t.IATMINC), a(t.ATMCINP), a(t.ATMCTIM), a(t.atmc_end), a(t.ATMCONC);
  a(t.CONCNOD), a(t.CONCNODBC), a(t.CONCNODUPD), a(t.CONCNOD_PERDIR), a(t.CONCNOD_PERDIR_INT);
  a(t.CONCNOD_PERDIR_TIMEP), a(t.ATMINT), a(t.BKCFLOWINT_NODE);
  a(t.NDISP), a(t.NADV), a(t.DTADV), a(t.CFLNUMB), a(t.PECNUMB), a(t.SUPDIFFUS), a(t.TADV), a(t.IEMAX);
  a(t.first_dispersion), a(t.cgw.built);
  // IPREC is that of the run at hand and is not stored, so a continued run must keep its sign:
  // with another sign these two arrays would be read, or passed over, wrongly.
  if (t.tp.cg.IPREC < 0) a(t.cgw.DINV), a(t.cgw.FACTOR);
  a(t.ZONEVOL), a(t.ZONEMASS), a(t.ZONESORB);
  fields(a, t.mb);
}
// The solute on the surface: the cells' solute fluxes and masses, the
// nodes' exchange with them and the solute gone through the outlet (the
// copies of the start of a step are taken afresh by every attempt).
void fields(Archive& a, transpsurf& ts) {
  a(ts.QLAT), a(ts.QIN_OLD), a(ts.QIN_NEW), a(ts.QOUT_CAR_OLD), a(ts.QOUT_CAR_NEW), a(ts.QOUT_DIA_OLD);
  a(ts.QOUT_DIA_NEW), a(ts.MASS_OLD), a(ts.MASS_NEW), a(ts.CONCCEL), a(ts.MIX_CORRECT), a(ts.MIX_ACC);
  a(ts.OVFLCEL), a(ts.CONC_RASTER), a(ts.SOURCE), a(ts.MIXSOURCE), a(ts.POND_LEFT), a(ts.OVFLNOD);
  a(ts.NODMASS), a(ts.DCN), a(ts.DT_SOURCE), a(ts.OUTLET_TOTAL);
}

// The checksum of the first lines of an input, read as the run reads them.
std::uint64_t lines_checksum(FreeReader& r, int lines) {
  // Reads r forward from where it stands until it has taken the given number of lines, and leaves
  // it there. With no lines to read, the starting value itself is returned.
  std::uint64_t h = 0xcbf29ce484222325ULL;
  while (r.line_number() < lines) {
    if (r.at_end())
      throw std::runtime_error("the " + r.role() + " \"" + r.path() + "\" has fewer lines than the " +
                               std::to_string(lines) + " the run had read from it: it is not the input of that run");
    h = checksum64(r.read_line("the lines read before the checkpoint"), h);
    // The line end goes into the sum as well, so that the lines "ab" and "c" do not pass for "a"
    // and "bc".
    h = checksum64("\n", h);
  }
  return h;
}

// Where each input was read to, by channel: its path, role, line and the
// checksum of the lines read.
void inputs(Archive& a, Channels& io) {
  // On loading the list starts empty, since the channels come from the checkpoint and not from
  // what the start-up has opened.
  std::vector<int> chans = a.loading() ? std::vector<int>{} : io.open_inputs();
  std::int32_t n = static_cast<std::int32_t>(chans.size());
  a(n);
  if (a.loading()) {
    if (n < 0 || n > 10000) throw std::runtime_error("the inputs section is damaged");
    std::vector<int> kept;
    for (int k = 0; k < n; ++k) {
      std::int32_t c = 0, line = 0;
      std::string path, role;
      std::uint64_t sum = 0;
      a(c), a(path), a(role), a(line), a(sum);
      kept.push_back(c);
      io.open_input(c, path, role);
      // This does two things at once: it proves that the input begins with the same lines, and it
      // leaves the channel's reader at the line where the run had stopped, ready for the next
      // read. Text added after that line is therefore not noticed.
      if (lines_checksum(io.in(c), line) != sum)
        throw std::runtime_error("the " + role + " \"" + path + "\" is not the one the run read: its first " +
                                 std::to_string(line) + " lines differ");
    }
    // An input that the start-up opened but that was not open at the checkpoint is closed again,
    // so that the channels match those of the interrupted run.
    for (int c : io.open_inputs())
      if (std::find(kept.begin(), kept.end(), c) == kept.end()) io.close(c);
    return;
  }
  for (int c : chans) {
    FreeReader& r = io.in(c);
    std::int32_t cc = c, line = r.line_number();
    std::string path = r.path(), role = r.role();
    std::uint64_t sum = 0;
    if (!a.counting()) {
      // A second reader goes through the file from its start, so the one the run is using keeps
      // its place. The counting pass skips this work, as a sum takes eight bytes whatever its
      // value.
      FreeReader again(path, role);
      sum = lines_checksum(again, line);
    }
    a(cc), a(path), a(role), a(line), a(sum);
  }
}

// Every output open and its size.
void outputs(Archive& a, std::map<std::string, long long>& sizes) {
  std::int32_t n = static_cast<std::int32_t>(sizes.size());
  a(n);
  if (a.loading()) {
    if (n < 0 || n > 100000) throw std::runtime_error("the outputs section is damaged");
    // The caller's map is replaced, not added to: after loading it holds exactly the outputs named
    // in the checkpoint.
    sizes.clear();
    for (int k = 0; k < n; ++k) {
      std::string path;
      long long size = 0;
      a(path), a(size);
      sizes[path] = size;
    }
    return;
  }
  for (const auto& [name, bytes] : sizes) {
    std::string path = name;
    long long size = bytes;
    a(path), a(size);
  }
}

// version: that of the checkpoint read (version 1 had no solute sections;
// it was written for runs without transport only).
void state(Archive& a, RunState& s, Channels& io, std::map<std::string, long long>& sizes, int version) {
  // Writing and loading both follow this order of sections. A new section needs a version test
  // like the one for transport below, or older checkpoints fail at begin().
  a.begin("run control"), fields(a, s.rc), fields(a, s.steps), a(s.DTSURF), a.end();
  a.begin("heads"), fields(a, s.heads), a.end();
  a.begin("soil characteristics"), fields(a, s.sc), fields(a, s.materials, s.soil.IPEAT != 0), a.end();
  // The velocities are either formed after every step or never after the
  // start-up, which a continued run repeats.
  a.begin("flow system"), fields(a, s.sys), fields(a, s.fluxes), fields(a, s.nv);
  a(s.RECNOD), a(s.SATSUR), a.end();
  a.begin("atmospheric"), fields(a, s.atm), a.end();
  a.begin("prescribed"), fields(a, s.pr), a.end();
  a.begin("seepage faces"), fields(a, s.sf), a.end();
  a.begin("nudging"), fields(a, s.nud), a.end();
  a.begin("balance"), fields(a, s.mb), fields(a, s.st), a(s.storage_change_sum), a.end();
  a.begin("surface"), fields(a, s.sw), fields(a, s.cs), fields(a, s.surf_inp), a.end();
  // A version 1 body goes straight from the surface to the inputs, so looking for these sections
  // in it would throw. Their fields then keep what the start-up gave them.
  if (version >= 2) {
    a.begin("transport"), fields(a, s.tr), a.end();
    a.begin("surface solute"), fields(a, s.cs.ts), a.end();
  }
  // The inputs come after the sections of the state, so a body whose fields do not fit this run is
  // refused before any input is opened again.
  a.begin("inputs"), inputs(a, io), a.end();
  a.begin("outputs"), outputs(a, sizes), a.end();
  // Catches bytes left over after the last section, which the length test of the single sections
  // cannot see.
  if (a.loading() && !a.at_end()) throw std::runtime_error("the state has more sections than this build knows");
}

// Sixteen digits with leading zeros, so that read_checkpoint_file can compare checksums as text.
std::string hex64(std::uint64_t v) {
  char b[24];
  std::snprintf(b, sizeof b, "%016llx", static_cast<unsigned long long>(v));
  return b;
}

// Each number brings its own leading space, so the result can follow a label directly: 3 and 5
// give " 3 5".
std::string join(const std::vector<long long>& v) {
  std::string t;
  for (long long x : v) {
    t += ' ';
    t += std::to_string(x);
  }
  return t;
}

const Format F_CONTINUED("(' RUN CONTINUED FROM THE CHECKPOINT WRITTEN AFTER STEP ',I8,' AT TIME = ',1PE15.7)");

// In the order of the list problem_sizes returns, entry for entry; resume_run picks the name by
// the same index.
const char* const SIZE_NAMES[] = {"N", "NT", "NNOD", "NTRI", "NSTR", "NTERM", "NCELL", "NUMRES", "mesh fingerprint"};

std::string header_text(const CheckpointHeader& h) {
  char t[64];
  // Seventeen digits after the point are enough for a double to read back as the same value, so
  // the time survives the trip through text.
  std::snprintf(t, sizeof t, "%.17E", h.TIME);
  return "quelm checkpoint version " + std::to_string(h.version) + "\n" + "capacities" + join(h.capacities) + "\n" +
         "sizes" + join(h.sizes) + "\n" + "step " + std::to_string(h.NSTEP) + " " + t + " " + (h.ended ? "1" : "0") +
         "\n";
}

}  // namespace

// Stored in the header and compared entry by entry on reading, so the order matters, and changing
// any one of these capacities makes the build refuse earlier checkpoints.
std::vector<long long> build_capacities() {
  const Capacities c;
  return {c.MAXPRT, c.NTEMAX, c.NODMAX, c.NTRMAX, c.MAXZON, c.MAXSTR, c.NRMAX,   c.MAXJA,  c.MAXTRM,
          c.MAXDIR, c.MAXNEU, c.MAXDIR2D, c.MAXIT, c.NMAX,  c.MAXVP,  c.MAXQOUT, c.MAXSF,  c.MAXNSF,
          c.ROWMAX, c.COLMAX, c.MAXCEL, c.MAXRES, c.MAXNUDN, c.MAXNUDT, c.MAXNUDC, c.MAXLKP};
}

std::vector<long long> problem_sizes(const RunState& s) {
  // The fingerprint of the mesh: its coordinates and its tetrahedra.
  const Mesh& m = s.mesh;
  std::uint64_t f = 0xcbf29ce484222325ULL;
  // Carries f on from one array to the next, byte by byte. A coordinate that differs in its last
  // bit gives another fingerprint, even where all the counts agree.
  auto add = [&f](const void* p, std::size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (std::size_t k = 0; k < n; ++k) {
      f ^= b[k];
      f *= 1099511628211ULL;
    }
  };
  add(m.X.data(), sizeof(double) * static_cast<std::size_t>(m.X.size()));
  add(m.Y.data(), sizeof(double) * static_cast<std::size_t>(m.Y.size()));
  add(m.Z.data(), sizeof(double) * static_cast<std::size_t>(m.Z.size()));
  add(m.TETRA.data(), sizeof(int) * static_cast<std::size_t>(m.TETRA.size1()) * static_cast<std::size_t>(m.TETRA.size2()));
  // The shift drops one bit so that the fingerprint fits a signed number: with all 64 bits set it
  // becomes the largest long long, not a negative value. It must stay last, because resume_run
  // describes the last entry in words.
  return {m.N, m.NT, m.NNOD, m.NTRI, m.NSTR, s.pattern.NTERM, s.dem.NCELL, s.sw.NUMRES,
          static_cast<long long>(f >> 1)};
}

// Passing an earlier sum as h chains texts, but the words start anew with each text. The sum of
// two chained pieces is thus in general not that of the joined text, and writer and reader must
// cut at the same places.
std::uint64_t checksum64(const std::string& bytes, std::uint64_t h) {
  // FNV-1a taking whole 8-byte words (little-endian) while they last, then
  // the last bytes one by one: eight times fewer multiplications than the
  // byte-wise form, which it equals on texts shorter than a word.
  const std::size_t n = bytes.size(), words = n / 8;
  const char* p = bytes.data();
  // A text of 20 bytes takes two words and then four single bytes, six multiplications in place of
  // 20.
  for (std::size_t k = 0; k < words; ++k) {
    std::uint64_t w;
    std::memcpy(&w, p + 8 * k, 8);
    h ^= w;
    h *= 1099511628211ULL;
  }
  for (std::size_t k = 8 * words; k < n; ++k) {
    h ^= static_cast<unsigned char>(p[k]);
    h *= 1099511628211ULL;
  }
  return h;
}

std::string checkpoint_body(RunState& s, Channels& io) {
  // The sizes are taken once and serve both passes, so the counted length and the written one
  // describe the same outputs.
  std::map<std::string, long long> sizes = io.output_sizes();
  std::size_t n = 0;
  Archive count(&n);
  state(count, s, io, sizes, CHECKPOINT_VERSION);
  std::string out;
  // Reserving the counted length lets the body grow without being copied to larger storage on the
  // way.
  out.reserve(n);
  Archive a(&out);
  state(a, s, io, sizes, CHECKPOINT_VERSION);
  return out;
}

void load_checkpoint_body(RunState& s, Channels& io, const std::string& body, int version) {
  Archive a(body, true);
  std::map<std::string, long long> sizes;
  state(a, s, io, sizes, version);
  // Reached only when the whole body has loaded; a section that does not fit throws before the
  // outputs are touched.
  io.release_outputs(sizes);
}

namespace {
std::string header_with_sum(const CheckpointHeader& h, const std::string& body) {
  const std::string head = header_text(h);
  // The sum runs over the four header lines first and then the body, so a changed step or size in
  // the header is found too. The fifth line, which carries the sum, is left out of it.
  const std::uint64_t sum = checksum64(body, checksum64(head));
  return head + "body " + std::to_string(body.size()) + " " + hex64(sum) + "\n";
}
}  // namespace

std::string checkpoint_file_text(const CheckpointHeader& h, const std::string& body) {
  return header_with_sum(h, body) + body;
}

void read_checkpoint_file(const std::string& path, CheckpointHeader& h, std::string& body) {
  std::ifstream f(path, std::ios::binary);
  if (!f) fatal_error("cannot continue the run: the checkpoint \"" + path + "\" cannot be read (no such file)");
  f.seekg(0, std::ios::end);
  const std::streamoff total = f.tellg();
  f.seekg(0, std::ios::beg);
  // A failed tellg gives -1, which is taken as 0 here and not cast to a huge size.
  std::string all(static_cast<std::size_t>(total > 0 ? total : 0), '\0');
  if (!f.read(all.data(), static_cast<std::streamsize>(all.size())))
    fatal_error("cannot continue the run: the checkpoint \"" + path + "\" cannot be read");
  const std::string damaged = "cannot continue the run: the checkpoint \"" + path + "\" is damaged: ";
  // Five header lines, the last with the body's length and checksum.
  std::size_t at = 0;
  std::vector<std::string> lines;
  for (int k = 0; k < 5; ++k) {
    const std::size_t e = all.find('\n', at);
    // The bound of 4096 characters turns away a file that is no checkpoint before a long stretch
    // of it is taken for a header line.
    if (e == std::string::npos || e - at > 4096) fatal_error(damaged + "its header is incomplete");
    lines.push_back(all.substr(at, e - at));
    at = e + 1;
  }
  // The text ahead of the fifth line, with its line ends, just as header_with_sum summed it. If
  // that line has 30 characters and at is 200, the head is the first 200 - 30 - 1 = 169 bytes.
  const std::string head = all.substr(0, at - lines.back().size() - 1);
  std::istringstream bl(lines[4]);
  std::string word, sum_hex;
  unsigned long long len = 0;
  if (!(bl >> word >> len >> sum_hex) || word != "body") fatal_error(damaged + "its header is incomplete");
  // Tested before the checksum, so that a file cut short is reported as such and not as a bare
  // mismatch.
  if (all.size() - at != len)
    fatal_error(damaged + "its body holds " + std::to_string(all.size() - at) + " bytes where the header says " +
                std::to_string(len) + " (the file was cut short or added to)");
  // The header is cut off in place and the rest moved, so a large body is not held twice.
  all.erase(0, at);
  body = std::move(all);
  // The sum is verified before the other header lines are interpreted, so the messages below about
  // version and capacities speak of a file that is intact.
  if (hex64(checksum64(body, checksum64(head))) != sum_hex)
    fatal_error(damaged + "its checksum does not match its contents");

  std::istringstream v(lines[0]);
  std::string w1, w2, w3;
  if (!(v >> w1 >> w2 >> w3 >> h.version) || w1 != "quelm" || w2 != "checkpoint" || w3 != "version")
    fatal_error(damaged + "it has no version line");
  if (h.version < 1 || h.version > CHECKPOINT_VERSION)
    fatal_error("cannot continue the run: the checkpoint \"" + path + "\" is of version " +
                std::to_string(h.version) + ", this program reads versions 1 to " +
                std::to_string(CHECKPOINT_VERSION));
  // Takes numbers until the line ends and does not check how many there are; the comparison with
  // this run's own list catches a wrong count.
  auto numbers = [&](const std::string& line, const char* label) {
    std::istringstream is(line);
    std::string w;
    is >> w;
    if (w != label) fatal_error(damaged + "its line \"" + label + "\" is missing");
    std::vector<long long> r;
    long long x = 0;
    while (is >> x) r.push_back(x);
    return r;
  };
  h.capacities = numbers(lines[1], "capacities");
  h.sizes = numbers(lines[2], "sizes");
  std::istringstream st(lines[3]);
  int ended = 0;
  if (!(st >> word >> h.NSTEP >> h.TIME >> ended) || word != "step") fatal_error(damaged + "its step line is missing");
  h.ended = ended != 0;
  const std::vector<long long> here = build_capacities();
  if (h.capacities != here)
    fatal_error("cannot continue the run: the checkpoint \"" + path +
                "\" was written by a build with other capacities (there:" + join(h.capacities) + "; here:" +
                join(here) + "); continue it with the build that wrote it");
}

void write_atomically(const std::string& path, const std::string& text) { write_atomically(path, {text}); }

void write_atomically(const std::string& path, std::initializer_list<std::string_view> parts) {
  // The new text goes to a neighbouring file first, so a failure while writing leaves the previous
  // checkpoint under its own name. Being in the same directory, it can take that name by a rename.
  const std::string tmp = path + ".tmp";
  std::FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) fatal_error("cannot write the checkpoint file \"" + tmp + "\": " + std::strerror(errno));
  bool ok = true;
  // After the first short write the remaining parts are skipped. An empty part counts as written,
  // since 0 of 0 bytes is what fwrite returns.
  for (std::string_view p : parts) ok = ok && std::fwrite(p.data(), 1, p.size(), f) == p.size();
  // The data must reach the disk before the rename; otherwise a crash could leave the final name
  // on a file whose contents were never stored.
  ok = ok && std::fflush(f) == 0 && ::fsync(fileno(f)) == 0;
  // Saved at once, because fclose may set errno itself and hide the first failure.
  const int err = errno;
  if (std::fclose(f) != 0 || !ok) {
    std::remove(tmp.c_str());
    fatal_error("cannot write the checkpoint file \"" + tmp + "\": " + std::strerror(ok ? errno : err));
  }
  if (std::rename(tmp.c_str(), path.c_str()) != 0)
    fatal_error("cannot rename the checkpoint file \"" + tmp + "\" to \"" + path + "\": " + std::strerror(errno));
}

std::string initial_conditions_text(const RunState& s) {
  std::string t = "       1       2\n";
  char b[32];
  t.reserve(t.size() + 25 * static_cast<std::size_t>(s.mesh.N + s.mesh.NNOD) + 16);
  // Seventeen significant digits: the heads read back exactly.
  auto values = [&](const RArray1& v, int n) {
    for (int i = 1; i <= n; ++i) {
      b[0] = ' ';
      // One digit before the point and sixteen after it. to_chars does not depend on the locale,
      // so the decimal sign is always a point.
      const auto r = std::to_chars(b + 1, b + sizeof b, v(i), std::chars_format::scientific, 16);
      for (char* p = b + 1; p < r.ptr; ++p)
        if (*p == 'e') *p = 'E';
      t.append(b, static_cast<std::size_t>(r.ptr - b));
      // Four values to a line, the last line possibly shorter: six values give lines of four and
      // two, and eight give two full lines with no empty one after them.
      if (i % 4 == 0 || i == n) t += '\n';
    }
  };
  values(s.heads.PTIMEP, s.mesh.N);
  // The ponding head of a surface node is its head where positive (the
  // water standing on it), else 0: a run started from the file gives every
  // node the head reached.
  RArray1 pond(s.mesh.NNOD, 0.0);
  // The surface nodes are the first NNOD nodes, so one index serves both arrays. A head of 0.02
  // gives a ponding head of 0.02, a head of -0.3 gives 0.
  for (int i = 1; i <= s.mesh.NNOD; ++i) pond(i) = s.heads.PTIMEP(i) > 0.0 ? s.heads.PTIMEP(i) : 0.0;
  values(pond, s.mesh.NNOD);
  return t;
}

void write_checkpoint(Channels& io, RunState& s, const std::string& dir, bool ended) {
  const std::string full = io.resolve(dir);
  std::error_code ec;
  // With ec passed in, a failure is returned instead of thrown, and a directory that already
  // exists is no error.
  std::filesystem::create_directories(full, ec);
  if (ec || !std::filesystem::is_directory(full))
    fatal_error("cannot make the checkpoint directory \"" + full + "\"" + (ec ? ": " + ec.message() : ""));
  CheckpointHeader h;
  h.version = CHECKPOINT_VERSION;
  h.capacities = build_capacities();
  h.sizes = problem_sizes(s);
  h.NSTEP = s.rc.NSTEP;
  h.TIME = s.rc.TIME;
  h.ended = ended;
  const std::string body = checkpoint_body(s, io);
  // Header and body are handed over as two parts, which spares joining them into a second copy of
  // the body.
  write_atomically(full + "/state", {header_with_sum(h, body), body});
  // A routing-only run has no heads to start a new run from.
  if (s.params.subsurface_active) write_atomically(full + "/initial-conditions", initial_conditions_text(s));
}

RestartSource open_restart(Channels& io, const std::string& dir) {
  RestartSource r;
  r.dir = io.resolve(dir);
  // The file is verified as far as it can be without the mesh. The problem sizes are left to
  // resume_run, which has a run state to compare them with.
  read_checkpoint_file(r.dir + "/state", r.header, r.body);
  io.hold_outputs();
  return r;
}

void resume_run(Channels& io, RunState& s, const RestartSource& r) {
  const std::string where = "the checkpoint \"" + r.dir + "/state\"";
  // Needs s already set up from the inputs: the sizes are compared here, and the load relies on
  // what is not stored, such as the soil options.
  const std::vector<long long> here = problem_sizes(s);
  if (r.header.sizes != here) {
    std::string d;
    for (std::size_t k = 0; k < here.size(); ++k) {
      // A size missing from a shorter list shows up as -1.
      const long long there = k < r.header.sizes.size() ? r.header.sizes[k] : -1;
      if (there == here[k]) continue;
      d += d.empty() ? "" : ", ";
      // The fingerprint would tell the user nothing as a number, so a difference in it is put into
      // words.
      if (k + 1 == here.size())
        d += "other node coordinates or tetrahedra";
      else
        d += std::string(SIZE_NAMES[k]) + " " + std::to_string(there) + " there, " + std::to_string(here[k]) + " here";
    }
    fatal_error("cannot continue the run from " + where + ": it was written for another mesh (" + d + ")");
  }
  if (r.header.version < 2 && s.params.transport_active)
    fatal_error("cannot continue the run from " + where + ": it is of version " + std::to_string(r.header.version) +
                ", which holds no solute state, and this run has solute transport");
  if (r.header.ended)
    fatal_error("cannot continue the run from " + where +
                ": its run was complete (it reached its end time); start a new run from its initial-conditions "
                "file instead");
  try {
    // Overwrites s field by field, so an error halfway leaves old and new values mixed; that is
    // why it ends the run and no fresh start is tried.
    load_checkpoint_body(s, io, r.body, r.header.version);
  } catch (const RunStop&) {
    // A RunStop goes on unchanged, while the plain errors thrown by Archive and the input checks
    // gain the name of the checkpoint below.
    throw;
  } catch (const std::runtime_error& e) {
    fatal_error("cannot continue the run from " + where + ": " + e.what());
  }
  io.put(ch::listing, F_CONTINUED, r.header.NSTEP, r.header.TIME);
  io.write(ch::listing, " CHECKPOINT: \"" + r.dir + "/state\"\n");
}

}  // namespace quelm
