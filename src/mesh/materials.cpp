/*
 * Spreads soil properties, given per layer and zone, over the mesh. tpnodi first checks that the
 * tables cover the layers and zones in use and zeroes its result arrays, then runs once over the
 * tetrahedra, filling the element arrays and adding the same values at the four nodes while TP
 * counts the contributions. A last pass over the nodes divides by TP, so the nodal values are
 * plain means, not weighted by volume.
 */
#include "mesh/materials.hpp"

#include <algorithm>
#include <string>

#include "common/fatal.hpp"
#include "common/format.hpp"

namespace quelm {

namespace {

const Format fmt_unconnected("(/,' ERROR IN MESH CONSTRUCTION:    NODE ',I7,' IS NOT CONNECTED TO ANY ELEMENTS')");

// The zero fill matters on reuse too: tpnodi adds into these arrays, so values left from an
// earlier call would enter the sums.
void size_to(RArray1& a, int n) {
  if (a.size() != n) a.resize(n);
  a.fill(0.0);
}

// A per-material array read as (layer, zone); an empty one stands for zeros.
double material(const RArray2& a, int layer, int zone) {
  return a.size1() == 0 || a.size2() == 0 ? 0.0 : a(layer, zone);
}

// Must run before the loops index the tables; a larger table passes.
void require_shape(const RArray2& a, const char* name, int nstr, int nzone, bool may_be_empty) {
  if (may_be_empty && (a.size1() == 0 || a.size2() == 0)) return;
  if (a.size1() < nstr || a.size2() < nzone)
    fatal_error(std::string("the per-material ") + name + " table holds " + std::to_string(a.size1()) + " x " +
                std::to_string(a.size2()) + " values, fewer than the " + std::to_string(nstr) + " layers x " +
                std::to_string(nzone) + " zones of the mesh");
}

}  // namespace

void tpnodi(Channels& io, Mesh& m, const SoilInput& soil, const RArray2& decay, const RArray2& KD, Materials& mat,
            vg& v) {
  const int n = m.N, nt = m.NT;
  int nzone = 0;
  // The highest zone a tetrahedron names, not NZONE, so a table may end there.
  for (int e = 1; e <= nt; ++e) nzone = std::max(nzone, m.TETRA(5, e));
  require_shape(soil.POROS, "POROS", m.NSTR, nzone, false);
  require_shape(soil.ELSTOR, "ELSTOR", m.NSTR, nzone, false);
  require_shape(soil.VGNCELL, "VGNCELL", m.NSTR, nzone, false);
  require_shape(soil.VGRMCCELL, "VGRMCCELL", m.NSTR, nzone, false);
  require_shape(soil.VGPSATCELL, "VGPSATCELL", m.NSTR, nzone, false);
  require_shape(decay, "decay rate", m.NSTR, nzone, true);
  require_shape(KD, "KD", m.NSTR, nzone, true);

  if (m.TP.size() != n) m.TP.resize(n);
  m.TP.fill(0);
  size_to(mat.PNODI, n);
  size_to(mat.SNODI, n);
  // The solute parameters are kept only in runs with transport (decay rate
  // and KD given); without them the arrays are empty.
  const bool solute = (decay.size1() > 0 && decay.size2() > 0) || (KD.size1() > 0 && KD.size2() > 0);
  // Either table alone makes solute true; material() then supplies zeros for the other.
  size_to(mat.LAMBDANODI, solute ? n : 0);
  size_to(mat.KDNODI, solute ? n : 0);
  size_to(mat.PORE, n);
  size_to(mat.DEF, n);
  size_to(mat.INDE, n);
  size_to(v.VGN, n);
  size_to(v.VGRMC, n);
  size_to(v.VGPSAT, n);
  size_to(mat.PEL, nt);
  size_to(mat.SEL, 0);  // storage per element: nothing reads it
  size_to(mat.LEL, solute ? nt : 0);
  size_to(mat.KEL, solute ? nt : 0);

  const int per_layer = 3 * m.NTRI;
  for (int e = 1; e <= nt; ++e) {
    // Tetrahedra are numbered layer by layer, 3*NTRI to each. With NTRI = 2, e = 6 gives 5/6 + 1 =
    // 1 and e = 7 gives 6/6 + 1 = 2.
    const int layer = (e - 1) / per_layer + 1;
    const int zone = m.TETRA(5, e);
    const double poros = soil.POROS(layer, zone), elstor = soil.ELSTOR(layer, zone);
    const double vgn = soil.VGNCELL(layer, zone), vgrmc = soil.VGRMCCELL(layer, zone);
    const double vgpsat = soil.VGPSATCELL(layer, zone);
    const double lambda = material(decay, layer, zone), kd = material(KD, layer, zone);
    for (int i = 1; i <= 4; ++i) {
      const int node = m.TETRA(i, e);
      mat.PNODI(node) += poros;
      mat.SNODI(node) += elstor;
      v.VGN(node) += vgn;
      v.VGRMC(node) += vgrmc;
      v.VGPSAT(node) += vgpsat;
      if (solute) {
        mat.LAMBDANODI(node) += lambda;
        mat.KDNODI(node) += kd;
      }
      m.TP(node) += 1;
    }
    mat.PEL(e) = poros;
    if (solute) {
      mat.LEL(e) = lambda;
      mat.KEL(e) = kd;
    }
  }

  bool unconnected = false;
  for (int i = 1; i <= n; ++i) {
    const int tp = m.TP(i);
    // Skipped to avoid dividing by zero; the loop goes on so that the listing names every such
    // node before the stop.
    if (tp == 0) {
      io.put(ch::listing, fmt_unconnected, i);
      unconnected = true;
      continue;
    }
    const double d = tp;
    mat.PNODI(i) /= d;
    mat.SNODI(i) /= d;
    v.VGN(i) /= d;
    v.VGRMC(i) /= d;
    v.VGPSAT(i) /= d;
    if (solute) {
      mat.LAMBDANODI(i) /= d;
      mat.KDNODI(i) /= d;
    }
    // A mean porosity of 0.8 gives a void ratio of 0.8/0.2 = 4.
    if (soil.IPEAT == 1) {
      mat.PORE(i) = mat.PNODI(i);
      mat.DEF(i) = 1.0;
      mat.INDE(i) = mat.PNODI(i) / (1.0 - mat.PNODI(i));
    }
  }
  if (unconnected) fatal_error("");
}

}  // namespace quelm
