/*
 * Turns nodal pressure heads into Darcy flux vectors on the tetrahedra and averages them at the
 * nodes. vel3d fills the element arrays that vnod3d reads, so it has to run first; wnod3d goes
 * from the heads to the vertical nodal flux directly. Both averaging functions either gather over
 * each node's element list on threads or scatter from the elements to their nodes on one. Loops
 * count from 0 while the stored node and zone numbers count from 1, hence the subtractions of 1.
 */
#include "flow/velocity.hpp"

#include <cstddef>

#include "common/threads.hpp"
#include "mesh/geometry.hpp"
#include "mesh/mesh3d.hpp"

namespace quelm {

void size_velocity(VelocityField& v, int N, int NT) {
  v.UU.resize(NT);
  v.VV.resize(NT);
  v.WW.resize(NT);
  // With NT = 0 these two stay empty, so vnod3d, which writes N values to each, cannot be used on
  // v then.
  v.UNOD.resize(NT > 0 ? N : 0);
  v.VNOD.resize(NT > 0 ? N : 0);
  v.WNOD.resize(N);
}

void vel3d(const Mesh& m, const Geometry& g, const RArray1& P, const RArray2& PERMX, const RArray2& PERMY,
           const RArray2& PERMZ, RArray1& UU, RArray1& VV, RArray1& WW, const RArray1& CKRWE) {
  const int NT = m.NT;
  if (NT <= 0) return;
  const int per_layer = 3 * m.NTRI;
  const int ld5 = m.TETRA.size1();
  const int ldk = PERMX.size1();  // layers: the material arrays are (layer, zone)
  const int* tet = m.TETRA.data();
  const double* p = P.data();
  // The kept basis coefficients, or each element's formed from its nodes.
  const bool kept = g.BI.size2() == NT;
  const double* bi = g.BI.data();
  const double* ci = g.CI.data();
  const double* di = g.DI.data();
  const double* kx = PERMX.data();
  const double* ky = PERMY.data();
  const double* kz = PERMZ.data();
  const double* kr = CKRWE.data();
  const double* vr = g.VOLUR.data();
  const int* iv = g.IVOL.data();
  double* uu = UU.data();
  double* vv = VV.data();
  double* ww = WW.data();
  QUELM_OMP(parallel for schedule(static) if (NT >= THREAD_MIN_LOOP))
  for (int e = 0; e < NT; ++e) {
    // Relies on elements being numbered layer by layer. With NTRI = 100 a layer has 300 elements:
    // e = 299 is in layer 0, e = 300 in layer 1.
    const int layer = e / per_layer;  // 0-based ceil((e+1) / (3 NTRI)) - 1
    const int* nodes = tet + static_cast<std::size_t>(e) * ld5;
    // Layers run fastest in the material arrays: with 5 layers, zone 3 and layer 1 give 2 * 5 + 1
    // = 11.
    const std::size_t mat = static_cast<std::size_t>(nodes[4] - 1) * ldk + layer;
    // Declared inside the loop so that each thread forms its coefficients in its own copy.
    Basis bs;
    const double *b, *c, *d;
    if (kept) {
      b = bi + 4 * static_cast<std::size_t>(e);
      c = ci + 4 * static_cast<std::size_t>(e);
      d = di + 4 * static_cast<std::size_t>(e);
    } else {
      basis6(m.TETRA, e + 1, m.X, m.Y, m.Z, bs);
      b = bs.BI.data();
      c = bs.CI.data();
      d = bs.DI.data();
    }
    double sb = 0.0, sc = 0.0, sd = 0.0;
    for (int k = 0; k < 4; ++k) {
      const double h = p[nodes[k] - 1];
      sb += b[k] * h;
      sc += c[k] * h;
      sd += d[k] * h;
    }
    // The minus sign sends water down the head gradient. The factor already holds kr, which is why
    // the gravity term of ww brings its own.
    const double f = -(iv[e] * vr[e] * kr[e]);
    uu[e] = f * sb * kx[mat];
    vv[e] = f * sc * ky[mat];
    // Equals -kz kr (dP/dz + 1). Under uniform P, sd is 0 and water drains at -kr kz (kr = 0.5, kz
    // = 2 gives -1); in a hydrostatic column dP/dz = -1 and the two terms cancel.
    ww[e] = (f * sd - kr[e]) * kz[mat];
  }
}

void vnod3d(int N, int NT, const IArray1& TP, const IArray2& TETRA, const RArray1& UU, const RArray1& VV,
            const RArray1& WW, RArray1& UNOD, RArray1& VNOD, RArray1& WNOD, const NodeElements* ne) {
  if (N <= 0) return;
  double* un = UNOD.data();
  double* vn = VNOD.data();
  double* wn = WNOD.data();
  const double* uu = UU.data();
  const double* vv = VV.data();
  const double* ww = WW.data();
  const int* tp = TP.data();
  if (ne != nullptr && ne->built() && thread_count() > 1 && N >= THREAD_MIN_LOOP) {
    // Each node sums its elements in element order, as the loop below does
    // (faster on one thread).
    const int* start = ne->START.data();
    const int* entry = ne->ENTRY.data();
    parallel_for(N, [&](int n) {
      double u = 0.0, v = 0.0, w = 0.0;
      for (int q = start[n]; q < start[n + 1]; ++q) {
        // The element's 0-based index sits above the two low bits: entries 68 to 71 all give
        // element 17.
        const int e = entry[q] >> 2;
        u += uu[e];
        v += vv[e];
        w += ww[e];
      }
      if (tp[n] > 0) {
        const double t = tp[n];
        u /= t;
        v /= t;
        w /= t;
      }
      un[n] = u;
      vn[n] = v;
      wn[n] = w;
    });
    return;
  }
  // The loop below adds into these arrays, so values of an earlier call must be cleared first.
  // Neighbouring elements write to the same nodes, so it cannot be split over threads as it
  // stands.
  for (int n = 0; n < N; ++n) un[n] = vn[n] = wn[n] = 0.0;
  const int ld5 = TETRA.size1();
  const int* tet = TETRA.data();
  for (int e = 0; e < NT; ++e) {
    const int* nodes = tet + static_cast<std::size_t>(e) * ld5;
    for (int k = 0; k < 4; ++k) {
      const int n = nodes[k] - 1;
      un[n] += uu[e];
      vn[n] += vv[e];
      wn[n] += ww[e];
    }
  }
  for (int n = 0; n < N; ++n) {
    if (tp[n] <= 0) continue;
    const double t = tp[n];
    un[n] /= t;
    vn[n] /= t;
    wn[n] /= t;
  }
}

void wnod3d(const Mesh& m, const Geometry& g, const RArray1& P, const RArray1& CKRW, const RArray2& PERMZ,
            RArray1& WNOD, const NodeElements* ne, const IArray1* wanted) {
  const int N = m.N, NT = m.NT;
  if (N <= 0) return;
  const IArray2& TETRA = m.TETRA;
  const int per_layer = 3 * m.NTRI;
  const int ld5 = TETRA.size1();
  const int ldk = PERMZ.size1();
  const int* tet = TETRA.data();
  const double* p = P.data();
  const bool kept = g.DI.size2() == NT;  // else each element forms its own
  const double* di = g.DI.data();
  const double* kz = PERMZ.data();
  const double* vr = g.VOLUR.data();
  const int* iv = g.IVOL.data();
  const int* tp = m.TP.data();
  double* wn = WNOD.data();
  // WW(e) of vel3d, with its CKRWE.
  auto ww = [&](int e) {
    const int* nodes = tet + static_cast<std::size_t>(e) * ld5;
    // Takes the place of CKRWE(e), which vel3d is handed ready-made.
    const double kr = element_mean(TETRA, CKRW, e + 1);
    double formed[4];
    const double* d = di + 4 * static_cast<std::size_t>(e);
    if (!kept) {
      basis_di(TETRA, e + 1, m.X, m.Y, m.Z, formed);
      d = formed;
    }
    double sd = 0.0;
    for (int k = 0; k < 4; ++k) sd += d[k] * p[nodes[k] - 1];
    const double g = -(iv[e] * vr[e] * kr);
    // Keeps the order of operations of vel3d; regrouping the factors could change the last bits.
    return (g * sd - kr) * kz[static_cast<std::size_t>(nodes[4] - 1) * ldk + e / per_layer];
  };
  const int* mk = wanted != nullptr ? wanted->data() : nullptr;
  if (ne != nullptr && ne->built() && thread_count() > 1 && N >= THREAD_MIN_LOOP) {
    // Each node sums its elements in element order (every element is formed
    // once per node of it: cheaper than a shared element array on threads).
    const int* start = ne->START.data();
    const int* entry = ne->ENTRY.data();
    parallel_for(N, [&](int n) {
      double w = 0.0;
      if (mk == nullptr || mk[n] != 0)
        for (int q = start[n]; q < start[n + 1]; ++q) w += ww(entry[q] >> 2);
      if (tp[n] > 0) w /= static_cast<double>(tp[n]);
      wn[n] = w;
    });
    return;
  }
  for (int n = 0; n < N; ++n) wn[n] = 0.0;
  if (mk == nullptr) {
    for (int e = 0; e < NT; ++e) {
      const double w = ww(e);
      const int* nodes = tet + static_cast<std::size_t>(e) * ld5;
      for (int k = 0; k < 4; ++k) wn[nodes[k] - 1] += w;
    }
  } else {
    // Only the elements at a wanted node, added to the wanted nodes only.
    for (int e = 0; e < NT; ++e) {
      const int* nodes = tet + static_cast<std::size_t>(e) * ld5;
      const int a = mk[nodes[0] - 1], b = mk[nodes[1] - 1], c = mk[nodes[2] - 1], d = mk[nodes[3] - 1];
      // The OR is zero only when none of the four nodes is wanted, and the element's flux is then
      // never formed.
      if ((a | b | c | d) == 0) continue;
      const double w = ww(e);
      if (a != 0) wn[nodes[0] - 1] += w;
      if (b != 0) wn[nodes[1] - 1] += w;
      if (c != 0) wn[nodes[2] - 1] += w;
      if (d != 0) wn[nodes[3] - 1] += w;
    }
  }
  // The full count TP(n) is the right divisor with a mask too, since a wanted node receives all
  // its elements; an unwanted one stays 0.
  for (int n = 0; n < N; ++n)
    if (tp[n] > 0) wn[n] /= static_cast<double>(tp[n]);
}

}  // namespace quelm
