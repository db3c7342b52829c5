/*
 * Builds a numbered table of the distinct faces of a tetrahedral mesh, then classifies the
 * boundary faces and computes the water flux through every face. connection_new runs first because
 * it sizes and numbers the tables the rest index; face_geometry then adds the areas that turn
 * nodal fluxes into fluxes per unit area. On each new flow solution upd_facetype sets types and
 * prescribed fluxes, which velocityinital turns into face vectors and fluxtra into volumetric
 * fluxes. The shared state is the Faces struct, whose node, element, face and local indices all
 * start at 1, with element 0 meaning no neighbour.
 */
#include "transport/faces.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "common/threads.hpp"

namespace quelm {

namespace {

// One side of a face as seen from element e1. The key holds ascending node numbers, and e2 stays 0
// until a second element with the same key is merged in.
struct FaceRecord {
  std::array<int, 3> key;
  int e1, e2;
};

inline void cross(const double a[3], const double b[3], double r[3]) {
  r[0] = a[1] * b[2] - a[2] * b[1];
  r[1] = a[2] * b[0] - a[0] * b[2];
  r[2] = a[0] * b[1] - a[1] * b[0];
}

// (P2-P1)x(P3-P1) of face f.
void face_cross(const Faces& f, int face, const RArray1& X, const RArray1& Y, const RArray1& Z, double n[3]) {
  // The length of n is twice the face area. Its direction follows from the ascending node order in
  // ISIDE, so it may point into or out of either element and callers must orient it.
  const int a = f.ISIDE(1, face), b = f.ISIDE(2, face), c = f.ISIDE(3, face);
  const double u[3] = {X(b) - X(a), Y(b) - Y(a), Z(b) - Z(a)};
  const double v[3] = {X(c) - X(a), Y(c) - Y(a), Z(c) - Z(a)};
  cross(u, v, n);
}

}  // namespace

// Faces are numbered in ascending order of their node triples, so the numbering does not depend on
// the order in which an element lists its nodes.
void connection_new(int N, int NT, const IArray2& TETRA, const RArray1& X, const RArray1& Y, const RArray1& Z,
                    Faces& f) {
  // Four records per element, sorted by their node triples: equal keys are
  // the two sides of one interior face.
  std::vector<FaceRecord> rec;
  // Four records per element is the exact total before merging; the cast comes first so that the
  // product is not formed in int.
  rec.reserve(4 * static_cast<std::size_t>(NT));
  for (int e = 1; e <= NT; ++e) {
    std::array<int, 4> v = {TETRA(1, e), TETRA(2, e), TETRA(3, e), TETRA(4, e)};
    // Sorting makes both elements of a face produce the same key. Nodes 7, 2, 9, 4 become 2, 4, 7,
    // 9 and give the faces (2,4,7), (2,4,9), (2,7,9) and (4,7,9), each already ascending.
    std::sort(v.begin(), v.end());
    rec.push_back({{v[0], v[1], v[2]}, e, 0});
    rec.push_back({{v[0], v[1], v[3]}, e, 0});
    rec.push_back({{v[0], v[2], v[3]}, e, 0});
    rec.push_back({{v[1], v[2], v[3]}, e, 0});
  }
  // Equal keys must end up adjacent, because the merge below compares a record only with the last
  // face kept. The tie on e1 puts the smaller element first.
  std::sort(rec.begin(), rec.end(), [](const FaceRecord& a, const FaceRecord& b) {
    return a.key < b.key || (a.key == b.key && a.e1 < b.e1);
  });
  std::size_t nf = 0;
  for (std::size_t i = 0; i < rec.size(); ++i) {
    // Compacts in place: nf never exceeds i, so no unread record is overwritten. The test on e2
    // lets a face take at most two elements.
    if (nf > 0 && rec[nf - 1].key == rec[i].key && rec[nf - 1].e2 == 0) {
      const int a = rec[nf - 1].e1, b = rec[i].e1;
      rec[nf - 1].e1 = std::min(a, b);
      rec[nf - 1].e2 = std::max(a, b);
    } else {
      rec[nf++] = rec[i];
    }
  }
  const int NFACE = static_cast<int>(nf);
  f.NFACE = NFACE;
  f.ISIDE.resize(3, NFACE);
  f.PLIST.resize(2, NFACE);
  f.SIDE_CNC.resize(4, NT);
  f.NEIGH.resize(4, NT);
  f.AREFACE.resize(NFACE);
  f.FACECENTROID.resize(3, NFACE);
  f.FACES_REFERENCEVECTOR.resize(3, NFACE);
  // Counts the local faces already filled in each element. Faces are visited in ascending k, which
  // is what leaves every SIDE_CNC column ascending, with NEIGH in the same slots.
  IArray1 slot(NT, 0);
  for (int k = 1; k <= NFACE; ++k) {
    const FaceRecord& r = rec[static_cast<std::size_t>(k - 1)];
    for (int i = 1; i <= 3; ++i) f.ISIDE(i, k) = r.key[static_cast<std::size_t>(i - 1)];
    f.PLIST(1, k) = r.e1;
    f.PLIST(2, k) = r.e2;
    const int e1 = r.e1, e2 = r.e2;
    int s = ++slot(e1);
    f.SIDE_CNC(s, e1) = k;
    f.NEIGH(s, e1) = e2;
    if (e2 != 0) {
      s = ++slot(e2);
      f.SIDE_CNC(s, e2) = k;
      f.NEIGH(s, e2) = e1;
    }
  }
  for (int k = 1; k <= NFACE; ++k) {
    double n[3];
    face_cross(f, k, X, Y, Z, n);
    const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    f.AREFACE(k) = 0.5 * len;
    for (int i = 1; i <= 3; ++i) {
      double s = 0.0;
      const RArray1& c = i == 1 ? X : (i == 2 ? Y : Z);
      for (int j = 1; j <= 3; ++j) s += c(f.ISIDE(j, k));
      f.FACECENTROID(i, k) = s / 3.0;
      // The threshold is absolute: a face with an area of 5e-8 or less gets a zero vector instead
      // of a division by a vanishing length.
      f.FACES_REFERENCEVECTOR(i, k) = len > 1.0e-7 ? n[i - 1] / len : 0.0;
    }
  }

  // Node-element and node-face lists, sized by the largest count.
  f.NODE_ELEMENTCOUNT.resize(N, 0);
  for (int e = 1; e <= NT; ++e)
    for (int i = 1; i <= 4; ++i) ++f.NODE_ELEMENTCOUNT(TETRA(i, e));
  f.MAXNE = 0;
  for (int n = 1; n <= N; ++n) f.MAXNE = std::max(f.MAXNE, f.NODE_ELEMENTCOUNT(n));
  // At least one row is kept even when no node has an element.
  f.NODE_ELEMENTIDS.resize(std::max(f.MAXNE, 1), N);
  // The counts are cleared and rebuilt as insertion positions while the lists are filled, ending
  // at the same values as in the counting pass.
  f.NODE_ELEMENTCOUNT.fill(0);
  for (int e = 1; e <= NT; ++e)
    for (int i = 1; i <= 4; ++i) {
      const int n = TETRA(i, e);
      f.NODE_ELEMENTIDS(++f.NODE_ELEMENTCOUNT(n), n) = e;
    }
  f.NODE_FACECOUNT.resize(N, 0);
  for (int k = 1; k <= NFACE; ++k)
    for (int i = 1; i <= 3; ++i) ++f.NODE_FACECOUNT(f.ISIDE(i, k));
  f.MAXNF = 0;
  for (int n = 1; n <= N; ++n) f.MAXNF = std::max(f.MAXNF, f.NODE_FACECOUNT(n));
  f.NODE_FACEIDS.resize(std::max(f.MAXNF, 1), N);
  f.NODE_FACECOUNT.fill(0);
  for (int k = 1; k <= NFACE; ++k)
    for (int i = 1; i <= 3; ++i) {
      const int n = f.ISIDE(i, k);
      f.NODE_FACEIDS(++f.NODE_FACECOUNT(n), n) = k;
    }

  f.FACES_FACETYPE.resize(NFACE, -1);
  f.FACES_NEUMANNFLUX.resize(NFACE, 0.0);
  f.FACES_FACEFLUX.resize(3, NFACE, 0.0);
  f.FACES_ELEMENTCOUNT.resize(NFACE, 0);
  for (int k = 1; k <= NFACE; ++k) {
    // Starting state before upd_facetype runs: every boundary face has a prescribed flux of zero.
    f.FACES_FACETYPE(k) = f.PLIST(2, k) != 0 ? -1 : 2;
    f.FACES_ELEMENTCOUNT(k) = f.PLIST(2, k) != 0 ? 2 : 1;
  }
}

double heron(double x1, double y1, double z1, double x2, double y2, double z2, double x3, double y3, double z3) {
  const double s1 = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1) + (z2 - z1) * (z2 - z1));
  const double s2 = std::sqrt((x3 - x2) * (x3 - x2) + (y3 - y2) * (y3 - y2) + (z3 - z2) * (z3 - z2));
  const double s3 = std::sqrt((x1 - x3) * (x1 - x3) + (y1 - y3) * (y1 - y3) + (z1 - z3) * (z1 - z3));
  const double p = 0.5 * (s1 + s2 + s3);
  const double a = p * (p - s1) * (p - s2) * (p - s3);
  // Rounding can make the product slightly negative for a nearly flat triangle, and the root would
  // then be NaN. For sides 3, 4, 5, p is 6 and the product 6*3*2*1 = 36 gives the area 6.
  return a > 0.0 ? std::sqrt(a) : 0.0;
}

void weightneighnode(int N, int NT, const RArray1& X, const RArray1& Y, const RArray1& Z, const RArray1& XC,
                     const RArray1& YC, const RArray1& ZC, const IArray2& TETRA, Faces& f) {
  // Needs MAXNE from connection_new. The loop below visits elements and nodes in the same order as
  // the one that filled NODE_ELEMENTIDS, so row j of both arrays refers to the same element.
  f.DISNOD.resize(std::max(f.MAXNE, 1), N, 0.0);
  f.WEIGHTNOD.resize(N, 0.0);
  IArray1 counter(N, 1);
  for (int e = 1; e <= NT; ++e)
    for (int i = 1; i <= 4; ++i) {
      const int n = TETRA(i, e);
      const double dx = X(n) - XC(e), dy = Y(n) - YC(e), dz = Z(n) - ZC(e);
      const double w = 1.0 / std::sqrt(dx * dx + dy * dy + dz * dz);
      f.DISNOD(counter(n)++, n) = w;
      f.WEIGHTNOD(n) += w;
    }
}

void face_geometry(const Mesh& m, int NNOD, Faces& f) {
  const int NT = m.NT, N = m.N, NFACE = f.NFACE;
  f.SURFAR.resize(NT, 0.0);
  for (int e = 1; e <= NT; ++e)
    for (int k = 1; k <= 4; ++k) {
      const int face = f.SIDE_CNC(k, e);
      const int a = f.ISIDE(1, face), b = f.ISIDE(2, face), c = f.ISIDE(3, face);
      f.SURFAR(e) += heron(m.X(a), m.Y(a), m.Z(a), m.X(b), m.Y(b), m.Z(b), m.X(c), m.Y(c), m.Z(c));
    }
  weightneighnode(N, NT, m.X, m.Y, m.Z, m.XC, m.YC, m.ZC, m.TETRA, f);
  f.BNDAREA.resize(N, 0.0);
  // Only sized here; upd_facetype fills it, since it depends on which faces are held.
  f.BNDAREA0.resize(N, 0.0);
  f.SURFACE_FACE.resize(NFACE, 0);
  f.PLANAREA.resize(NFACE, 0.0);
  for (int k = 1; k <= NFACE; ++k) {
    const int a = f.ISIDE(1, k), b = f.ISIDE(2, k), c = f.ISIDE(3, k);
    if (f.PLIST(2, k) == 0)
      for (int i = 1; i <= 3; ++i) f.BNDAREA(f.ISIDE(i, k)) += f.AREFACE(k) / 3.0;
    // Relies on the surface nodes being numbered 1..NNOD, ahead of all others.
    f.SURFACE_FACE(k) = (a <= NNOD && b <= NNOD && c <= NNOD) ? 1 : 0;
    // Half the cross product of the x and y edge components, so a vertical face has plan area 0.
    f.PLANAREA(k) = 0.5 * std::fabs((m.X(b) - m.X(a)) * (m.Y(c) - m.Y(a)) - (m.X(c) - m.X(a)) * (m.Y(b) - m.Y(a)));
  }
}

void evalelementfacenormal(int E, int K, double NORMAL[3], const Faces& f, const RArray1& XC, const RArray1& YC,
                           const RArray1& ZC) {
  const int face = f.SIDE_CNC(K, E);
  // The direction from the element centroid to the face centroid serves as the outward guide for
  // orienting the stored reference vector.
  double g[3] = {f.FACECENTROID(1, face) - XC(E), f.FACECENTROID(2, face) - YC(E), f.FACECENTROID(3, face) - ZC(E)};
  const double len = std::sqrt(g[0] * g[0] + g[1] * g[1] + g[2] * g[2]);
  double dotp = 0.0;
  for (int i = 0; i < 3; ++i) {
    g[i] = len > 1.0e-7 ? g[i] / len : 0.0;
    NORMAL[i] = f.FACES_REFERENCEVECTOR(i + 1, face);
    dotp += NORMAL[i] * g[i];
  }
  // Both vectors have unit length, so dotp is the cosine between them; below about 1e-6 the
  // reference vector counts as inward and is reversed. A degenerate face stays a zero vector.
  if (dotp < 9.999999974752427e-7)
    for (int i = 0; i < 3; ++i) NORMAL[i] = -NORMAL[i];
}

void upd_facetype(const FaceTypeInput& in, Faces& f) {
  // These two pointers must be set. IFSF, when given, needs PUNTDIRSF_NODE with it, and active
  // atmospheric conditions with IFATM need ATMACT and ARENOD.
  const IArray1& dirnode = *in.PUNTDIRFLOW_NODE;
  const RArray1& q = *in.BKCFLOW_NODE;
  const int NNOD = in.NNOD;
  // Types: a boundary face all of whose nodes are held at a prescribed head
  // (or lie on a seepage face with one of them at zero head) carries the
  // held nodes' fluxes; every other boundary face a prescribed normal flux.
  for (int k = 1; k <= f.NFACE; ++k) {
    f.FACES_NEUMANNFLUX(k) = 0.0;
    if (f.PLIST(2, k) != 0) {
      f.FACES_FACETYPE(k) = -1;
      continue;
    }
    const int a = f.ISIDE(1, k), b = f.ISIDE(2, k), c = f.ISIDE(3, k);
    bool held = dirnode(a) != 0 && dirnode(b) != 0 && dirnode(c) != 0;
    if (!held && in.IFSF != nullptr) {
      const IArray1& sf = *in.IFSF;
      const IArray1& at0 = *in.PUNTDIRSF_NODE;
      held = sf(a) != 0 && sf(b) != 0 && sf(c) != 0 && (at0(a) != 0 || at0(b) != 0 || at0(c) != 0);
    }
    f.FACES_FACETYPE(k) = held ? 0 : 2;
  }
  // A held node's flux goes through its held faces, spread by area.
  f.BNDAREA0.fill(0.0);
  for (int k = 1; k <= f.NFACE; ++k)
    if (f.FACES_FACETYPE(k) == 0)
      for (int i = 1; i <= 3; ++i) f.BNDAREA0(f.ISIDE(i, k)) += f.AREFACE(k) / 3.0;
  // The nodal flux a prescribed-flux face sees: none from a node whose flux
  // its held faces carry, none from an atmospheric surface node (the rain or
  // evaporation of the soil surface, which only the surface faces carry).
  auto lateral_flux = [&](int n) {
    if (f.BNDAREA0(n) > 0.0) return 0.0;
    // The range test must come first, as IFATM has entries only for 1..NNOD.
    if (n <= NNOD && in.IFATM != nullptr && (*in.IFATM)(n) != -1) return 0.0;
    // Dividing by the node's boundary area makes the shares add up to q. With q = 4 and two faces
    // of area 3 at the node, BNDAREA is 2 and the density 2, so each face takes 2*3/3 = 2,
    // together 4.
    return f.BNDAREA(n) > 0.0 ? q(n) / f.BNDAREA(n) : 0.0;
  };
  const bool atm = in.atmospheric && in.IFATM != nullptr;
  for (int k = 1; k <= f.NFACE; ++k) {
    if (f.FACES_FACETYPE(k) != 2) continue;
    const int a = f.ISIDE(1, k), b = f.ISIDE(2, k), c = f.ISIDE(3, k);
    if (atm && f.SURFACE_FACE(k) != 0) {
      const RArray1& act = *in.ATMACT;
      const RArray1& are = *in.ARENOD;
      // Only the atmospheric nodes' fluxes: rain per unit plan area, on the
      // face's plan projection (the flux times AREFACE is e times the plan area).
      double e = 0.0;
      for (int n : {a, b, c})
        if ((*in.IFATM)(n) != -1) e += act(n) / are(n);
      e /= 3.0;
      // The minus sign turns inflow into an outward flux. For nodes (0,0,0), (1,0,1), (0,1,0) the
      // plan area is 0.5 and AREFACE about 0.707; e = 1 gives about -0.707, and times AREFACE that
      // is -0.5, the rain on the plan area.
      f.FACES_NEUMANNFLUX(k) = f.AREFACE(k) > 0.0 ? -e * f.PLANAREA(k) / f.AREFACE(k) : 0.0;
      // Non-atmospheric surface nodes (prescribed flux) add their share as on any face.
      for (int n : {a, b, c})
        if ((*in.IFATM)(n) == -1) f.FACES_NEUMANNFLUX(k) -= lateral_flux(n) / 3.0;
    } else {
      f.FACES_NEUMANNFLUX(k) = -(lateral_flux(a) + lateral_flux(b) + lateral_flux(c)) / 3.0;
    }
  }
}

void velocityinital(int NT, const RArray1& UU, const RArray1& VV, const RArray1& WW, const RArray1& XC,
                    const RArray1& YC, const RArray1& ZC, Faces& f) {
  // Cleared because both elements of an interior face add to the same entry.
  f.FACES_FACEFLUX.fill(0.0);
  for (int e = 1; e <= NT; ++e)
    for (int k = 1; k <= 4; ++k) {
      const int face = f.SIDE_CNC(k, e);
      const bool boundary = f.PLIST(2, face) == 0;
      const int type = f.FACES_FACETYPE(face);
      if (boundary && type == 2) {
        double n[3];
        evalelementfacenormal(e, k, n, f, XC, YC, ZC);
        // A boundary face is reached from its single element, so this adds once. The vector lies
        // along the outward unit normal, so its dot product with that normal returns the
        // prescribed flux.
        for (int i = 0; i < 3; ++i) f.FACES_FACEFLUX(i + 1, face) += f.FACES_NEUMANNFLUX(face) * n[i];
      } else if (boundary && type != 0) {
        // nothing
      } else {
        f.FACES_FACEFLUX(1, face) += UU(e);
        f.FACES_FACEFLUX(2, face) += VV(e);
        f.FACES_FACEFLUX(3, face) += WW(e);
      }
    }
  for (int face = 1; face <= f.NFACE; ++face) {
    f.FACES_ELEMENTCOUNT(face) = f.PLIST(2, face) != 0 ? 2 : 1;
    // Interior faces received two element vectors and become their mean; boundary faces are
    // divided by 1.
    for (int i = 1; i <= 3; ++i) f.FACES_FACEFLUX(i, face) /= f.FACES_ELEMENTCOUNT(face);
  }
}

void fluxtra(int IVELREC, const Faces& f, const RArray1& X, const RArray1& Y, const RArray1& Z, const RArray1& XC,
             const RArray1& YC, const RArray1& ZC, const RArray1& UUINT, const RArray1& VVINT,
             const RArray1& WWINT, const RArray2& FACEFLUX, const RArray1& BKCFLOWINT_NODE, RArray1& VN) {
  const int NFACE = f.NFACE;
  // Every face writes only its own flux: the faces run on the threads.
  if (IVELREC == 1) {
    parallel_for(NFACE, [&](int face0) {
      const int face = face0 + 1;
      const int e = f.PLIST(1, face);
      // Finds the local number of the face in its first element, as evalelementfacenormal expects.
      // The search may stop at 4 untested, since connection_new entered the face in one of the
      // four slots.
      int k = 1;
      while (k < 4 && f.SIDE_CNC(k, e) != face) ++k;
      double n[3];
      evalelementfacenormal(e, k, n, f, XC, YC, ZC);
      VN(face) = (n[0] * FACEFLUX(1, face) + n[1] * FACEFLUX(2, face) + n[2] * FACEFLUX(3, face)) * f.AREFACE(face);
    });
    return;
  }
  parallel_for(NFACE, [&](int face0) {
    const int face = face0 + 1;
    const int e = f.PLIST(1, face), e2 = f.PLIST(2, face);
    double n[3];
    face_cross(f, face, X, Y, Z, n);
    const int p3 = f.ISIDE(3, face);
    // Any node of the face would do, because n is perpendicular to its edges. A negative d means n
    // points into element e, so it is reversed to make VN positive out of PLIST(1, face).
    const double d = (X(p3) - XC(e)) * n[0] + (Y(p3) - YC(e)) * n[1] + (Z(p3) - ZC(e)) * n[2];
    if (d < 0.0)
      for (double& c : n) c = -c;
    double v[3] = {UUINT(e), VVINT(e), WWINT(e)};
    if (e2 != 0) {
      v[0] = 0.5 * (v[0] + UUINT(e2));
      v[1] = 0.5 * (v[1] + VVINT(e2));
      v[2] = 0.5 * (v[2] + WWINT(e2));
    }
    // n carries twice the area, so the factor 0.5 leaves area times normal flux: for area 3 and a
    // normal component of 0.2, 0.5*6*0.2 = 0.6.
    VN(face) = 0.5 * (n[0] * v[0] + n[1] * v[1] + n[2] * v[2]);
    // Interior faces are finished. On the boundary, types 2 and 0 replace the value taken from the
    // element.
    if (e2 != 0) return;
    const int type = f.FACES_FACETYPE(face);
    if (type == 2) {
      VN(face) = f.FACES_NEUMANNFLUX(face) * f.AREFACE(face);
    } else if (type == 0) {
      double s = 0.0;
      for (int i = 1; i <= 3; ++i) {
        const int node = f.ISIDE(i, face);
        if (f.BNDAREA0(node) > 0.0) s += BKCFLOWINT_NODE(node) / f.BNDAREA0(node);
      }
      // Nodal fluxes are positive inward and VN is positive outward, hence the minus sign. A third
      // of the face area per node matches how BNDAREA0 was accumulated, so a node's held faces
      // together carry its whole flux.
      VN(face) = -s * f.AREFACE(face) / 3.0;
    }
  });
}

}  // namespace quelm
