# The configure step stops when C would evaluate float and double arithmetic
# in a wider type, run as `cmake -P` by CTest. A C compiler that ends every
# command line with -m32 -mfpmath=387 (after the project's own options, which
# could not override it) stands in for one that evaluates wider; the real
# compiler passes. -DGCC gcc, -DSOURCE_DIR the sources, -DWORK a scratch folder.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../common.cmake)

file(REMOVE_RECURSE ${WORK})
file(WRITE ${WORK}/probe.c "int main(void) { return 0; }\n")
execute_process(COMMAND ${GCC} -m32 ${WORK}/probe.c -o ${WORK}/probe RESULT_VARIABLE rc
  OUTPUT_QUIET ERROR_QUIET)
if(NOT rc EQUAL 0)
  message("SKIPPED: ${GCC} cannot build 32-bit programs (g++-multilib)")
  return()
endif()
file(WRITE ${WORK}/cc387 "#!/bin/sh\nexec ${GCC} \"$@\" -m32 -mfpmath=387\n")
file(CHMOD ${WORK}/cc387 PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
file(WRITE ${WORK}/src/CMakeLists.txt "cmake_minimum_required(VERSION 3.25)
project(probe C)
include(${SOURCE_DIR}/cmake/VardimoxCompile.cmake)
")
foreach(cc IN ITEMS ${GCC} ${WORK}/cc387)
  get_filename_component(name ${cc} NAME)
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${WORK}/src -B ${WORK}/build-${name}
    -DCMAKE_C_COMPILER=${cc} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(cc STREQUAL GCC AND NOT rc EQUAL 0)
    message(FATAL_ERROR "${GCC} was refused:\n${out}${err}")
  endif()
  if(NOT cc STREQUAL GCC AND (rc EQUAL 0 OR NOT err MATCHES "arithmetic in a wider"))
    message(FATAL_ERROR "a compiler evaluating wider was not refused (exit ${rc}):\n${out}${err}")
  endif()
endforeach()
