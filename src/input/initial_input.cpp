/*
 * Turns the initial-conditions file into starting heads and ponding in a single pass. Record 1
 * holds two switches that decide which later records exist, so the reads must keep this order:
 * water table, then heads, then ponding. Ponding comes last because a positive ponding head
 * replaces the pressure head already stored at its surface node.
 */
#include "input/initial_input.hpp"

#include "common/fatal.hpp"
#include "common/format.hpp"

namespace quelm {

namespace {

const Format bad_indp("(/,5X,'INCORRECT INPUT VALUE FOR INDP: ',I6)");
const Format constant_head("(/,5X,'CONSTANT INITIAL PRESSURE HEAD          = ',1PE15.5)");
const Format constant_pond("(/,5X,'CONSTANT INITIAL PONDING HEAD           = ',1PE15.5)");
const Format list_pond("(/,1X,'INITIAL PONDING HEAD',/,(4(I6,2X,1PE11.3)))");
const Format list_pond_head("(/,1X,'INITIAL PONDING+PRESSURE HEAD',/,(4(I6,2X,1PE11.3)))");
const Format list_head("(/,1X,'INITIAL PRESSURE HEAD',/,(4(I6,2X,1PE11.3)))");

// Node number and value, pair by pair, for the four-pairs-a-line listings.
void put_pairs(Channels& io, const Format& f, const RArray1& a, int n) {
  FArgs args;
  for (int i = 1; i <= n; ++i) args.add(i).add(a(i));
  io.put_args(ch::listing, f, args);
}

}  // namespace

void read_initial_conditions(Channels& io, const RunParams& p, const Mesh& m, InitialInput& ic) {
  FreeReader& rd = io.in(ch::initial);
  const int n = m.N, nnod = m.NNOD;
  ic.PTIMEP.resize(n, 0.0);
  ic.PONDNOD.resize(nnod, 0.0);

  rd.read("record 1 (INDP, IPOND)", ic.INDP, ic.IPOND);
  // Checked before anything else is read, since INDP decides what the next record means.
  if (ic.INDP < 0 || ic.INDP > 4) {
    io.put(ch::listing, bad_indp, ic.INDP);
    fatal_error("");
  }
  // Without surface routing no water stands on the surface at the start.
  if (!p.routing_active) ic.IPOND = 0;

  if (ic.INDP == 3 || ic.INDP == 4) rd.read("the water-table position WTPOS", ic.WTPOS);

  if (ic.INDP == 0) {
    double head = 0.0;
    rd.read("the uniform initial pressure head", head);
    ic.PTIMEP.fill(head);
    io.put(ch::listing, constant_head, head);
  } else if (ic.INDP == 1) {
    rd.read("the initial pressure heads PTIMEP(1..N)", ic.PTIMEP.span(n));
  }

  if (ic.IPOND == 1) {
    double pond = 0.0;
    rd.read("the uniform initial ponding head", pond);
    ic.PONDNOD.fill(pond);
    io.put(ch::listing, constant_pond, pond);
    // Surface nodes carry the numbers 1..NNOD, so this touches only the top of the mesh. It lasts
    // for INDP 0 and 1; for 2 to 4 inital recomputes the head of every node.
    if (pond > 0.0)
      for (int i = 1; i <= nnod; ++i) ic.PTIMEP(i) = pond;
  } else if (ic.IPOND == 2) {
    rd.read("the initial ponding heads PONDNOD(1..NNOD)", ic.PONDNOD.span(nnod));
    for (int i = 1; i <= nnod; ++i)
      if (ic.PONDNOD(i) > 0.0) ic.PTIMEP(i) = ic.PONDNOD(i);
    // With INDP = 1 the listing below already shows these values merged into the heads.
    if (ic.INDP == 0 && p.IPRT1 >= 1) put_pairs(io, list_pond, ic.PONDNOD, nnod);
  }

  if (ic.INDP == 1 && p.IPRT1 >= 1) put_pairs(io, ic.IPOND != 0 ? list_pond_head : list_head, ic.PTIMEP, n);
}

}  // namespace quelm
