cmake_minimum_required(VERSION 3.25)
# The binary interface of the Linux library against its committed baseline,
# run as `cmake -P` by CTest (-DMODE=check) or by scripts/update-abi.sh
# (-DMODE=update). The library is built with debug information, which
# libabigail reads the types from, into -DWORK; abidw describes it and
# abidiff compares the description with -DBASELINE. Any change to the
# exported interface (a type, a signature, a symbol added or removed) fails
# with abidiff's report, so that such a change is always deliberate.
#   -DSOURCE_DIR  -DWORK  -DBASELINE  -DCXX (the compiler of the baseline)

include(${CMAKE_CURRENT_LIST_DIR}/../common.cmake)

find_program(ABIDW abidw)
find_program(ABIDIFF abidiff)
if(NOT ABIDW OR NOT ABIDIFF)
  message(FATAL_ERROR "abidw and abidiff are needed (Debian package abigail-tools)")
endif()

file(REMOVE_RECURSE ${WORK})
run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK} -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
  -DCMAKE_CXX_COMPILER=${CXX} -DVARDIMOX_BUILD_TESTS=OFF -DVARDIMOX_BUILD_EXAMPLES=OFF
  -DVARDIMOX_BUILD_TOOLS=OFF -DVARDIMOX_INSTALL=OFF)
run(${CMAKE_COMMAND} --build ${WORK} --target Vardimox)
set(current ${WORK}/libVardimox.abi)
run(${ABIDW} --no-corpus-path --no-comp-dir-path --no-show-locs --out-file ${current}
  ${WORK}/src/libVardimox.so)

if(MODE STREQUAL "update")
  file(COPY_FILE ${current} ${BASELINE})
  message(STATUS "wrote ${BASELINE}")
  return()
endif()

execute_process(COMMAND ${ABIDIFF} --no-show-locs ${BASELINE} ${current}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR
    "The library's binary interface differs from tests/abi/libVardimox.abi "
    "(abidiff status ${rc}):\n${out}${err}\n"
    "If the change is deliberate, regenerate the baseline with scripts/update-abi.sh "
    "and commit it with the change.")
endif()
message(STATUS "the binary interface is the baseline's")
