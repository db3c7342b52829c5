# The multigrid preconditioner of the symmetric solver (src/solvers/amg.*)
# comes from hypre's BoomerAMG when the library is found (Debian:
# libhypre-dev, built with MPI, whose headers come with mpi-default-dev).
# Without it the solvers library takes the stand-in that says the
# preconditioner is not built: quelm --amg is then refused, and steady-state
# steps use IC(0).
option(QUELM_HYPRE "Build the multigrid preconditioner with hypre when it is found (Debian: libhypre-dev)" ON)
set(QUELM_AMG_BACKEND none)
if(QUELM_HYPRE)
  find_path(HYPRE_INCLUDE_DIR HYPRE.h PATH_SUFFIXES hypre)
  find_library(HYPRE_LIBRARY HYPRE)
  set(MPI_CXX_SKIP_MPICXX ON)  # the C interface only; hypre needs no C++ bindings
  find_package(MPI COMPONENTS CXX QUIET)
  if(HYPRE_INCLUDE_DIR AND HYPRE_LIBRARY AND MPI_CXX_FOUND)
    set(QUELM_AMG_BACKEND hypre)
  else()
    message(WARNING "hypre or MPI not found (Debian: libhypre-dev): the multigrid preconditioner is not built "
                    "(quelm --amg is refused; steady-state steps use IC(0))")
  endif()
endif()
target_sources(quelm_solvers PRIVATE ${PROJECT_SOURCE_DIR}/src/solvers/amg_backend/${QUELM_AMG_BACKEND}.cpp)
if(QUELM_AMG_BACKEND STREQUAL "hypre")
  target_include_directories(quelm_solvers SYSTEM PRIVATE ${HYPRE_INCLUDE_DIR})
  target_link_libraries(quelm_solvers PRIVATE ${HYPRE_LIBRARY} MPI::MPI_CXX)
endif()
message(STATUS "Multigrid preconditioner: ${QUELM_AMG_BACKEND}")
