cmake_minimum_required(VERSION 3.25)
# Checks on the built Windows DLL, run as `cmake -P` by CTest.
#   -DMODE=exports  the export table holds exactly the names in -DEXPECTED.
#   -DMODE=imports  the DLL imports exactly atan and cos from -DCRT_DLL, the C
#                   runtime of its variant (the square root is the SSE2
#                   instruction): a host drops the one file in, with no libgcc,
#                   libstdc++, winpthread or Visual C++ runtime DLL beside it;
#                   and its headers name -DMACHINE and, as both the operating
#                   system and the subsystem version, -DOS_VERSION (the oldest
#                   Windows it loads on). -DALSO_IMPORTS names what else it
#                   imports, each entry DLL=SYMBOL,SYMBOL... (the batch DLL:
#                   kernel32's GetEnvironmentVariableA and the four routines
#                   of Vardimox.dll): every symbol of the list, and no other.
# -DLIBRARY the DLL, -DREADOBJ the llvm-readobj to use, -DMACHINE I386 or AMD64.
include(${CMAKE_CURRENT_LIST_DIR}/compare_names.cmake)
vardimox_check_mode(exports imports)

if(MODE STREQUAL "exports")
  execute_process(COMMAND "${READOBJ}" --coff-exports "${LIBRARY}"
    OUTPUT_VARIABLE out RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "llvm-readobj failed on ${LIBRARY}")
  endif()
  string(REGEX MATCHALL "Name: [^\n]*" entries "${out}")
  set(names "")
  foreach(entry IN LISTS entries)
    string(REGEX REPLACE "^Name: " "" name "${entry}")
    list(APPEND names "${name}")
  endforeach()
  set(errors "")
  vardimox_compare_names(names "${EXPECTED}" errors)
elseif(MODE STREQUAL "imports")
  execute_process(COMMAND "${READOBJ}" --coff-imports "${LIBRARY}"
    OUTPUT_VARIABLE out RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "llvm-readobj failed on ${LIBRARY}")
  endif()
  # The imports allowed, DLL names in lower case (the linker writes
  # KERNEL32.dll as the import library spells it): allowed_<dll> the symbols.
  set(allowed "")
  foreach(entry IN ITEMS "${CRT_DLL}=atan,cos" ${ALSO_IMPORTS})
    string(REGEX MATCH "^([^=]+)=(.*)$" ok "${entry}")
    string(TOLOWER "${CMAKE_MATCH_1}" dll)
    string(REPLACE "," ";" syms "${CMAKE_MATCH_2}")
    list(APPEND allowed ${dll})
    set(allowed_${dll} ${syms})
    set(seen_${dll} "")
  endforeach()
  set(errors "")
  # Each "Name: DLL" line, then that DLL's "Symbol: NAME (HINT)" lines.
  string(REPLACE ";" "," text "${out}")
  string(REPLACE "\n" ";" lines "${text}")
  set(dll "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^ *Name: (.*)$")
      string(TOLOWER "${CMAKE_MATCH_1}" dll)
      message(STATUS "imports from ${CMAKE_MATCH_1}")
      if(NOT dll IN_LIST allowed)
        list(APPEND errors "imports from ${CMAKE_MATCH_1}")
        set(dll "")
      endif()
    elseif(line MATCHES "^ *Symbol: ([^ ]*)" AND dll)
      message(STATUS "imports ${CMAKE_MATCH_1}")
      list(APPEND seen_${dll} "${CMAKE_MATCH_1}")
      if(NOT CMAKE_MATCH_1 IN_LIST allowed_${dll})
        list(APPEND errors "imports ${CMAKE_MATCH_1} from ${dll}")
      endif()
    endif()
  endforeach()
  # And every one is really called: the crossing is cos(atan(m)) of the C
  # runtime.
  foreach(dll IN LISTS allowed)
    foreach(sym IN LISTS allowed_${dll})
      if(NOT sym IN_LIST seen_${dll})
        list(APPEND errors "does not import ${sym} from ${dll}")
      endif()
    endforeach()
  endforeach()
  execute_process(COMMAND "${READOBJ}" --file-headers "${LIBRARY}" OUTPUT_VARIABLE headers)
  if(NOT headers MATCHES "IMAGE_FILE_MACHINE_${MACHINE}")
    list(APPEND errors "not an ${MACHINE} image")
  endif()
  string(REPLACE "." ";" version "${OS_VERSION}")
  list(GET version 0 major)
  list(GET version 1 minor)
  math(EXPR minor "${minor}")
  foreach(field IN ITEMS OperatingSystem Subsystem)
    if(NOT headers MATCHES "Major${field}Version: ([0-9]+)\n *Minor${field}Version: ([0-9]+)")
      list(APPEND errors "no ${field} version in the headers")
      continue()
    endif()
    # Written as link.exe writes it: 5.01 is major 5, minor 1.
    string(LENGTH "${CMAKE_MATCH_2}" digits)
    set(found "${CMAKE_MATCH_1}.${CMAKE_MATCH_2}")
    if(digits EQUAL 1)
      set(found "${CMAKE_MATCH_1}.0${CMAKE_MATCH_2}")
    endif()
    if(NOT (CMAKE_MATCH_1 EQUAL major AND CMAKE_MATCH_2 EQUAL minor))
      list(APPEND errors "${field} version ${found}, expected ${OS_VERSION}")
    else()
      message(STATUS "${field} version ${found}")
    endif()
  endforeach()
endif()
vardimox_check_errors(errors)
