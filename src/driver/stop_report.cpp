/*
 * Builds the text a failed run leaves on standard error. A stop with its own reason is printed as
 * given; otherwise the recent records kept for standard output and for the run listing are
 * searched, newest first, for a message the table explains. Standard output is searched first, but
 * a message that both hold is reported from the listing. The text then gives the message, its
 * meaning, the caller's detail and the input position, in that order. Besides printing, the code
 * writes to the listing the reason, or a known message the listing lacks.
 */
#include "driver/stop_report.hpp"

#include <cstdio>
#include <cstring>
#include <vector>

#include "common/fatal.hpp"

namespace quelm {

namespace {

// Every message a routine writes before a fatal stop without a reason of its
// own.  A new fatal check whose message is missing here is still reported
// (its listing lines as they stand, and the file being read).
const StopExplanation table[] = {
    // parameter file
    {"INCORRECT INPUT VALUE FOR ISIMGR",
     "ISIMGR (record 2 of the parameter file) must be 0, 1 or 2 (subsurface flow; 2 with surface routing) or 3 "
     "(surface routing only).",
     "parameter file"},
    {"INCORRECT INPUT VALUE FOR NPRT", "the number of output times NPRT of the parameter file is negative.",
     "parameter file"},
    {"INCORRECT INPUT VALUE FOR NUMVP",
     "the number of vertical-profile nodes NUMVP of the parameter file is negative.", "parameter file"},
    {"INCORRECT INPUT VALUE FOR NR", "the number of partial-output nodes NR of the parameter file is negative.",
     "parameter file"},
    {"INCORRECT INPUT VALUE FOR NQOUT",
     "the number of discharge output cells NQOUT of the parameter file is negative.", "parameter file"},
    {"INCORRECT INPUT VALUE FOR NODVP",
     "a vertical-profile node NODVP(i) of the parameter file is not a surface node (1..NNOD); the message gives i "
     "and the value.",
     "parameter file"},
    {"INCORRECT INPUT VALUE FOR CONTR",
     "a partial-output node CONTR(i) of the parameter file is not a node of the 3-D mesh (1..N); the message gives i "
     "and the value.",
     "parameter file"},
    {"INCORRECT INPUT VALUE FOR QOUTCEL",
     "a discharge output cell QOUTCEL(i) of the parameter file is not a cell of the catchment; the message gives i "
     "and the value.",
     "parameter file"},
    {"CHANGE CODE IN conver",
     "the seepage-face exit-point option ISFONE of the parameter file is not 0; only ISFONE = 0 is available. Set "
     "ISFONE to 0.",
     "parameter file", true},
    // grid parameter file, DEM parameter file, mesh
    {"MUST BE AT LEAST",
     "a size of the grid (or DEM) parameter file is below its least value; the listing names it and gives the value "
     "read.",
     nullptr},
    {"ZRATIO VALUES MUST SUM TO 1.0",
     "the layer thickness ratios ZRATIO must add up to 1; the line after the message is their sum. Correct the "
     "ratios.",
     nullptr},
    {"IVERT MUST BE 0, 1, 2, 3 OR 4",
     "the layering option IVERT must be 0, 1, 2, 3 or 4; the line after the message is the value read.", nullptr},
    {"HAS A NODE NUMBER OUTSIDE 1..NNOD",
     "a surface triangle of the grid parameter file names a node that does not exist; the line after the message "
     "is the triangle as read (three nodes and the zone).",
     "grid parameter file"},
    {"HAS A ZONE OUTSIDE 1..NZONE",
     "a surface triangle has a material zone outside 1..NZONE; the line after the message is the triangle as read.",
     "grid parameter file"},
    {"HAS A VEG_TYPE OUTSIDE 1..NVEG",
     "a surface node has a vegetation type outside 1..NVEG; the line after the message is the value read.", nullptr},
    {"Error: NVEG is too large", "at most 3 vegetation types (NVEG) are allowed.", nullptr},
    {"ERROR IN SUBROUTINE AREA2D",
     "a surface triangle has zero area: its three nodes lie on one line or two of them coincide. Check the "
     "triangles and the node coordinates.",
     nullptr},
    {"ERROR IN SUBROUTINE VOLBAS",
     "a tetrahedron has zero volume: a layer has no thickness there (a ZRATIO of 0, or a base at the surface "
     "elevation).",
     nullptr},
    {"IS NOT CONNECTED TO ANY ELEMENTS",
     "a node belongs to no triangle or element of the mesh. Remove the node or connect it.", nullptr, false},
    {"AUMENTARE N1",
     "a node is connected to more nodes than N1, the bound on the contacts per node of the grid (or DEM) parameter "
     "file (RIGA is the node, TETRAEDRO the element being added). Raise N1.",
     nullptr},
    // soil file and lookup tables
    {"INCORRECT INPUT VALUE FOR IVGHU",
     "the moisture-curve family IVGHU of the soil file must be -1, 0, 1, 2, 3 or 4.", "soil file"},
    {"INVALID IOPT AND IPEAT COMBINATION", "peat deformation (IPEAT = 1) needs the Picard scheme (IOPT = 1).",
     "soil file"},
    {"INVALID KSLOPE AND IPEAT COMBINATION",
     "peat deformation (IPEAT = 1) cannot be combined with the chord or tangent slopes of KSLOPE.", "soil file"},
    {"INVALID IVGHU AND IPEAT COMBINATION",
     "peat deformation (IPEAT = 1) cannot be combined with the extended van Genuchten or Huyakorn curves, unless "
     "they are given as lookup tables.",
     "soil file"},
    {"ERROR IN SNODI INPUT",
     "the specific storage SS of a node is not smaller than the largest slope DMCMAX of its van Genuchten "
     "moisture curve, so the storage would be wrong. Lower SS or change the curve parameters in the soil file.",
     "soil file"},
    {"EXCEEDED IN BISECTION",
     "the search for the largest slope of a van Genuchten moisture curve did not converge; check the curve "
     "parameters in the soil file.",
     "soil file"},
    {"NLKP must be at least 3", "a tabulated moisture curve needs at least 3 points (NLKP).", "lookup-table file"},
    {"PCAP values must be in ascending order",
     "the pressure heads PCAP of a tabulated moisture curve must ascend strictly.", "lookup-table file"},
    {"VALUE OF MAXLKP MUST BE AT LEAST 3", "this build of quelm has fewer than 3 points per tabulated curve.",
     nullptr},
    // initial conditions, boundary conditions, nudging
    {"INCORRECT INPUT VALUE FOR INDP",
     "the initial-condition option INDP of the initial-conditions file must be 0, 1, 2, 3 or 4.",
     "initial-conditions file"},
    {"INVALID IOPT AND NUDN COMBINATION", "nudging (NUDN > 0) needs the Picard scheme (IOPT = 1).", "nudging file"},
    {"ERROR IN SUBROUTINE NUDLOCATE",
     "an observation point of the nudging file lies in no element of the 3-D mesh; the message gives the point "
     "and its coordinates. Check them against the mesh.",
     "nudging file"},
    // linear solvers
    {"ERROR FROM NONSYM ROUTINE FASINS",
     "the direct solver of the Newton system could not complete the symbolic factorisation of the matrix "
     "pattern; the message gives its code and the rows done. Choose one of the iterative Newton solvers (ISOLV -5 to 2, record 11 of the parameter file) for this mesh.",
     nullptr},
    {"elevation values not in descending",
     "the nodes of a seepage face must be listed from the top down (each node not higher than the one before); "
     "the message names the face and the two nodes out of order.",
     "seepage-face file"},
    // surface routing
    {"INCOMPRENSIBILE CASE!",
     "a cell of the routing network has a routing type it does not know; the routing rasters and the lakes raster "
     "disagree.",
     nullptr, true},
    {"hA fuori campo",
     "the water level of a reservoir fell to the lowest level of its level-area table; extend the table of the "
     "reservoir-characteristics file downwards.",
     "reservoir-characteristics file", true},
};

// The capacity messages of the run listing (also written by the input
// routines that refuse a size at once); the explanation comes with the stop.
bool capacity_message(const std::string& t) {
  // The test is a case-sensitive search for fixed fragments, and one hit is enough. find_message
  // heeds it only for listing records that no table key explains, so a table entry takes
  // precedence over these fragments.
  return t.find("MAX. CONSENTITO=") != std::string::npos || t.find("MAX. ALLOWED=") != std::string::npos ||
         t.find("MAX=") != std::string::npos || t.find("MAXCEL=") != std::string::npos ||
         t.find("MAXRES=") != std::string::npos || t.find("MAXNUD") != std::string::npos;
}

// A record's lines without the empty ones a format opens with, each
// indented for standard error.
std::string indented(const std::string& text) {
  // The text "\nAB\n  \nC" gives two lines, AB and C, each behind four blanks: the empty first
  // line and the line of blanks are dropped, and C gets the newline it lacked.
  std::string out;
  std::size_t p = 0;
  while (p < text.size()) {
    std::size_t e = text.find('\n', p);
    // The last line may have no newline. Left at npos, e + 1 would wrap to 0 and the loop would
    // start over without end.
    if (e == std::string::npos) e = text.size();
    const std::string line = text.substr(p, e - p);
    if (line.find_first_not_of(' ') != std::string::npos) out += "    " + line + "\n";
    p = e + 1;
  }
  return out;
}

// Fortran output fills a field with asterisks when the number is too wide for it, so two side by
// side are taken as the sign of one. A single asterisk does not count.
bool has_asterisk_field(const std::string& t) { return t.find("**") != std::string::npos; }

// Blanks and newlines go from the end, but only blanks from the front; a text of nothing else
// comes back empty.
std::string trim(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  const std::size_t b = s.find_first_not_of(' ');
  return b == std::string::npos ? std::string() : s.substr(b);
}

// The records from the message to the end of a tail: the newest record
// holding a key (with the records of the same message just before it).
struct Found {
  // Runs from the first record of the message to the end of the tail, so lines of values written
  // after it come along. Empty when nothing was found.
  std::vector<Channels::Record> records;
  // Points into the constant table. It stays null for a capacity message and for one the table
  // does not know, so records, not this field, tells whether there is something to print.
  const StopExplanation* what = nullptr;
  // Set only from listing records; the report then leaves out the input position.
  bool capacity = false;
  bool console = false;  // found on standard output
};

// Walks back from the newest record and returns at the first match, so an older message is
// reported only when no later record matches. A search of the listing passes over entries marked
// console, and a search of standard output ignores capacity messages. Without a match the result
// has no records and a null what.
Found find_message(const std::vector<Channels::Record>& tail, bool console) {
  Found f;
  for (std::size_t k = tail.size(); k-- > 0;) {
    const StopExplanation* e = explain_message(tail[k].text);
    const bool cap = !console && e == nullptr && capacity_message(tail[k].text);
    // On standard output every known message counts (some routines write a
    // message the listing also gets to standard output alone).
    if ((e == nullptr || (!console && e->console)) && !cap) continue;
    // Neighbouring records of the same message form one block. With records A, M1, M2, V, where M1
    // and M2 hold the same key and V only values, the search stops at k = 2, first moves back to
    // 1, and M1, M2 and V are returned. Equal pointers mean the same table entry.
    std::size_t first = k;
    while (first > 0 && (cap ? capacity_message(tail[first - 1].text) : explain_message(tail[first - 1].text) == e))
      --first;
    f.records.assign(tail.begin() + static_cast<std::ptrdiff_t>(first), tail.end());
    f.what = e;
    f.capacity = cap;
    f.console = console;
    return f;
  }
  return f;
}

}  // namespace

// Keys are tried in table order and the first one contained wins, so where one key is part of
// another the longer must stand first. The pointer refers to the constant table, stays valid for
// the whole run, and can be compared to tell whether two records carry the same message.
const StopExplanation* explain_message(const std::string& text) {
  for (const StopExplanation& e : table)
    if (text.find(e.key) != std::string::npos) return &e;
  return nullptr;
}

// Chooses the message in three steps: a known one on standard output, then one in the listing
// tail, then simply the end of the listing. With write_console_message false the returned text is
// the same, but the listing is left untouched.
std::string listed_stop_text(Channels& io, const std::string& detail, bool write_console_message) {
  std::string out;
  const std::string listing = io.output_path(ch::listing);
  // A message only standard output had goes to the run listing as well.
  Found f = find_message(io.console_tail(), true);
  // A search of standard output can only find table entries, so a null what means that nothing was
  // found there.
  if (f.what != nullptr) {
    // Known to the listing already: report it from there.
    const std::string last = f.records.back().text;
    // The last record of the block is compared, and the whole text must be equal; a copy that
    // differs by one blank counts as absent from the listing.
    for (const Channels::Record& r : io.listing_tail())
      if (r.text == last) {
        // Emptying f leads to the branch below that searches the listing, and keeps the message
        // from being written there twice.
        f = Found{};
        break;
      }
  }
  if (f.what != nullptr) {
    // A stop can come before the listing is open; the message is then still part of the returned
    // text.
    if (write_console_message && io.is_open(ch::listing))
      for (const Channels::Record& r : f.records) io.write(ch::listing, r.text);
  } else {
    f = find_message(io.listing_tail(), false);
  }
  if (!listing.empty())
    out += "quelm: stopped, see the run listing \"" + listing + "\"\n";
  else
    out += "quelm: stopped before the run listing was opened\n";

  // Reached when neither a known nor a capacity message turned up. what stays null and console
  // false, so the end of the listing is quoted without an explanation.
  if (f.records.empty()) {
    // A message this report does not know: the listing's last record.
    const auto tail = io.listing_tail();
    if (!tail.empty()) {
      // If the last two records are "BAD ZONE" and " 3 7", the second has no letter and both are
      // shown. A tail of one record has nothing to step back to.
      std::size_t first = tail.size() - 1;
      // A line of values belongs to the message before it.
      if (first > 0 && tail[first].text.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") ==
                           std::string::npos)
        --first;
      f.records.assign(tail.begin() + static_cast<std::ptrdiff_t>(first), tail.end());
    }
  }
  if (!f.records.empty()) {
    out += f.console ? "quelm: the message (also on standard output):\n"
                                                : "quelm: the run listing ends with:\n";
    for (const Channels::Record& r : f.records) out += indented(r.text);
    // The check for empty values keeps a record whose text merely contains asterisks from adding a
    // line without numbers.
    for (const Channels::Record& r : f.records)
      if (has_asterisk_field(r.text) && !r.values.empty())
        out += "quelm: a field of asterisks is a number too wide for its column; the values in full: " +
               trim(r.values) + "\n";
  }
  if (f.what != nullptr) out += std::string("quelm: what it means: ") + f.what->meaning + "\n";
  if (!detail.empty()) {
    // Each line of detail gets its own prefix. Unlike in indented, empty lines inside it are kept,
    // while a final newline adds no extra line.
    std::size_t p = 0;
    while (p < detail.size()) {
      std::size_t e = detail.find('\n', p);
      if (e == std::string::npos) e = detail.size();
      out += "quelm: " + detail.substr(p, e - p) + "\n";
      p = e + 1;
    }
  }
  // The file being read, where the message concerns an input file.
  if (!f.capacity && detail.empty()) {
    const std::string where = io.reading_position();
    // An entry without a file accepts any position. Otherwise its role must occur in the position
    // text: when a soil file message comes while another file was the last one read, that line is
    // not quoted and the soil file is named instead. The same happens when the position is empty.
    const bool applies = f.what == nullptr || f.what->file == nullptr || where.find(f.what->file) != std::string::npos;
    if (f.what != nullptr && f.what->file != nullptr && !applies)
      out += std::string("quelm: the file concerned: the ") + f.what->file + "\n";
    else if (!where.empty())
      out += "quelm: the last line read: " + where + "\n";
  }
  return out;
}

// A reason takes precedence over status and is reported even with RUN_COMPLETED. Without one, a
// completed run prints nothing, and any other status gets the text of listed_stop_text.
void report_stop(Channels& io, const std::string& reason, const std::string& detail, int status) {
  if (!reason.empty()) {
    // The listing receives the reason alone; detail goes only to standard error.
    if (io.is_open(ch::listing)) io.write(ch::listing, " " + reason + "\n");
    std::fprintf(stderr, "quelm: %s\n", reason.c_str());
    if (!detail.empty()) std::fprintf(stderr, "quelm: %s\n", detail.c_str());
    return;
  }
  if (status == RUN_COMPLETED) return;
  std::fputs(listed_stop_text(io, detail, true).c_str(), stderr);
}

}  // namespace quelm
