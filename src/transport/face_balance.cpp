#include "transport/face_balance.hpp"

#include <algorithm>
#include <cmath>

#include "boundary/atmospheric.hpp"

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
    if (!(d > 0.0) || !(f.AREFACE(k) > 0.0)) continue;
    b.TRANS(k) = f.AREFACE(k) / d;
    b.DIAG(e1) += b.TRANS(k);
    b.DIAG(e2) += b.TRANS(k);
  }
  // Connected pieces through the faces that carry a correction.
  b.COMP.resize(NT, 0);
  b.COMP.fill(0);
  IArray1 stack(NT, 0);
  b.NCOMP = 0;
  for (int s = 1; s <= NT; ++s) {
    if (b.COMP(s) != 0) continue;
    b.COMP(s) = ++b.NCOMP;
    int top = 0;
    stack(++top) = s;
    while (top > 0) {
      const int e = stack(top--);
      for (int k = 1; k <= 4; ++k) {
        const int nb = f.NEIGH(k, e);
        if (nb == 0 || b.COMP(nb) != 0 || !(b.TRANS(f.SIDE_CNC(k, e)) > 0.0)) continue;
        b.COMP(nb) = b.NCOMP;
        stack(++top) = nb;
      }
    }
  }
  b.COMPSUM.resize(b.NCOMP, 0.0);
  b.COMPWGT.resize(b.NCOMP, 0.0);
}

void element_outflow(int NT, const Faces& f, const RArray1& VN, RArray1& OUT) {
  for (int e = 1; e <= NT; ++e) OUT(e) = 0.0;
  for (int k = 1; k <= f.NFACE; ++k) {
    OUT(f.PLIST(1, k)) += VN(k);
    if (f.PLIST(2, k) != 0) OUT(f.PLIST(2, k)) -= VN(k);
  }
}

void element_face_outflow(const Faces& f, const RArray1& VN, RArray1& OUT) {
  OUT.fill(0.0);
  for (int k = 1; k <= f.NFACE; ++k) {
    const double q = VN(k);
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
  return static_cast<int>(DELTAT * RATE / CFLMAX) + 1;
}

void water_sinks(const Mesh& m, const Faces& f, const RArray1& PHI, const RArray1& VOLU, const SinkInput& in,
                 RArray1& VN, FluxBalance& b, RArray1& work) {
  const int NT = m.NT;
  b.SINK.fill(0.0);
  if (in.QTRANIE != nullptr) {
    const RArray1& q = *in.QTRANIE;
    for (int n = 1; n <= m.N; ++n) work(n) = 0.0;
    for (int e = 1; e <= NT; ++e)
      for (int i = 1; i <= 4; ++i) work(m.TETRA(i, e)) += PHI(e) * VOLU(e);
    for (int e = 1; e <= NT; ++e) {
      double s = 0.0;
      for (int i = 1; i <= 4; ++i) {
        const int n = m.TETRA(i, e);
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
    const double out = -e / 3.0 * f.PLANAREA(k);
    VN(k) -= out;
    b.SINK(f.PLIST(1, k)) += out;
  }
}

namespace {

// Q := L P on the interior faces.
void laplacian(int NT, const Faces& f, const RArray1& T, const RArray1& P, RArray1& Q) {
  for (int e = 1; e <= NT; ++e) Q(e) = 0.0;
  for (int k = 1; k <= f.NFACE; ++k) {
    const int e2 = f.PLIST(2, k);
    if (e2 == 0) continue;
    const int e1 = f.PLIST(1, k);
    const double d = T(k) * (P(e1) - P(e2));
    Q(e1) += d;
    Q(e2) -= d;
  }
}

double dot(int NT, const RArray1& a, const RArray1& b) {
  double s = 0.0;
  for (int e = 1; e <= NT; ++e) s += a(e) * b(e);
  return s;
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
    b.B(e) = -w * (STARGET(e) - S0(e)) / DELTAT - b.SINK(e) - b.Q(e);
    b.COMPSUM(b.COMP(e)) += b.B(e);
    b.COMPWGT(b.COMP(e)) += w;
  }
  for (int e = 1; e <= NT; ++e) {
    const int c = b.COMP(e);
    if (b.COMPWGT(c) > 0.0) b.B(e) -= b.COMPSUM(c) * PHI(e) * VOLU(e) / b.COMPWGT(c);
    if (!(b.DIAG(e) > 0.0)) b.B(e) = 0.0;  // an element no interior face reaches
  }
  const double bnorm = std::sqrt(dot(NT, b.B, b.B));
  b.ITER = 0;
  b.RESID = 0.0;
  if (bnorm > 0.0) {
    // Conjugate gradients with the diagonal as preconditioner, from the last
    // step's potentials when they start closer than zero does.
    laplacian(NT, f, b.TRANS, b.LAMBDA, b.Q);
    for (int e = 1; e <= NT; ++e) b.R(e) = b.B(e) - b.Q(e);
    double rnorm = std::sqrt(dot(NT, b.R, b.R));
    if (!(rnorm < bnorm)) {
      b.LAMBDA.fill(0.0);
      b.R = b.B;
      rnorm = bnorm;
    }
    double rz = 0.0;
    for (int e = 1; e <= NT; ++e) {
      b.Z(e) = b.DIAG(e) > 0.0 ? b.R(e) / b.DIAG(e) : 0.0;
      b.P(e) = b.Z(e);
      rz += b.R(e) * b.Z(e);
    }
    while (rnorm > b.TOL * bnorm && b.ITER < b.MAXIT && rz > 0.0) {
      laplacian(NT, f, b.TRANS, b.P, b.Q);
      const double pq = dot(NT, b.P, b.Q);
      if (!(pq > 0.0)) break;
      const double alpha = rz / pq;
      double rr = 0.0, rz1 = 0.0;
      for (int e = 1; e <= NT; ++e) {
        b.LAMBDA(e) += alpha * b.P(e);
        b.R(e) -= alpha * b.Q(e);
        rr += b.R(e) * b.R(e);
        b.Z(e) = b.DIAG(e) > 0.0 ? b.R(e) / b.DIAG(e) : 0.0;
        rz1 += b.R(e) * b.Z(e);
      }
      ++b.ITER;
      rnorm = std::sqrt(rr);
      const double beta = rz1 / rz;
      rz = rz1;
      for (int e = 1; e <= NT; ++e) b.P(e) = b.Z(e) + beta * b.P(e);
    }
    b.RESID = rnorm / bnorm;
    for (int k = 1; k <= f.NFACE; ++k) {
      const int e2 = f.PLIST(2, k);
      if (e2 != 0) VN(k) += b.TRANS(k) * (b.LAMBDA(f.PLIST(1, k)) - b.LAMBDA(e2));
    }
  }
  element_outflow(NT, f, VN, b.Q);
  for (int e = 1; e <= NT; ++e) b.DIVW(e) = VOLU(e) > 0.0 ? (b.Q(e) + b.SINK(e)) / VOLU(e) : 0.0;
}

}  // namespace quelm
