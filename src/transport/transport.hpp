// Subsurface solute transport: the parameters of the transport parameter
// file, the element and nodal concentrations, the prescribed inflow faces
// and concentrations, the advection sub-steps (finite volumes on the
// element faces), the dispersion step (linear finite elements on the
// symmetric pattern of the Picard system), sorption and decay, and the
// solute balance.
//
// Concentrations are mass per volume of water.  An element holds the
// dissolved mass c*phi*S*V and, with a distribution coefficient KD, the
// sorbed mass c*KD*(1-phi)*RHOS*V.  Every routine uses the element's own
// porosity, that of its material (layer, zone).
#pragma once

#include <string_view>

#include "boundary/prescribed.hpp"
#include "common/farray.hpp"
#include "common/iounit.hpp"
#include "mesh/mesh.hpp"
#include "solvers/cgsolv.hpp"
#include "transport/face_balance.hpp"
#include "transport/faces.hpp"

namespace quelm {

inline constexpr std::string_view LABEL_TRANSPORT_DIRICHLET = "   TRANSPORT DIRICHLET";

// The transport parameter file.
struct TransportParams {
  double TETAT = 1.0;
  int LUMPT = 0;
  int NDISP_FILE = 0;  // the third value of record 1 (the driver's NDISP replaces it)
  CgOptions cg;
  int IADV = 0, IREC = 1, ISTENC = 0;
  double CFLMAX = 1.0;
  int NADV = 2, NADVFL = 0;
  double MIXING = 0.0;  // the surface mixing parameter
  RArray2 ALPHAL, ALPHAT, KD, DECAY;  // (NSTR, NZONE)
  double DIFFUS = 0.0, RHOS = 0.0;
  int NTLAY = 0;
  bool reaction = false;  // KD or DECAY non-zero somewhere
};

// Reads the transport parameter file (channel 85) for NSTR layers and NZONE
// zones, and echoes the dispersion data on the run listing.  Refused as
// input errors: NADV < 1 with NADVFL = 1, NADVFL other than 0 or 1, IADV
// outside {0, 1, 2, 3, 4, 10}, IREC outside 1..4 with IADV /= 0, an IPREC
// that selects no preconditioner.
void datin_tra(Channels& io, int NSTR, int NZONE, int NTRI, TransportParams& tp);

// Per-step prescribed inflow faces.
struct FaceList {
  int NFACEDIR = 0;
  IArray1 CONTPFA_TRA;  // face numbers
  RArray1 PRESCFA_TRA;  // inflow concentrations
};

// The balance accumulators.
struct SoluteBalance {
  double MASSOUTADV_STEP = 0.0, MASSINADV_STEP = 0.0;  // outflow >= 0, inflow <= 0
  double MASSOUTADV_RUN = 0.0, MASSINADV_RUN = 0.0;
  double MIN_STEP = 0.0, MOUT_STEP = 0.0;  // nodal terms: inflow >= 0, outflow <= 0
  double MINTOT = 0.0, MASSOUTTOT = 0.0;
  double SEEPOUT = 0.0;
  double MASSSURF = 0.0;
  double MASST = 0.0, DSMASS = 0.0;
  double MASS_STAGE0 = 0.0;  // dissolved + sorbed at the start of the stage
  double MASS_DIR = 0.0;     // added by the prescribed-concentration rows of the dispersion solve
  double MASS_DECAY = 0.0;   // decayed in the step
  double MERRAS = 0.0, CMERRAS = 0.0;
  double MASSINI = 0.0;
};

struct TransportState {
  TransportParams tp;
  Faces fc;
  RArray1 PHIEL;  // per element: porosity of its material
  // element concentrations and saturations
  RArray1 CNEW, COLD, COLDOLD, CDIFF, CSTAR;
  // SWOLD, SWNEW: the transport's saturations, which follow its face
  // fluxes (carried from step to step); SWFLOW: the flow's, the target.
  RArray1 SWNEW, SWOLD, SWPINT_EL, SWINT_EL, SWFLOW;
  FluxBalance fb;
  RArray1 FLUX, FLUX2;
  RArray1 UUINT, VVINT, WWINT, UUOLD, VVOLD, WWOLD;
  // nodal concentrations
  RArray1 CNNEW, CNOLD;
  RArray1 WNODE;  // per node: sum of phi*S*V/4 of the elements at the node
  // faces of the sub-steps
  RArray1 VN, PRECL, PRECR;
  RArray2 FACEFLUX;
  IArray1 PUNTDIR;        // per face: position in the current list, 0 none
  FaceList bc_faces;      // faces all of whose nodes are prescribed (dirorneu_face)
  FaceList faces;         // the list of the sub-step
  // prescribed concentrations of the step
  int NDIRC = 0;
  IArray1 DIRNODC;
  RArray1 DIRVALC;
  IArray1 PUNTDIRC_NODE;
  RArray1 VALDIRC_NODE;
  BlockStore store;
  // rain concentrations
  int HSPATC = 0, IATMINC = 0;
  RArray2 ATMCINP;  // (NNOD, 3)
  double ATMCTIM[3] = {0.0, 0.0, 0.0};
  bool atmc_end = false;
  RArray1 ATMCONC;
  // surface (per surface node)
  RArray1 CONCNOD, CONCNODBC, CONCNODUPD, CONCNOD_PERDIR, CONCNOD_PERDIR_INT, CONCNOD_PERDIR_TIMEP;
  RArray1 ATMINT;
  RArray1 BKCFLOWINT_NODE;
  // stage scalars
  int NDISP = 0;
  int NADV = 2;
  double DTADV = 0.0, CFLNUMB = 0.0, PECNUMB = 0.0, SUPDIFFUS = 0.0, TADV = 0.0;
  int IEMAX = 0;
  // dispersion system
  RArray1 COEF1C, COEF2C, TNOTIC, SAVEDIAG, SAVERHS, AX;
  IArray1 DIRROWS, MARK;  // the prescribed rows of the step, each once; marks per node
  RArray2 LMASST;
  CgWork cgw;
  int first_dispersion = 1;
  // zones
  RArray1 ZONEVOL, ZONEMASS, ZONESORB;
  SoluteBalance mb;
};

inline BlockOutputs transport_dirichlet_outputs(TransportState& t) {
  return {t.NDIRC, t.DIRNODC, t.DIRVALC, t.PUNTDIRC_NODE, t.VALDIRC_NODE};
}

// Sizes every array of the state for the mesh (faces already built).
void size_transport(TransportState& t, const Mesh& m, int NTERM);

// Element porosity PHIEL from POROS(layer, zone).
void element_porosity(const Mesh& m, const RArray2& POROS, RArray1& PHIEL);

// Initial concentrations (channel 86) into CNOLD(1..N).
void concini_node(Channels& io, int N, RArray1& CNOLD);

// Rain concentrations (channel 87): the first block and the next time level.
void atmone_tra(Channels& io, int NNOD, double TIME, double TMAX, TransportState& t);
void atmnxt_tra(Channels& io, int NNOD, double TIME, TransportState& t);

// Prescribed inflow faces: every boundary face whose three nodes carry a
// prescribed concentration, at the mean of the three values.
void dirorneu_face(const Faces& f, int NDIRC, const IArray1& PUNTDIRC_NODE, const RArray1& VALDIRC_NODE,
                   FaceList& out);

// The list of a sub-step: the prescribed faces, then every infiltrating
// surface face not already listed, at the infiltration-weighted mean of
// CONCNOD_PERDIR; PUNTDIR rebuilt.
void dirface_update(const Faces& f, int NNOD, const RArray1& ATMINT, const RArray1& ARENOD,
                    const RArray1& CONCNOD_PERDIR, const FaceList& bc, FaceList& out, IArray1& PUNTDIR);

// The element-to-node and node-to-element conversions.
// WNODE(n) := sum over the elements at n of phi*S*V/4.
void water_per_node(const Mesh& m, const RArray1& PHI, const RArray1& S, const RArray1& VOLU, RArray1& WNODE);
// Nodal concentration: each element hands c*phi*S*V/4 to each node, divided by WNODE.
void eltnod_tra(const Mesh& m, const RArray1& PHI, const RArray1& S, const RArray1& VOLU, const RArray1& WNODE,
                const RArray1& CEL, RArray1& CNOD);
// Element concentration: the mean of its four nodes.
void nodetotetra_conc(const Mesh& m, const RArray1& CNOD, RArray1& CEL);
// The change the dispersion made, carried back: CEL += the mean over the
// element's four nodes of CNNEW - CNOLD.  It keeps the mass the nodes hold
// (sum of WNODE*c) and a uniform field, and, unlike replacing the element
// values by the nodal means, does not smooth the element field once per
// flow step where the dispersion changes nothing.
void nodetotetra_change(const Mesh& m, const RArray1& CNOLD, const RArray1& CNNEW, RArray1& CEL);
// Element saturations from the nodal ones, keeping the water volume:
// S_e = sum over its nodes of SW*VOLNOD*PNODI / W_n, W_n = sum of phi*V at the node.
void nodetotetra(const Mesh& m, const RArray1& PHI, const RArray1& VOLU, const RArray1& VOLNOD,
                 const RArray1& PNODI, const RArray1& SW, RArray1& SEL, RArray1& work);

// Number of non-zero dispersivities and diffusion.
int controldiff(const TransportParams& tp);

// Courant number and the sub-steps of a flow step, from the element fluxes
// UU of the step over the elements' water contents WATER (phi*S, the
// smaller of the step's two): the pore velocity the explicit update
// must resolve, not the Darcy flux, so that CFLMAX 1 is stable in soil.
void cflpecnumber(int NT, const RArray1& VOLUR, const RArray1& SURFAR, const RArray1& UU, const RArray1& VV,
                  const RArray1& WW, const RArray1& WATER, double SUPDIFFUS, double CFLMAX, int NADVFL, int NADV_FILE,
                  double DELTAT, double& DTADV, double& CFLNUMB, double& PECNUMB, int& IEMAX, int& NADV);

// First-order face states.
void godunov(int NT, const Faces& f, const IArray1& PUNTDIR, const RArray1& U, const RArray1& PRESCFA_TRA,
             RArray1& PRECL, RArray1& PRECR);

// Net upwind inflow of solute per element volume and time into FLUX
// (SIDE_CNC: the faces of each element, ascending).
void durlo(int NT, int NFACE, const RArray1& VOLUR, const IArray2& PLIST, const IArray2& SIDE_CNC, const RArray1& VN,
           const RArray1& PRECL, const RArray1& PRECR, RArray1& FLUX);

// The reconstruction routines (face states of second order).
double det(double A11, double A12, double A13, double A21, double A22, double A23, double A31, double A32,
           double A33);
int idmax(int N, const double* V, int INC);
// The plane through the element point and four stencil points: MODE 2 exact
// through the stencil, MODE 4 least squares; g and the intercept d through
// the element value.  Returns false when no plane was produced.
bool iperplane(int MODE, const double PC[3], const double PS[4][3], double UC, const double VS[4], double G[3],
               double& D);
struct ReconInput {
  const Mesh* m = nullptr;
  const Faces* f = nullptr;
  const IArray1* PUNTDIR = nullptr;
  const RArray1* PRESCFA_TRA = nullptr;
  const RArray1* CDIFF = nullptr;
  int IADV = 0, ISTENC = 0, IREC = 0;
};
void tvd_durlo(const ReconInput& in, const RArray1& U, RArray1& PRECL, RArray1& PRECR);
void extr_tvd(const ReconInput& in, const RArray1& U, RArray1& PRECL, RArray1& PRECR);
void mlg_limiter(const ReconInput& in, const RArray1& U, RArray1& PRECL, RArray1& PRECR);

// One advection sub-step: COLD -> CNEW.
void volfin(const Mesh& m, const RArray1& VOLUR, double DTADV, TransportState& t);

// The advective boundary mass of a sub-step.
void mass_adv(int NFACE, double DTADV, const IArray2& PLIST, const RArray1& VN, const RArray1& PRECL,
              const RArray1& PRECR, SoluteBalance& b);

// Dissolved plus sorbed mass of the element concentrations C at saturations S.
double solute_mass(int NT, const RArray1& C, const RArray1& S, const RArray1& PHI, const RArray1& VOLU,
                   const RArray1& KEL, double RHOS);

}  // namespace quelm

namespace quelm {

// Surface concentrations of the step (per surface node): CONCNODBC, the
// concentration of the water that crosses the soil surface, and CONCNODUPD,
// the pond's after the step; prescribed surface nodes take their value.
struct SurfaceNodeState {
  const IArray1* IFATM = nullptr;
  const IArray1* IFATMP = nullptr;
  const RArray1* ATMPOT = nullptr;
  const RArray1* ATMACT = nullptr;
  const RArray1* PONDNOD = nullptr;
  const RArray1* ARENOD = nullptr;
  RArray1* POND_LEFT = nullptr;  // receives the solute of ponds that evaporation takes whole
};
void conc_bc(Channels& io, int NNOD, double DELTAT, const SurfaceNodeState& s, TransportState& t);

// MASSSURF: the ponded water and the atmospheric water that did not enter,
// at the updated pond concentration.
double surface_mass(int NNOD, double DELTAT, const SurfaceNodeState& s, const RArray1& CONCNODUPD);

// The nodal boundary exchange of the step (prescribed-head, prescribed-flux
// and atmospheric nodes, then the seepage outflow SEEPOUT), into the step
// and run nodal accumulators.  Evaporation takes no solute: an evaporating
// surface node (see evaporates) adds nothing.
struct NodalExchange {
  int NDIR = 0;
  const IArray1* DIRNOD = nullptr;
  const RArray1* QPNEW = nullptr;
  int NQ = 0;
  const IArray1* NEUNOD = nullptr;
  const RArray1* NEUVAL = nullptr;
  const RArray1* ATMPOT = nullptr;  // 1..NNOD: with it, evaporating surface nodes exchange no solute
};
void transpmb(int NNOD, const NodalExchange& x, const IArray1& IFATM, const RArray1& ATMACT, const RArray1& CNNEW,
              double DELTAT, SoluteBalance& b);

// Per zone: dissolved mass, water volume and sorbed mass (RHOS*(1-phi)*KEL*c*V).
void mass_zone(const Mesh& m, const RArray1& CNEW, const RArray1& VOLU, const RArray1& PHI, const RArray1& SWNEW,
               const RArray1& KEL, double RHOS, RArray1& ZONEMASS, RArray1& ZONEVOL, RArray1& ZONESORB);

}  // namespace quelm
