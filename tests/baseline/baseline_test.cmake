cmake_minimum_required(VERSION 3.25)
# The build under test against the 1.0.0 release, built here from its sources
# with the same compiler, toolchain and configuration, compared by
# vardimox-compare with --strict-nan: NaN results must match in sign and
# payload too, and the invalid, divide-by-zero and overflow flags of every
# call, in each floating-point environment of -DENVIRONMENTS (the tool's
# --environment). Run as `cmake -P` by CTest.
#   -DSOURCE_DIR  this source tree (a git clone)     -DGIT  git
#   -DCOMMIT      the 1.0.0 commit                   -DTAG  its tag
#   -DWORK        a scratch folder                   -DLIB  the library under test
#   -DTOOL        vardimox-compare (-DEMULATOR before it under Wine)
#   -DCASES       generated cases per environment    -DOTHER_ARGS  configure options
#   -DENVIRONMENTS the environments (default: the default one alone)
#   -DMODE=build  only build the release, copied to WORK/libVardimox-1.0.0.so
# The release is pinned by its commit: a clone may carry no tags. A clone
# without that commit fails the test; it is never skipped.
include(${CMAKE_CURRENT_LIST_DIR}/../common.cmake)

if(NOT GIT)
  message(FATAL_ERROR "git is needed to take the 1.0.0 sources from the history")
endif()
execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} rev-parse --verify --quiet "${COMMIT}^{commit}"
  RESULT_VARIABLE rc OUTPUT_VARIABLE full OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the 1.0.0 release (commit ${COMMIT}) is not in ${SOURCE_DIR}: "
    "the comparison needs the project's full history (git fetch --unshallow)")
endif()
# Where the tag is present it must name the same commit.
execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} rev-parse --verify --quiet "${TAG}^{commit}"
  RESULT_VARIABLE rc OUTPUT_VARIABLE tagged OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(rc EQUAL 0 AND NOT tagged STREQUAL full)
  message(FATAL_ERROR "${TAG} is ${tagged}, not the 1.0.0 commit ${full}")
endif()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/src)
run(${GIT} -C ${SOURCE_DIR} archive --format=tar -o ${WORK}/release.tar ${full})
run(${CMAKE_COMMAND} -E chdir ${WORK}/src ${CMAKE_COMMAND} -E tar xf ${WORK}/release.tar)
run(${CMAKE_COMMAND} -S ${WORK}/src -B ${WORK}/build ${OTHER_ARGS} -DVARDIMOX_BUILD_TESTS=OFF
  -DVARDIMOX_BUILD_EXAMPLES=OFF -DVARDIMOX_BUILD_TOOLS=OFF -DVARDIMOX_INSTALL=OFF)
run(${CMAKE_COMMAND} --build ${WORK}/build --target Vardimox)
file(GLOB_RECURSE release LIST_DIRECTORIES false ${WORK}/build/bin/*.dll
  ${WORK}/build/src/libVardimox*.so)
list(LENGTH release n)
if(NOT n EQUAL 1)
  message(FATAL_ERROR "expected one library in ${WORK}/build, found: ${release}")
endif()

if(MODE STREQUAL "build")
  file(COPY_FILE ${release} ${WORK}/libVardimox-1.0.0.so)
  message(STATUS "built ${WORK}/libVardimox-1.0.0.so")
  return()
endif()

# Under Wine a program sees the Linux tree as drive Z:.
if(EMULATOR)
  foreach(var IN ITEMS LIB release)
    string(REPLACE "/" "\\" ${var} "Z:${${var}}")
  endforeach()
endif()
set(environment "")
if(ENVIRONMENTS)
  set(environment --environment ${ENVIRONMENTS})
endif()
execute_process(COMMAND ${EMULATOR} ${TOOL} ${LIB} ${release} --strict-nan --cases ${CASES}
  ${environment} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
message(STATUS "${out}${err}")
if(NOT rc EQUAL 0 OR NOT out MATCHES "result: the same bits")
  message(FATAL_ERROR "${LIB} against the 1.0.0 release ${release}: exit ${rc}")
endif()
