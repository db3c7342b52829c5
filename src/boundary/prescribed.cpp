#include "boundary/prescribed.hpp"

#include <cctype>
#include <charconv>
#include <string>

#include "common/fatal.hpp"
#include "common/format.hpp"

namespace quelm {

namespace {

const Format F_BEGIN(
    "(/,2X,A22,' BCs AT BEGINNING OF SIMULATION',/,"
    "1X,3('    #  NODE  BC VALUE    '))");
const Format F_ENTRIES("((1X,3(I5,I6,1X,1PE13.5)))");
const Format F_INPUT_LISTING("(/,2X,A22,' BCs INPUT AT TIME: ',1PE12.4)");
const Format F_INPUT_LOG(
    "(2X,A22,' BCs  INPUT AT TIME: ',1PE12.4,/,"
    "1X,3('    #  NODE  BC VALUE    '))");
const Format F_VALUES_LOG(
    "(2X,A22,' BCs VALUES AT TIME: ',1PE12.4,/,"
    "1X,3('    #  NODE  BC VALUE    '))");

// The steady-state marker of DELTAT.
constexpr double STEADY_DELTAT = 1.0E+15;

// Entries as (running index, node, value), three to a line.
void put_entries(Channels& io, int unit, int num, const int* node, const double* value) {
  FArgs a;
  for (int i = 0; i < num; ++i) a.add(i + 1).add(node[i]).add(value[i]);
  io.put_args(unit, F_ENTRIES, a);
}

void put_slot(Channels& io, int unit, const BlockStore& s, int slot) {
  put_entries(io, unit, s.NUMTOT(slot), s.NODE.column(slot).data(), s.VALUE.column(slot).data());
}

void put_outputs(Channels& io, int unit, const BlockOutputs& out) {
  put_entries(io, unit, out.NUM, out.NOD.data(), out.VAL.data());
}

bool blank(const std::string& line) { return line.find_first_not_of(" \t") == std::string::npos; }

// The plain forms of a real (1.5, 1.5E3, 1.5D3, 1.5+3): a quick parse of the
// common case.  Whatever it does not take goes to the reader itself.
bool plain_real(std::string t, double& v) {
  if (!t.empty() && t.front() == '+') t.erase(0, 1);
  if (t.empty() || t.find_first_of("*'\"") != std::string::npos) return false;
  for (char& c : t)
    if (c == 'd' || c == 'D' || c == 'q' || c == 'Q') c = 'e';
  if (t.find_first_of("eE") == std::string::npos) {
    for (std::size_t i = 1; i < t.size(); ++i)
      if ((t[i] == '+' || t[i] == '-') && (std::isdigit(static_cast<unsigned char>(t[i - 1])) || t[i - 1] == '.')) {
        t.insert(i, 1, 'e');
        break;
      }
  }
  auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  return r.ec == std::errc() && r.ptr == t.data() + t.size();
}

// The time of the next block.  False when only blank lines, or nothing, are
// left: the normal end of the series (the reader itself would stop the run at
// blank lines before the end of the file).
bool read_block_time(FreeReader& rd, double& t) {
  static constexpr std::string_view what = "the time of a block";
  std::string line;
  do {
    if (rd.at_end()) return false;
    line = rd.read_line(what);
  } while (blank(line));
  const std::size_t b = line.find_first_not_of(" \t");
  std::size_t e = b;
  while (e < line.size() && line[e] != ' ' && line[e] != '\t' && line[e] != ',' && line[e] != '/') ++e;
  if (plain_real(line.substr(b, e - b), t)) return true;
  // Anything else (repeat counts, nulls, quotes, errors) is read by the reader's
  // own rules from a copy of the line placed at its line number, so that an
  // error names the right line.
  FreeReader lr =
      FreeReader::from_text(std::string(static_cast<std::size_t>(rd.line_number() - 1), '\n') + line, rd.role(),
                            rd.path());
  lr.read(what, t);
  return true;
}

std::string time_text(double t) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, t);
  return std::string(buf, r.ptr);
}

// A block that cannot be stored: the message names the file, the line where
// the offending record ends, the block and what is wrong with it.
[[noreturn]] void bad_block(const FreeReader& rd, double t, const std::string& subject, const std::string& verdict) {
  fatal_error("input error in the " + rd.role() + " \"" + rd.path() + "\", line " + std::to_string(rd.line_number()) +
              ": " + subject + " of the block at time " + time_text(t) + " " + verdict);
}

// Reads the counts, nodes and values of the block at time t into slot 3.
// In a later block the file may end at any record boundary: false then, the
// normal end of the series.  The first block must be complete.
bool read_block_body(Channels& io, FreeReader& rd, const Mesh& m, BlockStore& s, double t, bool first) {
  const int NNOD = m.NNOD, NSTR = m.NSTR;
  const int N = NNOD * (NSTR + 1);
  auto more = [&] { return first || !rd.at_end(); };
  if (!more()) return false;
  int c2 = 0, c3 = 0;
  rd.read("the 2-D and 3-D counts of a block", c2, c3);
  if (c3 < 0) bad_block(rd, t, "the 3-D count " + std::to_string(c3), "is negative");
  const long long total =
      c2 > 0 ? static_cast<long long>(c2) * (NSTR + 1) + c3 : (c2 == 0 ? c3 : static_cast<long long>(NNOD) + c3);
  check_capacity(io, s.limits.which, total, s.limits.limit);
  if (s.limits.surface_limited && c2 > 0) check_capacity(io, s.limits.which2d, c2, s.limits.limit2d);
  s.NUM2D(3) = c2;
  s.NUM3D(3) = c3;
  s.NUMTOT(3) = static_cast<int>(total);
  if (total == 0) return true;
  s.NODE.grow(static_cast<int>(total), 3);
  s.VALUE.grow(static_cast<int>(total), 3);

  std::span<int> node = s.NODE.column(3);
  std::span<double> value = s.VALUE.column(3);
  const int base = c2 > 0 ? c2 * (NSTR + 1) : (c2 == 0 ? 0 : NNOD);  // first 3-D entry - 1

  // Node numbers.
  if (c2 > 0) {
    if (!more()) return false;
    rd.read("the surface nodes of a block", node.first(static_cast<std::size_t>(c2)));
    for (int i = 0; i < c2; ++i)
      if (node[i] < 1 || node[i] > NNOD)
        bad_block(rd, t, "surface node " + std::to_string(node[i]),
                  "is not a surface node (1.." + std::to_string(NNOD) + ")");
    for (int j = 1; j <= NSTR; ++j)
      for (int i = 0; i < c2; ++i) node[j * c2 + i] = node[i] + j * NNOD;
  } else if (c2 < 0) {
    for (int k = 1; k <= NNOD; ++k) node[k - 1] = NNOD * NSTR + k;
  }
  if (c3 > 0) {
    if (!more()) return false;
    rd.read("the 3-D nodes of a block", node.subspan(static_cast<std::size_t>(base), static_cast<std::size_t>(c3)));
    for (int i = base; i < base + c3; ++i)
      if (node[i] < 1 || node[i] > N)
        bad_block(rd, t, "node " + std::to_string(node[i]), "is not a node of the mesh (1.." + std::to_string(N) + ")");
  }

  // Values.
  if (c2 > 0) {
    if (!more()) return false;
    rd.read("the surface values of a block", value.first(static_cast<std::size_t>(c2)));
    for (int j = 1; j <= NSTR; ++j)
      for (int i = 0; i < c2; ++i) value[j * c2 + i] = value[i];
  } else if (c2 < 0) {
    for (int k = 0; k < NNOD; ++k) value[k] = 0.0;
  }
  if (c3 > 0) {
    if (!more()) return false;
    rd.read("the 3-D values of a block", value.subspan(static_cast<std::size_t>(base), static_cast<std::size_t>(c3)));
  }
  return true;
}

void copy_slot(BlockStore& s, int to, int from) {
  s.NUM2D(to) = s.NUM2D(from);
  s.NUM3D(to) = s.NUM3D(from);
  s.NUMTOT(to) = s.NUMTOT(from);
  const int n = s.NUMTOT(from);
  for (int i = 1; i <= n; ++i) {
    s.NODE(i, to) = s.NODE(i, from);
    s.VALUE(i, to) = s.VALUE(i, from);
  }
}

// previous <- current <- next; the next slot keeps its copy until it is read again.
void shift(BlockStore& s) {
  s.T1 = s.T2;
  s.T2 = s.T3;
  copy_slot(s, 1, 2);
  copy_slot(s, 2, 3);
}

// The block in effect at TIME.  Reading ahead leaves T2 < TIME <= T3, or the
// last block after the end of the file (T2 = T3); the current slot then holds
// the block in effect, or the next one when both times are equal.  Only a
// back-step brings TIME back to or before T2, where the previous block applies
// (when there is one): the steps after such a back-step that still end at or
// before T2 keep the previous block too.
int choose_slot(const BlockStore& s, double TIME) {
  if (s.T1 < s.T2 && TIME <= s.T2) return 1;
  return s.T2 < s.T3 ? 2 : 3;
}

// Makes slot the block in effect: counts, nodes and values to the outputs,
// and the per-node flags and values (cleared first at the nodes listed before).
void set_in_effect(BlockStore& s, int slot, BlockOutputs& out) {
  for (int i = 1; i <= out.NUM; ++i) {
    const int k = out.NOD(i);
    out.PUNT_NODE(k) = 0;
    out.VAL_NODE(k) = 0.0;
  }
  const int n = s.NUMTOT(slot);
  out.NUM = n;
  out.NOD.grow(n);
  out.VAL.grow(n);
  for (int i = 1; i <= n; ++i) {
    const int k = s.NODE(i, slot);
    out.NOD(i) = k;
    out.VAL(i) = s.VALUE(i, slot);
    out.PUNT_NODE(k) = 1;
    out.VAL_NODE(k) = out.VAL(i);
  }
  s.in_effect = slot;
}

void log_values(Channels& io, std::string_view label, int ilog, double TIME, const BlockOutputs& out) {
  io.put(ilog, F_VALUES_LOG, label, TIME);
  put_outputs(io, ilog, out);
}

// Reads ahead while the next block lies before TIME, then sets and logs the
// block in effect.
void advance(Channels& io, std::string_view label, FreeReader& rd, int iout, int ilog, const Mesh& m, int IPRT1,
             BlockStore& s, double TIME, bool steady, BlockOutputs& out) {
  while (!steady && s.T3 < TIME) {
    shift(s);
    if (IPRT1 > 0) {
      io.put(iout, F_INPUT_LISTING, label, s.T2);
      io.put(ilog, F_INPUT_LOG, label, s.T2);
      put_slot(io, ilog, s, 2);
    }
    double t = 0.0;
    if (!read_block_time(rd, t)) {
      s.end_of_file = true;
      break;
    }
    s.T3 = t;
    if (!read_block_body(io, rd, m, s, t, false)) {
      // A block cut short is not used: the last complete one stays in effect.
      s.end_of_file = true;
      s.T3 = s.T2;
      copy_slot(s, 3, 2);
      break;
    }
  }
  set_in_effect(s, choose_slot(s, TIME), out);
  if (IPRT1 > 0) log_values(io, label, ilog, TIME, out);
}

}  // namespace

void bcone(Channels& io, std::string_view label, int iunit, int iout, int ilog, const Mesh& mesh,
           const BlockLimits& limits, int IPRT1, BlockStore& store, double TIME, double DELTAT, BlockOutputs out) {
  const int N = mesh.NNOD * (mesh.NSTR + 1);
  store = BlockStore{};
  store.limits = limits;
  store.NUM2D.resize(3);
  store.NUM3D.resize(3);
  store.NUMTOT.resize(3);
  // The slots and the outputs grow with the blocks read (up to the limit).
  store.NODE.resize(0, 3);
  store.VALUE.resize(0, 3);
  out.NUM = 0;
  out.NOD.resize(0);
  out.VAL.resize(0);
  out.PUNT_NODE.resize(N);
  out.VAL_NODE.resize(N);

  FreeReader& rd = io.in(iunit);
  double t = 0.0;
  if (!read_block_time(rd, t)) rd.fail("the time of the first block", "end of file");
  const bool steady = DELTAT >= STEADY_DELTAT;
  store.T3 = steady ? 0.0 : t;
  read_block_body(io, rd, mesh, store, t, true);
  if (IPRT1 > 0) {
    io.put(iout, F_BEGIN, label);
    put_slot(io, iout, store, 3);
  }
  advance(io, label, rd, iout, ilog, mesh, IPRT1, store, TIME, steady, out);
}

void bcnxt(Channels& io, std::string_view label, int iunit, int iout, int ilog, const Mesh& mesh, int IPRT1,
           BlockStore& store, double TIME, BlockOutputs out) {
  if (store.end_of_file) {
    // Nothing more to read.  The block in effect changes only when a back-step
    // had brought back the previous one and TIME has now passed it.
    const int slot = choose_slot(store, TIME);
    if (slot != store.in_effect) {
      set_in_effect(store, slot, out);
      if (IPRT1 > 0) log_values(io, label, ilog, TIME, out);
    }
    return;
  }
  advance(io, label, io.in(iunit), iout, ilog, mesh, IPRT1, store, TIME, false, out);
}

void bcbak(Channels& io, std::string_view label, int ilog, int IPRT1, BlockStore& store, double TIME,
           BlockOutputs out) {
  if (store.T1 < store.T2) set_in_effect(store, 1, out);
  if (IPRT1 > 0) log_values(io, label, ilog, TIME, out);
}

void prescribed_after_backstep(Channels& io, std::string_view label, int iunit, int iout, int ilog, const Mesh& mesh,
                               int IPRT1, BlockStore& store, double TIME, BlockOutputs out) {
  if (TIME > store.T2)
    bcnxt(io, label, iunit, iout, ilog, mesh, IPRT1, store, TIME, out);
  else
    bcbak(io, label, ilog, IPRT1, store, TIME, out);
}

void neumann(const Mesh& mesh, const RArray1& ARENOD, const BlockStore& store, const RArray1& CKRW,
             const RArray1& KZNOD, BlockOutputs out) {
  if (store.count2d_in_effect() >= 0) return;
  for (int k = 1; k <= mesh.NNOD; ++k) {
    const int node = out.NOD(k);
    const double q = -ARENOD(k) * CKRW(node) * KZNOD(node);
    out.VAL(k) = q;
    out.VAL_NODE(node) = q;
  }
}

void boundir(int N, int NDIR, const IArray1& DIRNOD, IArray1& index) {
  if (index.size() < N) index.resize(N);
  for (int i = 1; i <= N; ++i) index(i) = 0;
  for (int i = 1; i <= NDIR; ++i) {
    const int k = DIRNOD(i);
    if (k >= 1 && k <= N) index(k) = i;
  }
}

}  // namespace quelm
