cmake_minimum_required(VERSION 3.25)
# Checks on the built Windows DLL, run as `cmake -P` by CTest.
#   -DMODE=exports  the export table holds exactly the names in -DEXPECTED.
#   -DMODE=imports  the DLL imports nothing but atan and cos of the C runtime
#                   (the square root is the SSE2 instruction): a host drops the
#                   one file in, with no libgcc, libstdc++, winpthread or
#                   Visual C++ runtime DLL beside it.
# -DLIBRARY the DLL, -DREADOBJ the llvm-readobj to use.
include(${CMAKE_CURRENT_LIST_DIR}/compare_names.cmake)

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
  set(errors "")
  string(REGEX MATCHALL "Name: [^\n]*" dlls "${out}")
  foreach(entry IN LISTS dlls)
    string(REGEX REPLACE "^Name: " "" dll "${entry}")
    message(STATUS "imports from ${dll}")
    if(NOT dll MATCHES "^(ucrtbase|msvcrt|api-ms-win-crt-math-l1-1-0)\\.dll$")
      list(APPEND errors "imports from ${dll}")
    endif()
  endforeach()
  string(REGEX MATCHALL "Symbol: [^\n]*" symbols "${out}")
  foreach(entry IN LISTS symbols)
    string(REGEX REPLACE "^Symbol: ([^ ]*).*" "\\1" sym "${entry}")
    message(STATUS "imports ${sym}")
    if(NOT sym MATCHES "^(atan|cos)$")
      list(APPEND errors "imports ${sym}")
    endif()
  endforeach()
  execute_process(COMMAND "${READOBJ}" --file-headers "${LIBRARY}" OUTPUT_VARIABLE headers)
  if(NOT headers MATCHES "IMAGE_FILE_MACHINE_I386")
    list(APPEND errors "not an i386 image")
  endif()
else()
  message(FATAL_ERROR "unknown MODE ${MODE}")
endif()

if(errors)
  list(JOIN errors "\n  " text)
  message(FATAL_ERROR "${LIBRARY}:\n  ${text}")
endif()
