/*
 * Turns the start-up files into the run's parameters, surface mesh, routing network, initial state
 * and soil data, and stops the run when an input fails a check. Control starts in datin, which
 * fills RunParams through read_parameters; the mode flags derived there from ISIMGR decide which
 * later readers run. The stages depend on each other's sizes: the output lists are stored with the
 * parameters but can be checked only once the mesh or the cell sequence exists. CountedRecord
 * serves the records that carry their own list length.
 */
#include "input/datin.hpp"

#include <string>
#include <vector>

#include "capacities.hpp"
#include "common/check.hpp"
#include "common/fatal.hpp"
#include "common/format.hpp"
#include "input/param_ranges.hpp"
#include "input/soil_input.hpp"
#include "input/routing_input.hpp"
#include "mesh/grid_input.hpp"

namespace quelm {

namespace {

// These texts go to the run listing just before a fatal_error with an empty message, so the
// listing is where the user finds the reason for the stop.
const Format bad_isimgr("(/,5X,'INCORRECT INPUT VALUE FOR ISIMGR: ',I6)");
const Format bad_nprt("(/,5X,'INCORRECT INPUT VALUE FOR NPRT: ',I6)");
const Format bad_numvp("(/,5X,'INCORRECT INPUT VALUE FOR NUMVP: ',I6)");
const Format bad_nr("(/,5X,'INCORRECT INPUT VALUE FOR NR: ',I6)");
const Format bad_nqout("(/,5X,'INCORRECT INPUT VALUE FOR NQOUT: ',I6)");
const Format bad_nodvp("(/,5X,'INCORRECT INPUT VALUE FOR NODVP(',I6,'): ',I8)");
const Format bad_qoutcel("(/,5X,'INCORRECT INPUT VALUE FOR QOUTCEL(',I6,'): ',I8)");
const Format bad_contr("(/,5X,'INCORRECT INPUT VALUE FOR CONTR(',I6,'): ',I8)");

const Format echo1(
    "(/,5X,'ISIMGR (0 ZURA3V only w/ grid input, ',/,5X,'        1 ZURA3V only w/ DEM input, ',/,"
    "5X,'        2 ZURA3V and DEDE_ZEVUZ w/ DEM) = ',I6,/,5X,'PONDH_MIN (MIN. PONDING HEAD)           = ',1PE15.5)");
const Format echo2(
    "(5X,'IPRT1  (FOR OUTPUT OF INPUT DATA)       = ',I6,/,5X,'IPRT   (FOR ELEM VEL & DET NODAL OUTPUT)= ',I6,/,"
    "5X,'NPRT   (# OF TIME VALUES FOR DET OUTPUT)= ',I6,/,5X,'NUMVP  (# OF SURF NODES FOR VP OUTPUT)  = ',I6,/,"
    "5X,'NR     (# OF NODES FOR PARTIAL OUTPUT)  = ',I6)");
const Format echo3(
    "(/,5X,'KSLOPE (0 ANA, 1 KSL/ANA, 2 KSL/C-DIFF,',/,5X,'        3 LOC KSL/ANA, 4 LOC TAN-SLOPE) = ',I6,/,"
    "5X,'TOLKSL (TOLERANCE FOR CHORD SLOPE)      = ',1PE15.5)");
const Format echo4(
    "(5X,'PKRL   (LEFT  PrHead ENDPT FOR d(Kr)/dP)= ',1PE15.5,/,5X,'PKRR   (RIGHT PrHead ENDPT FOR d(Kr)/dP)= ',1PE15.5,/,"
    "5X,'PSEL   (LEFT  PrHead ENDPT FOR d(Se)/dP)= ',1PE15.5,/,5X,'PSER   (RIGHT PrHead ENDPT FOR d(Se)/dP)= ',1PE15.5,/,"
    "5X,'PDSE1L (LEFT  P FOR dd(Se)/dPP, RANGE 1)= ',1PE15.5,/,5X,'PDSE1R (RIGHT P FOR dd(Se)/dPP, RANGE 1)= ',1PE15.5,/,"
    "5X,'PDSE2L (LEFT  P FOR dd(Se)/dPP, RANGE 2)= ',1PE15.5,/,5X,'PDSE2R (RIGHT P FOR dd(Se)/dPP, RANGE 2)= ',1PE15.5)");
const Format echo5(
    "(/,5X,'ISFONE (0 ALL-NODE SFEX UPD, 1 1-NODE)  = ',I6,/,5X,'ISFCVG (0 NL CONVG W/O SFEX, 1 W/ SFEX) = ',I6)");
const Format echo6(
    "(5X,'TETAF  (EG: 1 BACKWARD EULER, 0.5 C-N)  = ',1PE15.5,/,5X,'LUMP   (MASS LUMPING IF NONZERO)        = ',I6,/,"
    "5X,'IOPT   (1 PICARD, 2 NEWTON)             = ',I6)");
const Format echo7("(5X,'NLRELX (0 NORELX,1 CONS RELX,2 VAR RELX)= ',I6)");
const Format echo8("(5X,'OMEGA  (RELAXATION PARAMETER, CONSTANT) = ',1PE15.5)");
const Format echo9(
    "(5X,'L2NORM (0 INFINITY NORM, ELSE L2 NORM)  = ',I6,/,5X,'TOLUNS (TOLERANCE FOR NONLINEAR ITER)   = ',1PE15.5,/,"
    "5X,'TOLSWI (TOLERANCE FOR BC SWITCHING)     = ',1PE15.5,/,5X,'ERNLMX (MAX ALLOWABLE CVG OR RESID ERR) = ',1PE15.5)");
const Format echo10(
    "(5X,'ITUNS  (MAX NONLINEAR ITER / TIME STEP) = ',I6,/,5X,'ITUNS1 (DELTAT INCREASE THRESHOLD)      = ',I6,/,"
    "5X,'ITUNS2 (DELTAT DECREASE THRESHOLD)      = ',I6)");
const Format echo11(
    "(/,5X,'ISOLV  (-5 BiCGSTAB w/ diag precond, ',/,5X,'        -4 BiCGSTAB without precond, ',/,"
    "5X,'        -3 TFQMR   w/ diag precond, ',/,5X,'        -2 TFQMR   without precond, ',/,"
    "5X,'        -1 TFQMR   w/ K^-1  precond, ',/,5X,'         0 BiCGSTAB w/ K^-1  precond, ',/,"
    "5X,'         1 GRAMRB (min residual), ',/,5X,'         2 GCRK(5) (ORTHOMIN), ',/,"
    "5X,'         3 NONSYM (direct solver))      = ',I6,/,5X,'ITMXCG (MAX ITER FOR CG LINEAR SOLVERS) = ',I6,/,"
    "5X,'TOLCG  (TOLER. FOR CG LINEAR SOLVERS)   = ',1PE15.5)");
const Format echo12(
    "(/,5X,'DELTAT (INITIAL TIME STEP SIZE)         = ',1PE15.5,/,5X,'DTMIN  (MINIMUM TIME STEP SIZE)         = ',1PE15.5,/,"
    "5X,'DTMAX  (MAXIMUM TIME STEP SIZE)         = ',1PE15.5,/,5X,'TMAX   (TIME AT END OF SIMULATION)      = ',1PE15.5)");
const Format echo13(
    "(5X,'DTMAGA (MAG. FACTOR FOR DELTAT, ADD.)   = ',1PE15.5,/,5X,'DTMAGM (MAG. FACTOR FOR DELTAT, MULT.)  = ',1PE15.5,/,"
    "5X,'DTREDS (RED. FACTOR FOR DELTAT, SUB.)   = ',1PE15.5,/,5X,'DTREDM (RED. FACTOR FOR DELTAT, MULT.)  = ',1PE15.5)");
const Format echo_sizes(
    "(/,5X,'N     (# OF NODES IN 3-D MESH)          = ',I8,/,5X,'NT    (# OF TETRAHEDRA IN 3-D MESH)     = ',I8)");

// One record whose list length is one of its own leading values (a count
// followed by that many values).  The record's lines are gathered from the
// file only as far as the values read so far need them, so the count can be
// checked before the list is stored, and the reads are then made on the
// gathered text with the file's own role, path and line numbers.
class CountedRecord {
 public:
  CountedRecord(FreeReader& rd, std::string what) : rd_(rd), what_(std::move(what)) {}

  // Gathers lines until the record holds n values, or ends early at a slash.
  void need(std::size_t n) {
    // Each pass adds one line and probes the whole text again, so no line beyond the one that
    // completes the record is taken from the file. The next record then starts where the reader
    // expects it.
    while (!holds(n)) {
      std::string line = rd_.read_line(what_);
      if (text_.empty()) {
        // Only blank lines ahead of the record are dropped. Once text_ has content, blank lines
        // are kept, because dropping one would shift the line numbers of everything after it.
        if (line.find_first_not_of(" \t") == std::string::npos) continue;  // empty lines before the record
        first_line_ = rd_.line_number();
      }
      text_ += line;
      text_ += '\n';
    }
  }

  template <class... A>
  void read(A&&... targets) {
    FreeReader r = FreeReader::from_text(std::string(static_cast<std::size_t>(first_line_ - 1), '\n') + text_,
                                         rd_.role(), rd_.path());
    r.read(what_, std::forward<A>(targets)...);
  }

  const std::string& what() const { return what_; }

 private:
  bool holds(std::size_t n) {
    if (text_.empty()) return false;
    // The probe asks for n text items rather than numbers, so it tests only whether enough values
    // are present. A malformed number is left for read(), which knows the real target type and
    // line.
    probe_.assign(n, std::string());
    FreeReader r = FreeReader::from_text(text_, rd_.role(), rd_.path());
    const FreeReader::Target t{FreeReader::Target::Kind::Text, probe_.data(), n};
    try {
      r.read_targets(what_, std::span<const FreeReader::Target>(&t, 1));
    } catch (const RunStop&) {
      return false;  // the gathered lines end before the n-th value
    }
    return true;
  }

  FreeReader& rd_;
  std::string what_;
  std::string text_;
  int first_line_ = 1;
  std::vector<std::string> probe_;
};

// A list count: negative is an input error, above the capacity the capacity message.
void check_count(Channels& io, const Format& negative, int count, Capacity which, int limit) {
  // A count of zero passes and gives an empty list. The sign has to be tested before callers
  // resize a list or convert the count to std::size_t, where -1 would become a huge number of
  // values to wait for.
  if (count < 0) {
    io.put(ch::listing, negative, count);
    fatal_error("");
  }
  check_capacity(io, which, count, limit);
}

}  // namespace

void read_parameters(Channels& io, RunParams& p) {
  FreeReader& rd = io.in(ch::parameter);

  rd.read("record 1 (IPRT1, a second integer, TRAFLAG)", p.IPRT1, p.IPRT1_SECOND, p.TRAFLAG);
  rd.read("record 2 (ISIMGR, PONDH_MIN, IVELREC)", p.ISIMGR, p.PONDH_MIN, p.IVELREC);
  if (p.ISIMGR < 0 || p.ISIMGR > 3) {
    io.put(ch::listing, bad_isimgr, p.ISIMGR);
    fatal_error("");
  }
  // ISIMGR 0 runs the subsurface from grid input, 1 the subsurface from DEM input, 2 subsurface
  // and routing together, and 3 routing alone. The two ranges overlap at 2, and dem_input and
  // grid_input are exact opposites, so one surface reader is always chosen.
  p.subsurface_active = p.ISIMGR <= 2;
  p.routing_active = p.ISIMGR >= 2;
  p.dem_input = p.ISIMGR >= 1;
  p.grid_input = p.ISIMGR == 0;

  rd.read("record 3 (KSLOPE, TOLKSL)", p.KSLOPE, p.TOLKSL);
  rd.read("record 4 (PKRL, PKRR, PSEL, PSER)", p.PKRL, p.PKRR, p.PSEL, p.PSER);
  rd.read("record 5 (PDSE1L, PDSE1R, PDSE2L, PDSE2R)", p.PDSE1L, p.PDSE1R, p.PDSE2L, p.PDSE2R);
  rd.read("record 6 (ISFONE, ISFCVG, DUPUIT)", p.ISFONE, p.ISFCVG, p.DUPUIT);
  rd.read("record 7 (TETAF, LUMP, IOPT)", p.TETAF, p.LUMP, p.IOPT);
  rd.read("record 8 (NLRELX, OMEGA)", p.NLRELX, p.OMEGA);
  rd.read("record 9 (L2NORM, TOLUNS, TOLSWI, ERNLMX)", p.L2NORM, p.TOLUNS, p.TOLSWI, p.ERNLMX);
  rd.read("record 10 (ITUNS, ITUNS1, ITUNS2)", p.ITUNS, p.ITUNS1, p.ITUNS2);
  rd.read("record 11 (ISOLV, ITMXCG, TOLCG)", p.ISOLV, p.ITMXCG, p.TOLCG);
  rd.read("record 12 (DELTAT, DTMIN, DTMAX, TMAX)", p.DELTAT, p.DTMIN, p.DTMAX, p.TMAX);
  rd.read("record 13 (DTMAGA, DTMAGM, DTREDS, DTREDM)", p.DTMAGA, p.DTMAGM, p.DTREDS, p.DTREDM);
  // The scalar records are complete at this point, so their ranges are checked before any list
  // record is read.
  check_parameter_ranges(p, rd.path());
  warn_parameter_meanings(io, p);
  // The iteration tables are sized by ITUNS.
  check_capacity(io, Capacity::MAXIT, p.ITUNS, cap::MAXIT);

  {
    CountedRecord r(rd, "record 14 (IPRT, VTKFLAG, NPRT, TIMPRT(1..NPRT))");
    // The three leading values come first because NPRT sits in third place. With NPRT = 4 the
    // first need(3) is enough to check the count, and the later need(7) gathers further lines only
    // if the four times are not yet in the text.
    r.need(3);
    r.read(p.IPRT, p.VTKFLAG, p.NPRT);
    check_count(io, bad_nprt, p.NPRT, Capacity::MAXPRT, cap::MAXPRT);
    p.TIMPRT.resize(p.NPRT, 0.0);
    r.need(3 + static_cast<std::size_t>(p.NPRT));
    // The leading values are read a second time only to step over them, since the read restarts at
    // the beginning of the record; they get the same values as before.
    r.read(p.IPRT, p.VTKFLAG, p.NPRT, p.TIMPRT.span());
  }
  {
    CountedRecord r(rd, "record 15 (NUMVP, NODVP(1..NUMVP))");
    r.need(1);
    r.read(p.NUMVP);
    check_count(io, bad_numvp, p.NUMVP, Capacity::MAXVP, cap::MAXVP);
    p.NODVP.resize(p.NUMVP, 0);
    // The count itself is one of the values, hence the 1. With NUMVP = 0 the record is already
    // complete and no further line is taken.
    r.need(1 + static_cast<std::size_t>(p.NUMVP));
    r.read(p.NUMVP, p.NODVP.span());
  }
  rd.read("record 16 (NR)", p.NR);
  check_count(io, bad_nr, p.NR, Capacity::NRMAX, cap::NRMAX);
  p.CONTR.resize(p.NR, 0);
  // With NR = 0 the parameter file holds no record 17 at all, and reading one would swallow record
  // 18. This differs from records 15 and 18, whose count line is present even when the list is
  // empty.
  if (p.NR != 0) rd.read("record 17 (CONTR(1..NR))", p.CONTR.span());
  {
    CountedRecord r(rd, "record 18 (NQOUT, QOUTCEL(1..NQOUT))");
    r.need(1);
    r.read(p.NQOUT);
    check_count(io, bad_nqout, p.NQOUT, Capacity::MAXQOUT, cap::MAXQOUT);
    p.QOUTCEL.resize(p.NQOUT, 0);
    r.need(1 + static_cast<std::size_t>(p.NQOUT));
    r.read(p.NQOUT, p.QOUTCEL.span());
  }

  // Without routing no surface node counts as ponded.
  if (p.ISIMGR <= 1) p.PONDH_MIN = 1.0E+10;

  // The echo comes after the PONDH_MIN overwrite, so without routing the listing shows 1.00000E+10
  // and not the value in the file.
  io.put(ch::listing, echo1, p.ISIMGR, p.PONDH_MIN);
  io.put(ch::listing, echo2, p.IPRT1, p.IPRT, p.NPRT, p.NUMVP, p.NR);
  io.put(ch::listing, echo3, p.KSLOPE, p.TOLKSL);
  // The eight pressure-head end points are read in every run but echoed only for the two local
  // slope options; OMEGA is likewise echoed only for constant relaxation.
  if (p.KSLOPE == 3 || p.KSLOPE == 4)
    io.put(ch::listing, echo4, p.PKRL, p.PKRR, p.PSEL, p.PSER, p.PDSE1L, p.PDSE1R, p.PDSE2L, p.PDSE2R);
  io.put(ch::listing, echo5, p.ISFONE, p.ISFCVG);
  io.put(ch::listing, echo6, p.TETAF, p.LUMP, p.IOPT);
  io.put(ch::listing, echo7, p.NLRELX);
  if (p.NLRELX == 1) io.put(ch::listing, echo8, p.OMEGA);
  io.put(ch::listing, echo9, p.L2NORM, p.TOLUNS, p.TOLSWI, p.ERNLMX);
  io.put(ch::listing, echo10, p.ITUNS, p.ITUNS1, p.ITUNS2);
  io.put(ch::listing, echo11, p.ISOLV, p.ITMXCG, p.TOLCG);
  io.put(ch::listing, echo12, p.DELTAT, p.DTMIN, p.DTMAX, p.TMAX);
  io.put(ch::listing, echo13, p.DTMAGA, p.DTMAGM, p.DTREDS, p.DTREDM);
}

// Needs m.NNOD and m.N to be final. NODVP is limited to surface nodes, while CONTR may name a node
// at any depth: with 100 surface nodes and 5 layers the limits are 100 and 600.
void check_output_nodes(Channels& io, const RunParams& p, const Mesh& m) {
  for (int i = 1; i <= p.NUMVP; ++i)
    if (p.NODVP(i) < 1 || p.NODVP(i) > m.NNOD) {
      io.put(ch::listing, bad_nodvp, i, p.NODVP(i));
      fatal_error("");
    }
  for (int i = 1; i <= p.NR; ++i)
    if (p.CONTR(i) < 1 || p.CONTR(i) > m.N) {
      io.put(ch::listing, bad_contr, i, p.CONTR(i));
      fatal_error("");
    }
}

void check_output_cells(Channels& io, const RunParams& p, const rivernetwork& rn) {
  for (int i = 1; i <= p.NQOUT; ++i) {
    const int l = p.QOUTCEL(i);
    bool in_sequence = false;
    // The number is looked up among the values of CELLSEQ, not compared with its length, because a
    // position in the sequence and a routing number are different things. The scan ends at the
    // first match.
    for (int k = 1; k <= rn.CELLSEQ.size() && !in_sequence; ++k) in_sequence = rn.CELLSEQ(k) == l;
    if (!in_sequence) {
      io.put(ch::listing, bad_qoutcel, i, l);
      fatal_error("the discharge output cell QOUTCEL(" + std::to_string(i) + ") = " + std::to_string(l) +
                  " is not a routing number of a catchment cell");
    }
  }
}

void datin(Channels& io, RunParams& p, Mesh& m, InitialInput& ic, SoilInput& soil, DemState& dem, rivernetwork& rn,
           surfwater& sw) {
  // Must run first, since the flags it sets in p select every branch below.
  read_parameters(io, p);

  if (p.grid_input)
    read_grid_file(io, p, m);
  else
    read_dem_input(io, p, m, dem);

  // A surface node repeats on each of the NSTR + 1 layer interfaces, and each triangle makes a
  // prism of 3 tetrahedra per layer. For 100 nodes, 162 triangles and 5 layers this gives n = 600
  // and nt = 2430. The products are formed in 64 bits and narrowed to int only after the capacity
  // checks, so an oversized mesh cannot wrap round to a small number.
  const long long n = static_cast<long long>(m.NSTR + 1) * m.NNOD;
  const long long nt = 3LL * m.NSTR * m.NTRI;
  check_capacity(io, Capacity::NMAX, n, cap::NMAX);
  check_capacity(io, Capacity::NTEMAX, nt, cap::NTEMAX);
  m.N = static_cast<int>(n);
  m.NT = static_cast<int>(nt);
  check_output_nodes(io, p, m);

  // The cell check follows the routing input because that call supplies the cell sequence. In runs
  // without routing QOUTCEL is not checked against any cells.
  if (p.routing_active) {
    read_routing_input(io, dem, rn, sw);
    check_output_cells(io, p, rn);
  } else if (p.dem_input) {
    // No network: the cell outputs see cleared slots.
    size_surfwater(sw, routing_slots(dem.NROW, dem.NCOL), 0);
  }

  // Both readers take the mesh as input, so they follow the surface description. With ISIMGR = 3
  // neither runs, and ic and soil are left as the caller passed them.
  if (p.subsurface_active) {
    read_initial_conditions(io, p, m, ic);
    read_soil_file(io, p, m, soil);
  }

  io.put(ch::listing, echo_sizes, m.N, m.NT);
  p.transport_active = p.TRAFLAG == 1;
}

}  // namespace quelm
