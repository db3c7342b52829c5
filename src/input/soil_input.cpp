/*
 * Reads the soil file in its fixed record order into the soil input, then echoes it to the run
 * listing. Combinations of peat deformation, solver scheme and moisture-curve family that are not
 * supported stop the run as soon as the values deciding them are known, before the material
 * records are reached. The general parameters are echoed only after they have all been read,
 * whereas the material records are stored and echoed one by one.
 */
#include "input/soil_input.hpp"

#include "common/fatal.hpp"
#include "common/format.hpp"
#include "input/lookup_input.hpp"

namespace quelm {

namespace {

const Format peat_iopt(
    "(/,5X,'INVALID IOPT AND IPEAT COMBINATION (peat soil ','deformation is not yet ',/,"
    "5X,'supported for the Newton scheme)')");
const Format peat_kslope(
    "(/,5X,'INVALID KSLOPE AND IPEAT COMBINATION (peat soil ','deformation is not yet ',/,"
    "5X,'supported for chord slope and tangent slope ','differentiation of moisture curves)')");
const Format peat_ivghu(
    "(/,5X,'INVALID IVGHU AND IPEAT COMBINATION (peat soil ','deformation is not yet ',/,"
    "5X,'supported for the extended van Genuchten or ','Huyakorn moisture curves ',/,"
    "5X,'(unless they are given in lookup table form))')");
// The curve routines know the families -1..4 only.
const Format bad_ivghu("(/,5X,'INCORRECT INPUT VALUE FOR IVGHU: ',I6)");

const Format echo_pmin("(/,5X,'PMIN  (AIR DRY PRESSURE HEAD VALUE)     = ',1PE15.5)");
const Format echo_ipeat("(5X,'IPEAT (flag for peat deformation)       = ',I6)");
const Format echo_peat(
    "(5X,'CBETA0                                  = ',1PE15.5,/,"
    "5X,'CANG                                    = ',1PE15.5)");
const Format echo_ivghu(
    "(5X,'IVGHU (-1 moisture curve lookup table, ',/,"
    "5X,'       0 van Genuchten, ',/,"
    "5X,'       1 extended van Genuchten, ',/,"
    "5X,'       2 Huyakorn with Kr=Se**n, ',/,"
    "5X,'       3 Huyakorn with log_10 Kr(Se), ',/,"
    "5X,'       4 Brooks-Corey)                  = ',I6)");
const Format echo_hu(
    "(5X,'HUALFA                                  = ',1PE15.5,/,"
    "5X,'HUBETA                                  = ',1PE15.5,/,"
    "5X,'HUGAMA                                  = ',1PE15.5,/,"
    "5X,'HUPSIA                                  = ',1PE15.5,/,"
    "5X,'HUSWR                                   = ',1PE15.5)");
const Format echo_hun("(5X,'HUN                                     = ',1PE15.5)");
const Format echo_huab(
    "(5X,'HUA                                     = ',1PE15.5,/,"
    "5X,'HUB                                     = ',1PE15.5)");
const Format echo_bc(
    "(5X,'BCBETA                                  = ',1PE15.5,/,"
    "5X,'BCRMC                                   = ',1PE15.5,/,"
    "5X,'BCPSAT                                  = ',1PE15.5)");
const Format echo_table_head(
    "(//,5X,'SATURATED HYDRAULIC CONDUCTIVITY, SPECIFIC STORAGE, AND ','POROSITY VALUES',/,"
    "1X,' LAYER MAT.TYPE  X-PERM       Y-PERM       Z-PERM',"
    "'       STORAGE      POROSITY          VGN        VGRMC','        VGPSAT')");
const Format echo_row("(1X,I4,I8,2X,8(1PE13.5))");

// Writes the explanation to the listing first, because fatal_error does not return. The formats
// passed here take no values.
[[noreturn]] void stop_with(Channels& io, const Format& f) {
  io.put(ch::listing, f);
  fatal_error("");
}

}  // namespace

// The mesh must already hold its numbers of layers, zones and vegetation types, as they fix how
// many records are read. Reordering the reads would shift every later value, since the file is
// read in sequence.
void read_soil_file(Channels& io, const RunParams& p, const Mesh& m, SoilInput& s) {
  FreeReader& rd = io.in(ch::soil);
  const int nstr = m.NSTR, nzone = m.NZONE, nveg = m.NVEG;

  rd.read("record 1 (PMIN)", s.chord_rec.PMIN);
  rd.read("record 2 (IPEAT, FEDTRA)", s.IPEAT, s.feddes_rec.FEDTRA);
  rd.read("record 3 (CBETA0, CANG)", s.campo_rec.CBETA0, s.campo_rec.CANG);

  feddes& fd = s.feddes_rec;
  // Sized before the loop, which reads straight into the elements; with no vegetation types the
  // arrays are empty and no record is expected.
  for (RArray1* a : {&fd.FEDWET, &fd.FEDOPT, &fd.FEDWLT, &fd.ZROOT, &fd.FEDDIS, &fd.FEDCMP}) a->resize(nveg, 0.0);
  for (int v = 1; v <= nveg; ++v)
    rd.read("a vegetation record (FEDWET, FEDOPT, FEDWLT, ZROOT, FEDDIS, FEDCMP)", fd.FEDWET(v),
            fd.FEDOPT(v), fd.FEDWLT(v), fd.ZROOT(v), fd.FEDDIS(v), fd.FEDCMP(v));

  // Only the value 1 turns peat deformation on. Any other value is echoed but skips the peat
  // checks.
  const bool peat = s.IPEAT == 1;
  if (peat && p.IOPT != 1) stop_with(io, peat_iopt);

  rd.read("the moisture-curve family IVGHU", s.IVGHU);
  if (s.IVGHU < -1 || s.IVGHU > 4) {
    io.put(ch::listing, bad_ivghu, s.IVGHU);
    fatal_error("");
  }
  if (peat) {
    if (p.KSLOPE != 0) stop_with(io, peat_kslope);
    // With peat, the families left are -1 (lookup table), 0 and 4, and KSLOPE must be 0.
    if (s.IVGHU >= 1 && s.IVGHU <= 3) stop_with(io, peat_ivghu);
  }

  hu& h = s.hu_rec;
  // The Huyakorn and Brooks-Corey records are read whatever the family, so the file must contain
  // them even for IVGHU = 0; skipping them would make the material records start at the wrong
  // place.
  rd.read("the Huyakorn record (HUALFA, HUBETA, HUGAMA, HUPSIA, HUSWR)", h.HUALFA, h.HUBETA,
          h.HUGAMA, h.HUPSIA, h.HUSWR);
  rd.read("the Huyakorn exponent HUN", h.HUN);
  rd.read("the Huyakorn record (HUA, HUB)", h.HUA, h.HUB);
  bc& b = s.bc_rec;
  rd.read("the Brooks-Corey record (BCBETA, BCRMC, BCPSAT)", b.BCBETA, b.BCRMC, b.BCPSAT);

  // Called only for family -1, whose parameters come from tables; the echo below therefore prints
  // no curve parameters for it.
  if (s.IVGHU == -1) read_lookup_tables(io, nstr, nzone, s.tblkup_rec);

  io.put(ch::listing, echo_pmin, s.chord_rec.PMIN);
  io.put(ch::listing, echo_ipeat, s.IPEAT);
  if (peat) io.put(ch::listing, echo_peat, s.campo_rec.CBETA0, s.campo_rec.CANG);
  io.put(ch::listing, echo_ivghu, s.IVGHU);
  switch (s.IVGHU) {
    case 0:
    case 1:
      io.list(ch::listing, "SPATIALLY VARIABLE VAN GENUCHTEN PARAMETERS");
      break;
    case 2:
    // Families 2 and 3 share five parameters and differ in the conductivity law: one exponent for
    // 2, two coefficients for 3.
    case 3:
      io.put(ch::listing, echo_hu, h.HUALFA, h.HUBETA, h.HUGAMA, h.HUPSIA, h.HUSWR);
      if (s.IVGHU == 2)
        io.put(ch::listing, echo_hun, h.HUN);
      else
        io.put(ch::listing, echo_huab, h.HUA, h.HUB);
      break;
    case 4:
      io.put(ch::listing, echo_bc, b.BCBETA, b.BCRMC, b.BCPSAT);
      break;
    default:
      break;
  }
  // The heading is printed at any print level, though its rows need IPRT1 of at least 2.
  io.put(ch::listing, echo_table_head);

  for (RArray2* a : {&s.PERMX, &s.PERMY, &s.PERMZ, &s.ELSTOR, &s.POROS, &s.VGNCELL, &s.VGRMCCELL, &s.VGPSATCELL})
    a->resize(nstr, nzone, 0.0);
  // Zones run fastest: with 2 layers and 3 zones the records are (1,1), (1,2), (1,3), (2,1),
  // (2,2), (2,3).
  for (int l = 1; l <= nstr; ++l)
    for (int z = 1; z <= nzone; ++z) {
      rd.read("a material record (PERMX, PERMY, PERMZ, ELSTOR, POROS, VGNCELL, VGRMCCELL, VGPSATCELL)",
              s.PERMX(l, z), s.PERMY(l, z), s.PERMZ(l, z), s.ELSTOR(l, z), s.POROS(l, z), s.VGNCELL(l, z),
              s.VGRMCCELL(l, z), s.VGPSATCELL(l, z));
      // The print level affects the echo alone; the values are stored either way.
      if (p.IPRT1 >= 2)
        io.put(ch::listing, echo_row, l, z, s.PERMX(l, z), s.PERMY(l, z), s.PERMZ(l, z), s.ELSTOR(l, z),
               s.POROS(l, z), s.VGNCELL(l, z), s.VGRMCCELL(l, z), s.VGPSATCELL(l, z));
    }
}

}  // namespace quelm
