/*
 * Builds a weighted graph of the mesh's elements once, then uses it to shift the interior face
 * fluxes until each element's outflow matches its change of water. size_flux_balance has to run
 * first, since it sizes the shared FluxBalance and labels the connected pieces. For a step,
 * water_sinks fills SINK and takes evaporation off VN, and balance_face_fluxes then reads both,
 * solves for LAMBDA by conjugate gradients and updates VN in place. LAMBDA survives between calls
 * as the next starting guess. The outflow routines turn face fluxes into element sums, which the
 * balance and the sub-step count both use.
 */
#include "transport/face_balance.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "boundary/atmospheric.hpp"
#include "common/ordered_sums.hpp"
#include "common/threads.hpp"

namespace quelm {

void size_flux_balance(const Mesh& m, const Faces& f, FluxBalance& b) {
  const int NT = m.NT, NFACE = f.NFACE;
  b.TRANS.resize(NFACE, 0.0);
  for (RArray1* a : {&b.DIAG, &b.LAMBDA, &b.R, &b.Z, &b.P, &b.Q, &b.B, &b.SINK, &b.DIVW}) a->resize(NT, 0.0);
  b.DIAG.fill(0.0);
  for (int k = 1; k <= NFACE; ++k) {
    const int e1 = f.PLIST(1, k), e2 = f.PLIST(2, k);
    b.TRANS(k) = 0.0;
    if (e2 == 0) continue;
    const double dx = m.XC(e1) - m.XC(e2), dy = m.YC(e1) - m.YC(e2), dz = m.ZC(e1) - m.ZC(e2);
    const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
    // Written as negations so that a NaN fails too. Such a face keeps weight 0: it carries no
    // correction and joins no pieces.
    if (!(d > 0.0) || !(f.AREFACE(k) > 0.0)) continue;
    // An area of 2 over a distance of 0.5 gives a weight of 4, added to the diagonals of both
    // elements.
    b.TRANS(k) = f.AREFACE(k) / d;
    b.DIAG(e1) += b.TRANS(k);
    b.DIAG(e2) += b.TRANS(k);
  }
  // Connected pieces through the faces that carry a correction.
  b.COMP.resize(NT, 0);
  b.COMP.fill(0);
  IArray1 stack(NT, 0);
  b.NCOMP = 0;
  // Flood fill with an explicit stack. An element is labelled before it is pushed, so it enters
  // the stack at most once and NT entries are enough.
  for (int s = 1; s <= NT; ++s) {
    if (b.COMP(s) != 0) continue;
    b.COMP(s) = ++b.NCOMP;
    int top = 0;
    stack(++top) = s;
    while (top > 0) {
      const int e = stack(top--);
      for (int k = 1; k <= 4; ++k) {
        const int nb = f.NEIGH(k, e);
        // Only faces with a positive weight connect, so the pieces match the blocks of the
        // Laplacian, and each block can be given its own zero-sum right-hand side.
        if (nb == 0 || b.COMP(nb) != 0 || !(b.TRANS(f.SIDE_CNC(k, e)) > 0.0)) continue;
        b.COMP(nb) = b.NCOMP;
        stack(++top) = nb;
      }
    }
  }
  b.COMPSUM.resize(b.NCOMP, 0.0);
  b.COMPWGT.resize(b.NCOMP, 0.0);
  // The levels are built from TRANS and DIAG, so this must follow the loops above. The other
  // branch empties them, which makes built() false.
  if (b.PREC == BALANCE_MULTIGRID)
    build_balance_multigrid(NT, f, b.TRANS, b.DIAG, b.mg);
  else
    b.mg = BalanceMultigrid{};
}

void element_outflow(int NT, const Faces& f, const RArray1& VN, RArray1& OUT) {
  // Each element adds its faces in ascending face order, as a loop over the
  // faces adding into both of their elements does: the same sums, element
  // by element on the threads.
  const int* side = f.SIDE_CNC.data();
  const int* plist = f.PLIST.data();
  const double* vn = VN.data();
  double* out = OUT.data();
  parallel_for(NT, [&](int e) {
    double s = 0.0;
    for (int k = 0; k < 4; ++k) {
      const int face = side[4 * e + k] - 1;
      // A flux of 2 on the face between elements 3 (listed first) and 7 adds 2 to element 3 and
      // takes 2 from element 7, so interior faces cancel in the sum over the mesh.
      if (plist[2 * face] == e + 1)
        s += vn[face];
      else
        s -= vn[face];
    }
    out[e] = s;
  });
}

void element_face_outflow(const Faces& f, const RArray1& VN, RArray1& OUT) {
  OUT.fill(0.0);
  for (int k = 1; k <= f.NFACE; ++k) {
    const double q = VN(k);
    // A negative flux leaves the second element; on a boundary face it is inflow from outside and
    // counts for no element.
    if (q > 0.0)
      OUT(f.PLIST(1, k)) += q;
    else if (q < 0.0 && f.PLIST(2, k) != 0)
      OUT(f.PLIST(2, k)) -= q;
  }
}

int outflow_substeps(const Faces& f, const RArray1& VN, const RArray1& SINK, const RArray1& WATER, double DELTAT,
                     double CFLMAX, double& RATE, RArray1& work) {
  element_face_outflow(f, VN, work);
  RATE = 0.0;
  for (int e = 1; e <= WATER.size(); ++e)
    if (WATER(e) > 0.0) RATE = std::max(RATE, (work(e) + std::max(0.0, SINK(e))) / WATER(e));
  if (!(RATE * DELTAT > CFLMAX)) return 1;
  // The truncation plus one puts the count above the ratio: 4.5 gives 5 sub-steps, and an exact 5
  // gives 6.
  return static_cast<int>(DELTAT * RATE / CFLMAX) + 1;
}

void water_sinks(const Mesh& m, const Faces& f, const RArray1& PHI, const RArray1& VOLU, const SinkInput& in,
                 RArray1& VN, FluxBalance& b, RArray1& work) {
  const int NT = m.NT;
  b.SINK.fill(0.0);
  if (in.QTRANIE != nullptr) {
    const RArray1& q = *in.QTRANIE;
    // Here work is indexed by node and needs at least N entries; it collects the pore volume
    // around each node.
    for (int n = 1; n <= m.N; ++n) work(n) = 0.0;
    for (int e = 1; e <= NT; ++e)
      for (int i = 1; i <= 4; ++i) work(m.TETRA(i, e)) += PHI(e) * VOLU(e);
    for (int e = 1; e <= NT; ++e) {
      double s = 0.0;
      for (int i = 1; i <= 4; ++i) {
        const int n = m.TETRA(i, e);
        // An uptake of 6 at a node shared by pore volumes 1 and 2 is split into 2 and 4.
        if (q(n) != 0.0 && work(n) > 0.0) s += q(n) * PHI(e) * VOLU(e) / work(n);
      }
      b.SINK(e) = s;
    }
  }
  if (!in.atmospheric || in.IFATM == nullptr) return;
  const IArray1& ifatm = *in.IFATM;
  const RArray1& pot = *in.ATMPOT;
  const RArray1& act = *in.ATMACT;
  const RArray1& are = *in.ARENOD;
  // evaporates() compares with the literals 0 and 1; this stops the build if the constants move
  // away from them.
  static_assert(ATM_FLUX == 0 && ATM_HEAD == 1);
  auto evaporating = [&](int n) { return evaporates(ifatm(n), pot(n), act(n)) && are(n) > 0.0; };
  for (int k = 1; k <= f.NFACE; ++k) {
    if (f.PLIST(2, k) != 0 || f.SURFACE_FACE(k) == 0 || f.FACES_FACETYPE(k) != 2) continue;
    // The face takes the atmospheric nodes' rates per unit plan area over
    // its plan projection; the evaporating nodes' share leaves as water alone.
    double e = 0.0;
    for (int i = 1; i <= 3; ++i) {
      const int n = f.ISIDE(i, k);
      if (evaporating(n)) e += act(n) / are(n);
    }
    if (e == 0.0) continue;
    // Nodes that do not evaporate count as zero in the mean of three. Two nodes at -0.003 and a
    // plan area of 100 give 0.006 / 3 * 100 = 0.2.
    const double out = -e / 3.0 * f.PLANAREA(k);
    // The same amount moves from the face to the sink, so the element's total loss is unchanged. A
    // second call on the same VN would take it off again, although SINK starts afresh.
    VN(k) -= out;
    b.SINK(f.PLIST(1, k)) += out;
  }
}

namespace {

// Q := L P on the interior faces, element by element: each element sums
// T_f (P_e - P_nb) over its faces in ascending face order; pq is P . Q.
// On one thread the loop over the faces, adding into both of their
// elements, gives the same sums faster.
double laplacian(int NT, const Faces& f, const RArray1& T, const RArray1& P, RArray1& Q) {
  const int* side = f.SIDE_CNC.data();
  const int* neigh = f.NEIGH.data();
  const double* t = T.data();
  const double* p = P.data();
  double* q = Q.data();
  if (thread_count() == 1 || NT < THREAD_MIN_LOOP) {
    const int* plist = f.PLIST.data();
    for (int e = 0; e < NT; ++e) q[e] = 0.0;
    for (int k = 0; k < f.NFACE; ++k) {
      const int e2 = plist[2 * k + 1];
      if (e2 == 0) continue;
      const int e1 = plist[2 * k];
      const double d = t[k] * (p[e1 - 1] - p[e2 - 1]);
      q[e1 - 1] += d;
      q[e2 - 1] -= d;
    }
    // This equals the sum over interior faces of T (p1 - p2)^2, so apart from round-off it is zero
    // only when P is constant across each weighted connection.
    return ordered_sum(NT, [&](int e) { return p[e] * q[e]; });
  }
  std::array<double, 1> pq{};
  ordered_sums<1>(NT, pq, [&](int e, std::array<double, 1>& acc) {
    const double pe = p[e];
    double s = 0.0;
    for (int k = 0; k < 4; ++k) {
      const int nb = neigh[4 * e + k];
      if (nb != 0) s += t[side[4 * e + k] - 1] * (pe - p[nb - 1]);
    }
    q[e] = s;
    acc[0] += pe * s;
  });
  return pq[0];
}

// Z := M^-1 R: the diagonal of the Laplacian, or (BALANCE_MULTIGRID) a
// cycle of its levels.
void precondition(int NT, const Faces& f, FluxBalance& b, const RArray1& R, RArray1& Z) {
  if (b.PREC == BALANCE_MULTIGRID && b.mg.built()) {
    apply_balance_multigrid(NT, f, b.TRANS, b.DIAG, b.mg, R, Z);
    return;
  }
  const double* diag = b.DIAG.data();
  const double* r = R.data();
  double* z = Z.data();
  // An element without weighted faces has a zero row; its entry stays 0 instead of dividing by
  // zero.
  parallel_for(NT, [&](int e) { z[e] = diag[e] > 0.0 ? r[e] / diag[e] : 0.0; });
}

double dot(int NT, const RArray1& a, const RArray1& b) {
  const double* x = a.data();
  const double* y = b.data();
  return ordered_sum(NT, [&](int e) { return x[e] * y[e]; });
}

}  // namespace

void balance_face_fluxes(const Mesh& m, const Faces& f, const RArray1& VOLU, const RArray1& PHI, const RArray1& S0,
                         const RArray1& STARGET, double DELTAT, RArray1& VN, FluxBalance& b) {
  const int NT = m.NT;
  // The right-hand side: the outflow each element lacks.
  element_outflow(NT, f, VN, b.Q);
  for (int c = 1; c <= b.NCOMP; ++c) b.COMPSUM(c) = b.COMPWGT(c) = 0.0;
  for (int e = 1; e <= NT; ++e) {
    const double w = PHI(e) * VOLU(e);
    // If the water is to rise by 1 over a DELTAT of 10, with sink 0.05 and present outflow 0.2, b
    // is -0.1 - 0.05 - 0.2 = -0.35. The outflow becomes -0.15, and 0.15 in less 0.05 sink is the
    // 0.1 per time needed.
    b.B(e) = -w * (STARGET(e) - S0(e)) / DELTAT - b.SINK(e) - b.Q(e);
    b.COMPSUM(b.COMP(e)) += b.B(e);
    b.COMPWGT(b.COMP(e)) += w;
  }
  double* bb = b.B.data();
  const double* diag = b.DIAG.data();
  const int* comp = b.COMP.data();
  const double* phi = PHI.data();
  const double* volu = VOLU.data();
  const double* csum = b.COMPSUM.data();
  const double* cwgt = b.COMPWGT.data();
  std::array<double, 1> bsq{};
  ordered_sums<1>(NT, bsq, [&](int e, std::array<double, 1>& acc) {
    const int c = comp[e] - 1;
    // The Laplacian's rows sum to zero over a piece, so a right-hand side with any other sum has
    // no solution. An excess of 3 over pore volumes 1 and 2 is taken off as 1 and 2.
    if (cwgt[c] > 0.0) bb[e] -= csum[c] * phi[e] * volu[e] / cwgt[c];
    if (!(diag[e] > 0.0)) bb[e] = 0.0;  // an element no interior face reaches
    acc[0] += bb[e] * bb[e];
  });
  const double bnorm = std::sqrt(bsq[0]);
  b.ITER = 0;
  b.RESID = 0.0;
  if (bnorm > 0.0) {
    // Preconditioned conjugate gradients, from the last step's potentials when they start closer than zero does.
    double* lambda = b.LAMBDA.data();
    double* r = b.R.data();
    double* z = b.Z.data();
    double* p = b.P.data();
    double* q = b.Q.data();
    laplacian(NT, f, b.TRANS, b.LAMBDA, b.Q);
    std::array<double, 1> rsq{};
    ordered_sums<1>(NT, rsq, [&](int e, std::array<double, 1>& acc) {
      r[e] = bb[e] - q[e];
      acc[0] += r[e] * r[e];
    });
    double rnorm = std::sqrt(rsq[0]);
    // Old potentials that start no closer than zero, or that give a NaN, are dropped; with zero
    // potentials the residual is B itself.
    if (!(rnorm < bnorm)) {
      b.LAMBDA.fill(0.0);
      b.R = b.B;
      rnorm = bnorm;
    }
    precondition(NT, f, b, b.R, b.Z);
    parallel_for(NT, [&](int e) { p[e] = z[e]; });
    double rz = dot(NT, b.R, b.Z);
    while (rnorm > b.TOL * bnorm && b.ITER < b.MAXIT && rz > 0.0) {
      const double pq = laplacian(NT, f, b.TRANS, b.P, b.Q);
      // Without positive curvature along P the step length is undefined, so the potentials reached
      // so far are kept.
      if (!(pq > 0.0)) break;
      const double alpha = rz / pq;
      double rz1 = 0.0;
      if (b.PREC == BALANCE_MULTIGRID && b.mg.built()) {
        std::array<double, 1> rr{};
        ordered_sums<1>(NT, rr, [&](int e, std::array<double, 1>& acc) {
          lambda[e] += alpha * p[e];
          r[e] -= alpha * q[e];
          acc[0] += r[e] * r[e];
        });
        rnorm = std::sqrt(rr[0]);
        precondition(NT, f, b, b.R, b.Z);
        rz1 = dot(NT, b.R, b.Z);
      } else {
        // the diagonal in the same pass (the values of the passes above)
        const double* diag = b.DIAG.data();
        std::array<double, 2> sums{};
        ordered_sums<2>(NT, sums, [&](int e, std::array<double, 2>& acc) {
          lambda[e] += alpha * p[e];
          r[e] -= alpha * q[e];
          acc[0] += r[e] * r[e];
          z[e] = diag[e] > 0.0 ? r[e] / diag[e] : 0.0;
          acc[1] += r[e] * z[e];
        });
        rnorm = std::sqrt(sums[0]);
        rz1 = sums[1];
      }
      ++b.ITER;
      // Needs the old rz, so rz is overwritten only afterwards.
      const double beta = rz1 / rz;
      rz = rz1;
      parallel_for(NT, [&](int e) { p[e] = z[e] + beta * p[e]; });
    }
    // rnorm comes from the updated residual, not from a fresh B - L LAMBDA.
    b.RESID = rnorm / bnorm;
    const int* plist = f.PLIST.data();
    const double* tr = b.TRANS.data();
    double* vn = VN.data();
    parallel_for(f.NFACE, [&](int k) {
      const int e2 = plist[2 * k + 1];
      // One value per face serves both elements, so a solve stopped early still moves water
      // without creating any. Weight 4 with potentials 0.3 and 0.1 adds 0.8.
      if (e2 != 0) vn[k] += tr[k] * (lambda[plist[2 * k] - 1] - lambda[e2 - 1]);
    });
  }
  // Q was the solver's work vector and VN may have changed, so the outflow is summed again before
  // DIVW is formed.
  element_outflow(NT, f, VN, b.Q);
  const double* sink = b.SINK.data();
  const double* out = b.Q.data();
  double* divw = b.DIVW.data();
  parallel_for(NT, [&](int e) { divw[e] = volu[e] > 0.0 ? (out[e] + sink[e]) / volu[e] : 0.0; });
}

}  // namespace quelm
