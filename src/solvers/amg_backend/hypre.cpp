// hypre's BoomerAMG behind amgslv.
//
// Debian builds hypre with MPI, so the library needs MPI started even for a
// single process.  The run is one process that talks to no other: MPI is
// started on the first hierarchy (and only then, so runs that never use the
// multigrid preconditioner never start it), as an isolated singleton with
// only the in-process transport, which spares the start of a run-time daemon
// and the probing of networks (0.1 s instead of 0.8 s here), in a session
// directory of its own.  A user's own settings of those MPI parameters in the
// environment are left as they are.  MPI and hypre are finalised at exit.
//
// The matrix is built as hypre's compressed-row matrix of one process
// directly (the whole matrix in its diagonal block), so the caller writes
// rows, columns and values in place and no second copy is kept.
#include "solvers/amg_backend/backend.hpp"

#include <mpi.h>

#include <HYPRE.h>
#include <HYPRE_parcsr_ls.h>
#include <_hypre_parcsr_mv.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "common/fatal.hpp"

namespace quelm::amg_backend {

namespace {

// Open MPI leaves some of what it allocates while it starts and stops
// unfreed at exit; the leak checker of a sanitizer build is told to ignore
// those two calls (and only those), so that the tests still find our leaks.
struct IgnoredByLeakCheck {
#if defined(__SANITIZE_ADDRESS__)
  IgnoredByLeakCheck() { __lsan_disable(); }
  ~IgnoredByLeakCheck() { __lsan_enable(); }
#else
  IgnoredByLeakCheck() = default;
#endif
  IgnoredByLeakCheck(const IgnoredByLeakCheck&) = delete;
  IgnoredByLeakCheck& operator=(const IgnoredByLeakCheck&) = delete;
};

void finish_mpi() {
  [[maybe_unused]] const IgnoredByLeakCheck ignored;
  HYPRE_Finalize();
  int done = 0;
  MPI_Finalized(&done);
  if (!done) MPI_Finalize();
}

// Isolated singletons all take the same session directory name under the
// temporary directory, and one that stops removes it while another starts
// (runs side by side failed in MPI_Init so).  Each process starts MPI in a
// directory of its own, removed again once MPI has started (it keeps
// nothing there for a single process).  Returns that directory, empty when
// the user set MPI's temporary directory or none could be made.
std::string private_session_base() {
  if (std::getenv("OMPI_MCA_orte_tmpdir_base") != nullptr) return {};
  std::error_code ec;
  std::string dir = (std::filesystem::temp_directory_path(ec) / "quelm-mpi-XXXXXX").string();
  if (ec || ::mkdtemp(dir.data()) == nullptr) return {};
  ::setenv("OMPI_MCA_orte_tmpdir_base", dir.c_str(), 1);
  return dir;
}

void start_mpi() {
  int up = 0;
  MPI_Initialized(&up);
  if (up) return;
  ::setenv("OMPI_MCA_ess_singleton_isolated", "1", 0);
  ::setenv("OMPI_MCA_btl", "self", 0);
  ::setenv("OMPI_MCA_pml", "ob1", 0);
  const std::string base = private_session_base();
  {
    [[maybe_unused]] const IgnoredByLeakCheck ignored;
    const int err = MPI_Init(nullptr, nullptr);
    if (!base.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(base, ec);
      ::unsetenv("OMPI_MCA_orte_tmpdir_base");
    }
    if (err != MPI_SUCCESS) fatal_error("multigrid preconditioner: MPI could not be started");
    HYPRE_Init();
  }
  std::atexit(finish_mpi);
}

void check(HYPRE_Int err, const char* what) {
  if (err != 0) {
    HYPRE_ClearAllErrors();
    fatal_error(std::string("multigrid preconditioner: hypre failed in ") + what + " (error " + std::to_string(err) +
                ")");
  }
}

}  // namespace

struct Hierarchy {
  int n = 0;
  hypre_ParCSRMatrix* A = nullptr;
  HYPRE_ParVector b = nullptr, x = nullptr;
  HYPRE_Solver amg = nullptr;
  bool built = false;
  hypre_CSRMatrix* diag() const { return hypre_ParCSRMatrixDiag(A); }
};

void HierarchyDeleter::operator()(Hierarchy* h) const {
  if (h->amg) HYPRE_BoomerAMGDestroy(h->amg);
  if (h->x) HYPRE_ParVectorDestroy(h->x);
  if (h->b) HYPRE_ParVectorDestroy(h->b);
  if (h->A) hypre_ParCSRMatrixDestroy(h->A);
  delete h;
}

bool available() { return true; }

HierarchyPtr create(int n, int nnz) {
  start_mpi();
  HierarchyPtr h(new Hierarchy);
  h->n = n;
  HYPRE_BigInt starts[2] = {0, n};
  h->A = hypre_ParCSRMatrixCreate(MPI_COMM_SELF, n, n, starts, starts, 0, nnz, 0);
  check(hypre_ParCSRMatrixInitialize(h->A), "the matrix");
  check(HYPRE_ParVectorCreate(MPI_COMM_SELF, n, starts, &h->b), "a vector");
  check(HYPRE_ParVectorInitialize(h->b), "a vector");
  check(HYPRE_ParVectorCreate(MPI_COMM_SELF, n, starts, &h->x), "a vector");
  check(HYPRE_ParVectorInitialize(h->x), "a vector");
  return h;
}

std::span<int> row_starts(Hierarchy& h) {
  return {hypre_CSRMatrixI(h.diag()), static_cast<std::size_t>(h.n) + 1};
}
std::span<int> columns(Hierarchy& h) {
  return {hypre_CSRMatrixJ(h.diag()), static_cast<std::size_t>(hypre_CSRMatrixNumNonzeros(h.diag()))};
}
std::span<double> values(Hierarchy& h) {
  return {hypre_CSRMatrixData(h.diag()), static_cast<std::size_t>(hypre_CSRMatrixNumNonzeros(h.diag()))};
}

void setup(Hierarchy& h) {
  if (h.amg) HYPRE_BoomerAMGDestroy(h.amg);
  h.amg = nullptr;
  if (!h.built) {
    check(hypre_CSRMatrixSetRownnz(h.diag()), "the matrix");
    check(hypre_ParCSRMatrixSetNumNonzeros(h.A), "the matrix");
    h.built = true;
  }
  check(HYPRE_BoomerAMGCreate(&h.amg), "the hierarchy");
  HYPRE_BoomerAMGSetPrintLevel(h.amg, 0);
  HYPRE_BoomerAMGSetMaxIter(h.amg, 1);  // one V-cycle per application, from a zero guess
  HYPRE_BoomerAMGSetTol(h.amg, 0.0);
  HYPRE_BoomerAMGSetCoarsenType(h.amg, 10);  // HMIS
  HYPRE_BoomerAMGSetInterpType(h.amg, 6);    // extended+i
  HYPRE_BoomerAMGSetPMaxElmts(h.amg, 4);
  // Strength threshold 0.7: on the layered meshes of catchments (thin layers
  // under wide cells) it kept 7 iterations at both 200,000 and 800,000 nodes
  // where 0.5 went from 9 to 11, at the same time per solve (bench_amg).
  HYPRE_BoomerAMGSetStrongThreshold(h.amg, 0.7);
  HYPRE_BoomerAMGSetRelaxType(h.amg, 6);  // symmetric Gauss-Seidel: the cycle stays a symmetric operator
  HYPRE_BoomerAMGSetRelaxOrder(h.amg, 0);
  HYPRE_BoomerAMGSetNumSweeps(h.amg, 1);
  HYPRE_ParCSRMatrix A = reinterpret_cast<HYPRE_ParCSRMatrix>(h.A);
  check(HYPRE_BoomerAMGSetup(h.amg, A, h.b, h.x), "the setup of the hierarchy");
}

std::span<double> rhs(Hierarchy& h) {
  hypre_ParVector* v = reinterpret_cast<hypre_ParVector*>(h.b);
  return {hypre_VectorData(hypre_ParVectorLocalVector(v)), static_cast<std::size_t>(h.n)};
}
std::span<const double> solution(Hierarchy& h) {
  hypre_ParVector* v = reinterpret_cast<hypre_ParVector*>(h.x);
  return {hypre_VectorData(hypre_ParVectorLocalVector(v)), static_cast<std::size_t>(h.n)};
}

void cycle(Hierarchy& h) {
  hypre_ParVector* v = reinterpret_cast<hypre_ParVector*>(h.x);
  double* x = hypre_VectorData(hypre_ParVectorLocalVector(v));
  for (int i = 0; i < h.n; ++i) x[i] = 0.0;
  HYPRE_ParCSRMatrix A = reinterpret_cast<HYPRE_ParCSRMatrix>(h.A);
  check(HYPRE_BoomerAMGSolve(h.amg, A, h.b, h.x), "a V-cycle");
}

}  // namespace quelm::amg_backend
