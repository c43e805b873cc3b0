cmake_minimum_required(VERSION 3.25)
# Checks on the built Linux library, run as `cmake -P` by CTest.
#   -DMODE=exports   the dynamic symbol table holds exactly the names in
#                    -DEXPECTED (one a line), all functions, nothing else. A
#                    constructor may stand twice, as its complete-object (C1)
#                    and base-object (C2) names, but only for one address.
#   -DMODE=plt       no PLT slot of the library names one of its own exports:
#                    the routines reach each other's arithmetic inline, not
#                    through the dynamic symbol table.
#   -DMODE=needed    the library needs nothing but the C library and libm
#                    (and the libraries -DALSO_NEEDED, a regular expression,
#                    matches).
# -DLIBRARY the library, -DREADELF the readelf to use.
include(${CMAKE_CURRENT_LIST_DIR}/compare_names.cmake)
vardimox_check_mode(exports plt needed)

execute_process(COMMAND "${READELF}" --wide --dyn-syms "${LIBRARY}"
  OUTPUT_VARIABLE dynsyms RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "readelf failed on ${LIBRARY}")
endif()

# Lines of readelf --dyn-syms: Num: Value Size Type Bind Vis Ndx Name
set(defined "")
set(undefined "")
string(REPLACE "\n" ";" lines "${dynsyms}")
foreach(line IN LISTS lines)
  # On ppc64 the symbol's other bits, its local entry point, follow the
  # visibility: [<localentry>: 8] (GNU readelf), [<other: 0x60>] (llvm-readelf).
  if(line MATCHES "^ *[0-9]+: ([0-9a-f]+) +[0-9]+ ([A-Z_]+) +([A-Z_]+) +[A-Z_]+ +(\\[<[^]]*\\] +)?([A-Z0-9_]+) +([^ ]+)( \\([0-9]+\\))?$")
    set(value "${CMAKE_MATCH_1}")
    set(type "${CMAKE_MATCH_2}")
    set(bind "${CMAKE_MATCH_3}")
    set(ndx "${CMAKE_MATCH_5}")
    set(name "${CMAKE_MATCH_6}")
    # A local symbol is nobody's to bind to (GNU ld for s390x lists .init).
    if(bind STREQUAL "LOCAL")
      continue()
    endif()
    string(REGEX REPLACE "@.*" "" name "${name}")
    if(ndx STREQUAL "UND")
      list(APPEND undefined "${name}")
      continue()
    endif()
    list(APPEND defined "${name}")
    set(type_${name} "${type}")
    set(addr_${name} "${value}")
  endif()
endforeach()

if(MODE STREQUAL "exports")
  set(errors "")
  set(names "")
  foreach(name IN LISTS defined)
    if(NOT type_${name} STREQUAL "FUNC")
      list(APPEND errors "exported ${type_${name}} symbol ${name}")
    endif()
    if(name MATCHES "^(_ZN11CFloatPoint)C2(.*)$")
      set(c1 "${CMAKE_MATCH_1}C1${CMAKE_MATCH_2}")
      if(NOT DEFINED addr_${c1})
        list(APPEND errors "${name} exported without ${c1}")
      elseif(NOT addr_${c1} STREQUAL addr_${name})
        list(APPEND errors "${name} and ${c1} are two functions")
      endif()
      continue()
    endif()
    list(APPEND names "${name}")
  endforeach()
  vardimox_compare_names(names "${EXPECTED}" errors)
elseif(MODE STREQUAL "plt")
  execute_process(COMMAND "${READELF}" --wide --relocs "${LIBRARY}"
    OUTPUT_VARIABLE relocs RESULT_VARIABLE rc)
  set(errors "")
  set(slots "")
  string(REPLACE "\n" ";" lines "${relocs}")
  foreach(line IN LISTS lines)
    # The slot's relocation as each processor names it: R_X86_64_JUMP_SLOT,
    # R_386_JUMP_SLOT, R_AARCH64_JUMP_SLOT, R_PPC64_JMP_SLOT, R_390_JMP_SLOT.
    if(line MATCHES "R_[A-Z0-9_]+_JU?MP_SLOT +[0-9a-f]+ +([^ @]+)")
      set(target "${CMAKE_MATCH_1}")
      list(APPEND slots "${target}")
      if(target IN_LIST defined)
        list(APPEND errors "call through the PLT to its own export ${target}")
      else()
        message(STATUS "PLT slot: ${target}")
      endif()
    endif()
  endforeach()
  # atan and cos are called through the PLT: without their slots the table
  # was not read.
  foreach(fn IN ITEMS atan cos)
    if(NOT fn IN_LIST slots)
      list(APPEND errors "no PLT slot for ${fn}: the relocations were not recognised")
    endif()
  endforeach()
  # The square root is the IEEE instruction in every build, never the C
  # library's sqrt, which a host's floating-point state could change.
  if("sqrt" IN_LIST undefined)
    list(APPEND errors "refers to the C library's sqrt")
  endif()
  # The crossing in general position is cos(atan(m)) of the C library: a
  # compiler that folds the pair (GCC turns it into 1/sqrt(m*m + 1) once
  # errno is off) leaves no call to either.
  foreach(fn IN ITEMS atan cos)
    if(NOT fn IN_LIST undefined)
      list(APPEND errors "no call to the C library's ${fn}")
    endif()
  endforeach()
elseif(MODE STREQUAL "needed")
  execute_process(COMMAND "${READELF}" --dynamic "${LIBRARY}"
    OUTPUT_VARIABLE dynamic RESULT_VARIABLE rc)
  set(errors "")
  string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[[^]\n]+\\]" needed "${dynamic}")
  foreach(entry IN LISTS needed)
    string(REGEX REPLACE ".*\\[(.*)\\]" "\\1" lib "${entry}")
    message(STATUS "needs ${lib}")
    if(NOT lib MATCHES "^(libc|libm)\\.so\\.[0-9]+$" AND
       NOT (DEFINED ALSO_NEEDED AND lib MATCHES "${ALSO_NEEDED}"))
      list(APPEND errors "depends on ${lib}")
    endif()
  endforeach()
  foreach(name IN LISTS undefined)
    if(name MATCHES "^(_Z|__cxa_|__gxx_|_Unwind_)" AND NOT name STREQUAL "__cxa_finalize")
      list(APPEND errors "refers to C++ runtime symbol ${name}")
    endif()
  endforeach()
endif()
vardimox_check_errors(errors)
