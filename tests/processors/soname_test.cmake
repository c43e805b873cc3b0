# The library's soname, the name hosts record when they link, run as
# `cmake -P` by CTest: libVardimox.so.1, libVardimoxD.so.1 for the debug
# build, whatever the processor and linker. -DREADELF, -DLIBRARY, -DDEBUG.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../common.cmake)
if(DEBUG)
  set(expected libVardimoxD.so.1)
else()
  set(expected libVardimox.so.1)
endif()
run(${READELF} --dynamic ${LIBRARY})
if(NOT last_output MATCHES "\\(SONAME\\)[^\n]*\\[([^]\n]+)\\]")
  message(FATAL_ERROR "${LIBRARY} has no soname")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL expected)
  message(FATAL_ERROR "${LIBRARY} has the soname ${CMAKE_MATCH_1}, expected ${expected}")
endif()
