# Build-time capacities of the model arrays.  The defaults are the standard
# table; the "large" preset of CMakePresets.json raises them for catchments.
# MAXSUB bounds the surface routing sub-steps of one step.
set(_quelm_caps
  NMAX 194142  NTEMAX 959400  NODMAX 32357  NTRMAX 63960  MAXZON 1  MAXPRT 63
  MAXSTR 5  NRMAX 1  MAXJA 4853550  MAXTRM 1599000  MAXDIR 1  MAXNEU 1
  MAXDIR2D 1  MAXIT 50  MAXVP 1  MAXQOUT 1  MAXSF 1  MAXNSF 1  ROWMAX 246
  COLMAX 130  MAXCEL 31980  MAXRES 1  MAXLKP 3  MAXNUDN 1  MAXNUDT 1  MAXNUDC 1
  MAXSUB 100000)
set(QUELM_CAPACITY_LINES "")
list(LENGTH _quelm_caps _n)
math(EXPR _last "${_n} - 1")
foreach(_i RANGE 0 ${_last} 2)
  math(EXPR _j "${_i} + 1")
  list(GET _quelm_caps ${_i} _name)
  list(GET _quelm_caps ${_j} _value)
  set(QUELM_${_name} ${_value} CACHE STRING "Capacity ${_name}")
  string(APPEND QUELM_CAPACITY_LINES "inline constexpr int ${_name} = ${QUELM_${_name}};\n")
endforeach()
configure_file(${PROJECT_SOURCE_DIR}/cmake/capacities.hpp.in ${PROJECT_BINARY_DIR}/generated/capacities.hpp @ONLY)

# The capacities of the "large" preset, so a capacity stop can say which
# preset holds more.
set(QUELM_LARGE_CAPACITY_LINES "")
file(READ ${PROJECT_SOURCE_DIR}/CMakePresets.json _quelm_presets)
string(JSON _np LENGTH "${_quelm_presets}" configurePresets)
math(EXPR _np_last "${_np} - 1")
foreach(_k RANGE 0 ${_np_last})
  string(JSON _pname GET "${_quelm_presets}" configurePresets ${_k} name)
  if(_pname STREQUAL "large")
    foreach(_i RANGE 0 ${_last} 2)
      list(GET _quelm_caps ${_i} _name)
      string(JSON _v ERROR_VARIABLE _err GET "${_quelm_presets}" configurePresets ${_k} cacheVariables QUELM_${_name})
      if(_err)
        list(GET _quelm_caps ${_i} _name)
        math(EXPR _j "${_i} + 1")
        list(GET _quelm_caps ${_j} _v)
      endif()
      string(APPEND QUELM_LARGE_CAPACITY_LINES "inline constexpr long long ${_name} = ${_v};\n")
    endforeach()
  endif()
endforeach()
configure_file(${PROJECT_SOURCE_DIR}/cmake/capacities_large.hpp.in ${PROJECT_BINARY_DIR}/generated/capacities_large.hpp @ONLY)
