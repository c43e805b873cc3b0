cmake_minimum_required(VERSION 3.25)
# One build of the matrix, run as `cmake -P` by CTest: the library built from
# the sources with one compiler and one set of flags, as a user would add
# them (CMAKE_CXX_FLAGS), then
#  - the shared case tables and the digest of the shared random stream,
#    through a host built with the same compiler and flags;
#  - vardimox-compare of the reference build against it (64-bit builds).
#   -DSOURCE_DIR  -DWORK  -DCXX -DCC  -DFLAGS (the user's flags, a list)
#   -DTOOL -DREFERENCE   the reference build's vardimox-compare and library
#   -DCASES              generated cases for vardimox-compare
#   -DCOMPARE_ARGS       more options for it (--ignore-flags)
#   -DEXPECT=refused     the configure step must stop with the reason
#   -DNEEDS=fma|m32      what the build needs of the machine; where it is
#                        missing the test says SKIPPED and why (CTest reports
#                        it skipped through SKIP_REGULAR_EXPRESSION)

include(${CMAKE_CURRENT_LIST_DIR}/../common.cmake)

macro(skip why)
  message(STATUS "SKIPPED: ${why}")
  return()
endmacro()

string(REPLACE ";" " " flags_text "${FLAGS}")
if(NEEDS STREQUAL "fma")
  file(READ /proc/cpuinfo cpuinfo)
  if(NOT cpuinfo MATCHES "[ \t]fma[ \t\n]")
    skip("this processor has no FMA: '${flags_text}' would prove nothing about contraction")
  endif()
elseif(NEEDS STREQUAL "m32")
  file(WRITE ${WORK}-probe.c "int main(void) { return 0; }\n")
  execute_process(COMMAND ${CC} -m32 ${WORK}-probe.c -o ${WORK}-probe RESULT_VARIABLE rc
    OUTPUT_QUIET ERROR_QUIET)
  if(NOT rc EQUAL 0)
    skip("${CC} cannot link 32-bit programs here (Debian: gcc-multilib, g++-multilib)")
  endif()
endif()

file(REMOVE_RECURSE ${WORK})
set(configure ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK} -G Ninja -DCMAKE_BUILD_TYPE=
  -DCMAKE_C_COMPILER=${CC} -DCMAKE_CXX_COMPILER=${CXX} "-DCMAKE_CXX_FLAGS=${flags_text}"
  "-DCMAKE_C_FLAGS=${flags_text}" -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
  -DVARDIMOX_BUILD_TESTS=OFF -DVARDIMOX_BUILD_EXAMPLES=OFF -DVARDIMOX_BUILD_TOOLS=OFF
  -DVARDIMOX_INSTALL=OFF)
if(EXPECT STREQUAL "refused")
  # Flags the build cannot override must stop it at configure time, saying why.
  execute_process(COMMAND ${configure} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(rc EQUAL 0)
    message(FATAL_ERROR "configuring with '${flags_text}' succeeded; it must stop")
  endif()
  if(NOT err MATCHES "Vardimox cannot be built with it" OR NOT err MATCHES "crtfastmath.o")
    message(FATAL_ERROR "configuring with '${flags_text}' stopped without the reason:\n${err}")
  endif()
  message(STATUS "'${flags_text}' refused at configure time, as it must be")
  return()
endif()
run(${configure})
run(${CMAKE_COMMAND} --build ${WORK} --target Vardimox)
file(GLOB library ${WORK}/src/libVardimox.so)

# The host, with the same compiler and the user's flags, and the project's
# own after them as every target of the project gets them.
set(host_flags ${FLAGS} -ffp-contract=off -fno-fast-math -fno-math-errno)
if(FLAGS MATCHES "-m32")
  list(APPEND host_flags -msse2 -mfpmath=sse)
endif()
run(${CXX} -std=c++17 ${host_flags} -I${SOURCE_DIR}/include -I${SOURCE_DIR}/tests/shared
  ${SOURCE_DIR}/tests/matrix/digest_host.cpp ${library} -Wl,-rpath,${WORK}/src
  -o ${WORK}/digest_host)
run(${WORK}/digest_host)
message(STATUS "${last_output}")

if(NOT FLAGS MATCHES "-m32")
  run(${TOOL} ${REFERENCE} ${library} --cases ${CASES} ${COMPARE_ARGS})
  message(STATUS "${last_output}")
endif()
message(STATUS "${CXX} ${flags_text}: the same bits as every other build")
