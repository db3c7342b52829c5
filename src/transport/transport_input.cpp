// The transport parameter file, the initial and rain concentrations, the
// state's sizes and the prescribed inflow faces.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "boundary/atm_input.hpp"
#include "common/fatal.hpp"
#include "common/format.hpp"
#include "transport/transport.hpp"

namespace quelm {

namespace {

bool known_iadv(int IADV) { return IADV == 0 || IADV == 1 || IADV == 2 || IADV == 3 || IADV == 4 || IADV == 10; }

}  // namespace

// The records are read strictly in file order, and each check follows the record it concerns, so a
// bad value stops the run before later records are read. NSTR and NZONE fix how many dispersion
// records are expected; a wrong count would shift the reading of what follows.
void datin_tra(Channels& io, int NSTR, int NZONE, int NTRI, TransportParams& tp) {
  FreeReader& rd = io.in(ch::transport_parameter);
  rd.read("record 1 (TETAT, LUMPT, NDISP)", tp.TETAT, tp.LUMPT, tp.NDISP_FILE);
  CgOptions& cg = tp.cg;
  rd.read("record 2 (iteration-log unit, IPREC, iteration limit, initial-guess flag, relative flag)", cg.ITLOG,
          cg.IPREC, cg.ITMAX, cg.IGUESS, cg.IRELRES);
  cg.LOGUNIT = 98;
  if (!valid_iprec(cg.IPREC)) {
    io.list(ch::listing, " Wrong iprec value, iprec=", cg.IPREC);
    fatal_error("the transport solver's preconditioner IPREC = " + std::to_string(cg.IPREC) +
                " is none of 0..4 (30..39 for 3; negative to reuse)");
  }
  rd.read("record 3 (IADV, IREC, ISTENC)", tp.IADV, tp.IREC, tp.ISTENC);
  if (!known_iadv(tp.IADV))
    fatal_error("the advection scheme IADV = " + std::to_string(tp.IADV) +
                " is none of 0, 1, 2, 3, 4, 10 in the transport parameter file");
  // IREC is checked only with a non-zero IADV, so a file with IADV = 0 may hold any IREC.
  if (tp.IADV != 0 && (tp.IREC < 1 || tp.IREC > 4))
    fatal_error("the reconstruction IREC = " + std::to_string(tp.IREC) + " is none of 1..4 (IADV = " +
                std::to_string(tp.IADV) + ") in the transport parameter file");
  rd.read("record 4 (CFLMAX, NADV, NADVFL)", tp.CFLMAX, tp.NADV, tp.NADVFL);
  if (tp.NADVFL != 0 && tp.NADVFL != 1) {
    io.list(ch::console, "wrong value for nadvfl ", tp.NADVFL);
    fatal_error("NADVFL = " + std::to_string(tp.NADVFL) + " is neither 0 nor 1 in the transport parameter file");
  }
  // NADVFL decides which value of record 4 must be usable: with 1 the given count NADV, with 0 the
  // limit CFLMAX. The negated comparison for CFLMAX also refuses a NaN.
  if (tp.NADVFL == 1 && tp.NADV < 1)
    fatal_error("NADV = " + std::to_string(tp.NADV) +
                " sub-steps with NADVFL = 1: at least one advection sub-step per flow step is needed");
  if (tp.NADVFL == 0 && !(tp.CFLMAX > 0.0))
    fatal_error("CFLMAX must be positive when NADVFL = 0 derives the advection sub-steps from it");
  rd.read("record 5 (surface mixing parameter)", tp.MIXING);
  tp.ALPHAL.resize(NSTR, NZONE);
  tp.ALPHAT.resize(NSTR, NZONE);
  tp.KD.resize(NSTR, NZONE);
  tp.DECAY.resize(NSTR, NZONE);
  // Reset before the loop so that a reused tp does not keep the flag of an earlier read; one
  // non-zero KD or DECAY then sets it.
  tp.reaction = false;
  for (int l = 1; l <= NSTR; ++l)
    for (int z = 1; z <= NZONE; ++z) {
      // One record per layer and material, with the material running fastest: for two materials
      // the order is (1,1), (1,2), (2,1), (2,2).
      rd.read("record 6 (ALPHAL, ALPHAT, KD, decay rate) of layer " + std::to_string(l) + ", material " +
                  std::to_string(z),
              tp.ALPHAL(l, z), tp.ALPHAT(l, z), tp.KD(l, z), tp.DECAY(l, z));
      if (tp.KD(l, z) != 0.0 || tp.DECAY(l, z) != 0.0) tp.reaction = true;
    }
  rd.read("record 7 (DIFFUS, RHOS)", tp.DIFFUS, tp.RHOS);
  tp.NTLAY = 3 * NTRI;

  io.list(ch::listing, "-------------------------");
  io.list(ch::listing, "SIMULATION WITH TRANSPORT");
  io.list(ch::listing, "-------------------------");
  io.list(ch::listing, "------ Longitudinal Dispersion-------");
  // One record per layer with the values of its NZONE materials.
  std::vector<double> row(static_cast<std::size_t>(NZONE));
  auto layer_rows = [&](const RArray2& a) {
    for (int l = 1; l <= NSTR; ++l) {
      for (int z = 1; z <= NZONE; ++z) row[static_cast<std::size_t>(z - 1)] = a(l, z);
      io.list(ch::listing, row);
    }
  };
  layer_rows(tp.ALPHAL);
  io.list(ch::listing, "--------Transverse Dispersion--------");
  layer_rows(tp.ALPHAT);
  io.list(ch::listing, "--------- Diffusion -----------------");
  io.list(ch::listing, tp.DIFFUS);
}

// The face count is taken from t.fc, so the faces must be built before this call. The other sizes
// come from the mesh, and NTERM sets the length of the matrix coefficient arrays.
void size_transport(TransportState& t, const Mesh& m, int NTERM) {
  const int N = m.N, NT = m.NT, NNOD = m.NNOD, NFACE = t.fc.NFACE;
  for (RArray1* a : {&t.PHIEL, &t.CNEW, &t.COLD, &t.COLDOLD, &t.CDIFF, &t.CSTAR, &t.SWNEW, &t.SWOLD,
                     &t.SWFLOW, &t.SWPINT_EL, &t.SWINT_EL, &t.FLUX, &t.FLUX2, &t.UUINT, &t.VVINT, &t.WWINT, &t.UUOLD, &t.VVOLD,
                     &t.WWOLD})
    a->resize(NT, 0.0);
  for (RArray1* a : {&t.CNNEW, &t.CNOLD, &t.WNODE, &t.TNOTIC, &t.AX, &t.BKCFLOWINT_NODE}) a->resize(N, 0.0);
  for (RArray1* a : {&t.VN, &t.PRECL, &t.PRECR}) a->resize(NFACE, 0.0);
  t.FACEFLUX.resize(3, NFACE, 0.0);
  t.PUNTDIR.resize(NFACE, 0);
  // NFACE entries are enough for either list, since dirorneu_face and dirface_update enter a face
  // at most once.
  for (FaceList* l : {&t.bc_faces, &t.faces}) {
    l->CONTPFA_TRA.resize(NFACE, 0);
    l->PRESCFA_TRA.resize(NFACE, 0.0);
  }
  t.ATMCINP.resize(NNOD, 3, 0.0);
  for (RArray1* a : {&t.ATMCONC, &t.CONCNOD, &t.CONCNODBC, &t.CONCNODUPD, &t.CONCNOD_PERDIR, &t.CONCNOD_PERDIR_INT,
                     &t.CONCNOD_PERDIR_TIMEP, &t.ATMINT})
    a->resize(NNOD, 0.0);
  t.COEF1C.resize(NTERM, 0.0);
  t.COEF2C.resize(NTERM, 0.0);
  t.SAVEDIAG.resize(N, 0.0);
  t.SAVERHS.resize(N, 0.0);
  t.DIRROWS.resize(N, 0);
  t.MARK.resize(N, 0);
  size_cg_work(t.cgw, N, NTERM);
  t.ZONEVOL.resize(m.NZONE, 0.0);
  t.ZONEMASS.resize(m.NZONE, 0.0);
  t.ZONESORB.resize(m.NZONE, 0.0);
}

void element_porosity(const Mesh& m, const RArray2& POROS, RArray1& PHIEL) {
  const int per_layer = 3 * m.NTRI;
  // Relies on elements numbered layer by layer, three per surface triangle. With NTRI = 10 a layer
  // has 30 elements, so element 30 falls in layer 1 and element 31 in layer 2. The integer
  // division does the rounding down.
  for (int e = 1; e <= m.NT; ++e) PHIEL(e) = POROS((e - 1) / per_layer + 1, m.TETRA(5, e));
}

void concini_node(Channels& io, int N, RArray1& CNOLD) {
  FreeReader& rd = io.in(ch::initial_concentration);
  int flag = 0;
  rd.read("the nodal-values flag", flag);
  if (flag != 0) {
    rd.read("the initial concentrations of the N nodes", CNOLD.span(N));
  } else {
    double c = 0.0;
    rd.read("the initial concentration of every node", c);
    for (int n = 1; n <= N; ++n) CNOLD(n) = c;
  }
}

namespace {

void read_atmc_block(FreeReader& rd, int NNOD, TransportState& t, int slot) {
  if (t.HSPATC == 0) {
    // The span covers one column of ATMCINP, whose first index runs over consecutive memory, so
    // the values land directly in the slot.
    std::span<double> v(&t.ATMCINP(1, slot), static_cast<std::size_t>(NNOD));
    rd.read("the rain concentrations of the surface nodes", v);
  } else {
    double c = 0.0;
    rd.read("the rain concentration", c);
    for (int i = 1; i <= NNOD; ++i) t.ATMCINP(i, slot) = c;
  }
}

// Reads the next block into slot 3 (after shifting); false at the end of the file.
bool next_atmc_block(FreeReader& rd, int NNOD, TransportState& t) {
  double tnext = 0.0;
  // The time is read before anything is shifted, so at the end of the file the last blocks stay in
  // their slots. atmc_end then keeps later calls from reading again.
  if (t.atmc_end || !read_series_time(rd, "the time of a rain-concentration block", tnext)) {
    t.atmc_end = true;
    return false;
  }
  for (int i = 1; i <= NNOD; ++i) {
    // The order matters: slot 1 must take slot 2 before slot 2 is overwritten from slot 3. The
    // times below shift the same way, keeping each block with its time.
    t.ATMCINP(i, 1) = t.ATMCINP(i, 2);
    t.ATMCINP(i, 2) = t.ATMCINP(i, 3);
  }
  t.ATMCTIM[0] = t.ATMCTIM[1];
  t.ATMCTIM[1] = t.ATMCTIM[2];
  t.ATMCTIM[2] = tnext;
  read_atmc_block(rd, NNOD, t, 3);
  return true;
}

void set_atmconc(int NNOD, double TIME, TransportState& t) {
  const double t2 = t.ATMCTIM[1], t3 = t.ATMCTIM[2];
  for (int i = 1; i <= NNOD; ++i) {
    // Past the last block of the file its values hold for the rest of the run.
    if (t.atmc_end && TIME > t3) {
      t.ATMCONC(i) = t.ATMCINP(i, 3);
    } else if (t.IATMINC == 0 && t3 > t2) {
      // With t2 = 10, t3 = 20 and TIME = 15, w is 0.5, and values of 2 and 4 give 3. The clamp
      // stops extrapolation outside the pair, and the test t3 > t2 above prevents a division by
      // zero.
      const double w = std::clamp((TIME - t2) / (t3 - t2), 0.0, 1.0);
      t.ATMCONC(i) = t.ATMCINP(i, 2) + w * (t.ATMCINP(i, 3) - t.ATMCINP(i, 2));
    } else {
      // Stepwise values: a block takes effect at its own time, so TIME = t3 already gives slot 3.
      // Two equal times also end up here.
      t.ATMCONC(i) = TIME >= t3 ? t.ATMCINP(i, 3) : t.ATMCINP(i, 2);
    }
  }
}

}  // namespace

void atmone_tra(Channels& io, int NNOD, double TIME, double TMAX, TransportState& t) {
  FreeReader& rd = io.in(ch::atmospheric_concentration);
  rd.read("the spatial-variability and interpolation flags", t.HSPATC, t.IATMINC);
  double t0 = 0.0;
  if (!read_series_time(rd, "the time of the first rain-concentration block", t0))
    rd.fail("the first rain-concentration block", "the file ends before it");
  t.ATMCTIM[0] = t.ATMCTIM[1] = t.ATMCTIM[2] = t0;
  read_atmc_block(rd, NNOD, t, 3);
  // Filling the three slots alike gives the first shift, and any TIME before the second block,
  // valid values to work with.
  for (int i = 1; i <= NNOD; ++i) t.ATMCINP(i, 1) = t.ATMCINP(i, 2) = t.ATMCINP(i, 3);
  // For a TMAX this large the first block serves the whole run: setting atmc_end stops atmnxt_tra
  // from reading further blocks.
  if (TMAX >= 1.0e15) {
    t.atmc_end = true;
    for (int i = 1; i <= NNOD; ++i) t.ATMCONC(i) = t.ATMCINP(i, 3);
    return;
  }
  // The block pair holding TIME: slot 2 at or before it, slot 3 after it.
  next_atmc_block(rd, NNOD, t);
  atmnxt_tra(io, NNOD, TIME, t);
}

void atmnxt_tra(Channels& io, int NNOD, double TIME, TransportState& t) {
  if (!t.atmc_end) {
    FreeReader& rd = io.in(ch::atmospheric_concentration);
    // Reads until slot 3 reaches TIME, which may pass several blocks in one step. With blocks at
    // 0, 10 and 20 and TIME = 12, slot 2 ends at 10 and slot 3 at 20. TIME must not go back
    // between calls, as blocks shifted out are not read again.
    while (t.ATMCTIM[2] < TIME && next_atmc_block(rd, NNOD, t)) {
    }
  }
  set_atmconc(NNOD, TIME, t);
}

void dirorneu_face(const Faces& f, int NDIRC, const IArray1& PUNTDIRC_NODE, const RArray1& VALDIRC_NODE,
                   FaceList& out) {
  // Emptied before the early return, so that a step without prescribed nodes does not keep the
  // faces of the last one.
  out.NFACEDIR = 0;
  if (NDIRC <= 0) return;
  for (int k = 1; k <= f.NFACE; ++k) {
    // A second neighbour means an interior face; boundary faces have 0 there.
    if (f.PLIST(2, k) != 0) continue;
    const int a = f.ISIDE(1, k), b = f.ISIDE(2, k), c = f.ISIDE(3, k);
    if (PUNTDIRC_NODE(a) != 0 && PUNTDIRC_NODE(b) != 0 && PUNTDIRC_NODE(c) != 0) {
      ++out.NFACEDIR;
      out.CONTPFA_TRA(out.NFACEDIR) = k;
      out.PRESCFA_TRA(out.NFACEDIR) = (VALDIRC_NODE(a) + VALDIRC_NODE(b) + VALDIRC_NODE(c)) / 3.0;
    }
  }
}

// out and PUNTDIR belong together between calls: the old list tells which pointers to clear, so
// neither may be changed or replaced alone. Otherwise stale pointers would survive and hide
// surface faces from the second loop.
void dirface_update(const Faces& f, int NNOD, const RArray1& ATMINT, const RArray1& ARENOD,
                    const RArray1& CONCNOD_PERDIR, const FaceList& bc, FaceList& out, IArray1& PUNTDIR) {
  // Clear the pointers of the last list, then list the prescribed faces.
  for (int k = 1; k <= out.NFACEDIR; ++k) PUNTDIR(out.CONTPFA_TRA(k)) = 0;
  out.NFACEDIR = 0;
  for (int k = 1; k <= bc.NFACEDIR; ++k) {
    ++out.NFACEDIR;
    out.CONTPFA_TRA(out.NFACEDIR) = bc.CONTPFA_TRA(k);
    out.PRESCFA_TRA(out.NFACEDIR) = bc.PRESCFA_TRA(k);
    PUNTDIR(bc.CONTPFA_TRA(k)) = out.NFACEDIR;
  }
  for (int k = 1; k <= f.NFACE; ++k) {
    // A face already listed as prescribed keeps its prescribed concentration, even if water
    // infiltrates through it.
    if (f.SURFACE_FACE(k) == 0 || PUNTDIR(k) != 0) continue;
    double e = 0.0, ec = 0.0;
    for (int i = 1; i <= 3; ++i) {
      const int n = f.ISIDE(i, k);
      // Dividing by ARENOD turns the nodal rate into a flux per area, so a node with a large area
      // does not dominate the face.
      e += ATMINT(n) / ARENOD(n);
      ec += ATMINT(n) * CONCNOD_PERDIR(n) / ARENOD(n);
    }
    e /= 3.0;
    // Faces with no net infiltration stay off the list, which also keeps the division by e below
    // valid.
    if (e > 0.0) {
      ++out.NFACEDIR;
      out.CONTPFA_TRA(out.NFACEDIR) = k;
      // For nodal fluxes 1, 1, 4 and concentrations 0, 0, 3, e is 2 and ec is 12, giving 12 / 3 /
      // 2 = 2, where a plain mean would give 1.
      out.PRESCFA_TRA(out.NFACEDIR) = ec / 3.0 / e;
      PUNTDIR(k) = out.NFACEDIR;
    }
  }
  (void)NNOD;
}

void water_per_node(const Mesh& m, const RArray1& PHI, const RArray1& S, const RArray1& VOLU, RArray1& WNODE) {
  WNODE.fill(0.0);
  for (int e = 1; e <= m.NT; ++e) {
    const double w = 0.25 * PHI(e) * S(e) * VOLU(e);
    for (int i = 1; i <= 4; ++i) WNODE(m.TETRA(i, e)) += w;
  }
}

// WNODE must come from water_per_node with the same PHI, S and VOLU, or a uniform concentration
// would not come back unchanged. Water shares of 1 and 3 at concentrations 4 and 0 give the node 4
// / 4 = 1.
void eltnod_tra(const Mesh& m, const RArray1& PHI, const RArray1& S, const RArray1& VOLU, const RArray1& WNODE,
                const RArray1& CEL, RArray1& CNOD) {
  CNOD.fill(0.0);
  for (int e = 1; e <= m.NT; ++e) {
    const double w = 0.25 * PHI(e) * S(e) * VOLU(e) * CEL(e);
    for (int i = 1; i <= 4; ++i) CNOD(m.TETRA(i, e)) += w;
  }
  // A node without water (dry or without porosity) keeps a zero concentration.
  for (int n = 1; n <= m.N; ++n) CNOD(n) = WNODE(n) > 0.0 ? CNOD(n) / WNODE(n) : 0.0;
}

void nodetotetra_conc(const Mesh& m, const RArray1& CNOD, RArray1& CEL) {
  for (int e = 1; e <= m.NT; ++e)
    CEL(e) = 0.25 * (CNOD(m.TETRA(1, e)) + CNOD(m.TETRA(2, e)) + CNOD(m.TETRA(3, e)) + CNOD(m.TETRA(4, e)));
}

// CNOLD must hold the nodal values from before the change and CEL the matching element values,
// since just the difference is added. Where the two nodal fields agree, CEL stays as it was.
void nodetotetra_change(const Mesh& m, const RArray1& CNOLD, const RArray1& CNNEW, RArray1& CEL) {
  for (int e = 1; e <= m.NT; ++e) {
    double d = 0.0;
    for (int i = 1; i <= 4; ++i) {
      const int n = m.TETRA(i, e);
      d += CNNEW(n) - CNOLD(n);
    }
    CEL(e) += 0.25 * d;
  }
}

// The first pass sums the whole pore volume of the elements at each node into work, the second
// shares each node's water out in proportion to it. The caller provides work with an entry per
// node; its old contents are lost.
void nodetotetra(const Mesh& m, const RArray1& PHI, const RArray1& VOLU, const RArray1& VOLNOD,
                 const RArray1& PNODI, const RArray1& SW, RArray1& SEL, RArray1& work) {
  work.fill(0.0);
  for (int e = 1; e <= m.NT; ++e) {
    const double w = PHI(e) * VOLU(e);
    for (int i = 1; i <= 4; ++i) work(m.TETRA(i, e)) += w;
  }
  for (int e = 1; e <= m.NT; ++e) {
    double s = 0.0;
    for (int i = 1; i <= 4; ++i) {
      const int n = m.TETRA(i, e);
      // A node whose elements have no pore volume is left out to avoid dividing by zero. Where
      // VOLNOD * PNODI is a quarter of work, four nodes at SW = 0.8 add 0.2 each and return 0.8.
      if (work(n) > 0.0) s += SW(n) * VOLNOD(n) * PNODI(n) / work(n);
    }
    SEL(e) = s;
  }
}

// Counts over the layers and zones the arrays were sized for, so datin_tra must have filled them.
// Zero means neither dispersion nor diffusion is present; KD and DECAY do not count.
int controldiff(const TransportParams& tp) {
  int n = 0;
  for (int l = 1; l <= tp.ALPHAL.size1(); ++l)
    for (int z = 1; z <= tp.ALPHAL.size2(); ++z) {
      if (tp.ALPHAL(l, z) != 0.0) ++n;
      if (tp.ALPHAT(l, z) != 0.0) ++n;
    }
  if (tp.DIFFUS != 0.0) ++n;
  return n;
}

}  // namespace quelm
