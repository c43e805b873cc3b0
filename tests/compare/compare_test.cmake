cmake_minimum_required(VERSION 3.25)
# vardimox-compare as a host team uses it, run as `cmake -P` by CTest.
#   -DMODE=agree      build the library again in another configuration or
#                     with another compiler (-DOTHER_ARGS, configure options)
#                     and compare it with -DLIB: exit 0.
#   -DMODE=differ     compare -DLIB with -DFIXTURE, the library with one
#                     rounding changed in IntersectCircleLine: exit 1, that
#                     routine named and no other, and a replayed case showing
#                     the differing bits.
#   -DMODE=refuse     a library missing ValidPoints (-DFIXTURE), a file that is
#                     not a library, and bad usage: exit 2 with a message that
#                     names the file and the export.
#   -DMODE=digest     run -DLIB against itself on the cases of one seed: the
#                     digest of the case stream is -DDIGEST, on every platform.
#   -DMODE=batch      compare -DBATCH, the batch library of -DLIB's build,
#                     with -DLIB (--batch-a): exit 0, and the worker ran the
#                     kernels -DLEVEL (VARDIMOX_BATCH_ISA) if given.
# -DTOOL_ARGS go before every other argument of the tool (differ with a
# batch fixture: --batch-b).
# -DTOOL the tool (with -DEMULATOR before it under Wine), -DSOURCE_DIR the
# sources, -DWORK a scratch folder, -DCASES the generated cases to run, -DMATH
# (agree) the library the summary must name as both sides' atan and cos.

# Under Wine a program sees the Linux tree as drive Z:.
function(windows_path var)
  if(EMULATOR)
    set(p "${${var}}")
    if(p MATCHES "^/")
      string(REPLACE "/" "\\" p "Z:${p}")
    endif()
    set(${var} "${p}" PARENT_SCOPE)
  endif()
endfunction()
windows_path(LIB)
foreach(var IN ITEMS FIXTURE BATCH)
  if(${var})
    windows_path(${var})
  endif()
endforeach()

function(run_tool out_var rc_var)
  execute_process(COMMAND ${EMULATOR} ${TOOL} ${TOOL_ARGS} ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out
    ERROR_VARIABLE err)
  set(${out_var} "${out}${err}" PARENT_SCOPE)
  set(${rc_var} "${rc}" PARENT_SCOPE)
endfunction()

function(expect_rc rc want out what)
  if(NOT rc STREQUAL want)
    message(FATAL_ERROR "${what}: exit ${rc}, expected ${want}\n${out}")
  endif()
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/../common.cmake)

if(MODE STREQUAL "digest")
  run_tool(out rc ${LIB} ${LIB} --cases 20000 --seed 7 --json)
  expect_rc("${rc}" 0 "${out}" "${LIB} against itself")
  if(NOT out MATCHES "\"cases_digest\": \"${DIGEST}\"")
    message(FATAL_ERROR "the cases of seed 7 are not the ones of every other platform "
      "(digest ${DIGEST}):\n${out}")
  endif()
  run_tool(out rc ${LIB} ${LIB} --cases 20000 --seed 7)
  if(NOT out MATCHES "\ncases digest ${DIGEST}\r?\n")
    message(FATAL_ERROR "the summary does not show the digest ${DIGEST}:\n${out}")
  endif()
elseif(MODE STREQUAL "batch")
  run_tool(out rc --batch-a ${BATCH} ${LIB} --cases ${CASES} --show 2)
  message(STATUS "${out}")
  expect_rc("${rc}" 0 "${out}" "${BATCH} against ${LIB}")
  if(NOT out MATCHES "result: the same bits from every entry point")
    message(FATAL_ERROR "no verdict in the output:\n${out}")
  endif()
  if(LEVEL AND NOT out MATCHES "A: a batch library, kernels ${LEVEL}:")
    message(FATAL_ERROR "the worker did not run the kernels '${LEVEL}':\n${out}")
  endif()
elseif(MODE STREQUAL "agree")
  file(REMOVE_RECURSE ${WORK})
  run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK} ${OTHER_ARGS} -DVARDIMOX_BUILD_TESTS=OFF
    -DVARDIMOX_BUILD_EXAMPLES=OFF -DVARDIMOX_BUILD_TOOLS=OFF -DVARDIMOX_INSTALL=OFF)
  run(${CMAKE_COMMAND} --build ${WORK} --target Vardimox)
  file(GLOB_RECURSE other LIST_DIRECTORIES false ${WORK}/bin/*.dll ${WORK}/src/libVardimox*.so)
  list(LENGTH other n)
  if(NOT n EQUAL 1)
    message(FATAL_ERROR "expected one library in ${WORK}, found: ${other}")
  endif()
  windows_path(other)
  run_tool(out rc ${LIB} ${other} --cases ${CASES} ${AGREE_ARGS})
  message(STATUS "${out}")
  expect_rc("${rc}" 0 "${out}" "${LIB} against ${other}")
  if(NOT out MATCHES "result: the same bits")
    message(FATAL_ERROR "no verdict in the output:\n${out}")
  endif()
  # The summary names whose atan and cos each side calls.
  set(from "\\(atan and cos from ${MATH}\\)\r?\n")
  if(MATH AND NOT out MATCHES "A: [^\n]* ${from}B: [^\n]* ${from}")
    message(FATAL_ERROR "the summary does not name ${MATH} for both libraries:\n${out}")
  endif()
elseif(MODE STREQUAL "differ")
  run_tool(out rc ${LIB} ${FIXTURE} --cases ${CASES} --show 3)
  message(STATUS "${out}")
  expect_rc("${rc}" 1 "${out}" "against the fixture")
  # The summary: one line per entry point, ending in cases, same, NaN only,
  # C runtime, different.
  string(REPLACE ";" "," text "${out}")
  string(REPLACE "\n" ";" lines "${text}")
  set(named "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^(.*[^ ]) +[0-9]+ +[0-9]+ +[0-9]+ +[0-9]+ +([0-9]+)$")
      if(NOT CMAKE_MATCH_2 STREQUAL "0" AND NOT CMAKE_MATCH_1 STREQUAL "all")
        list(APPEND named "${CMAKE_MATCH_1}")
      endif()
    endif()
  endforeach()
  if(NOT named STREQUAL "IntersectCircleLine")
    message(FATAL_ERROR "the differing entry points are '${named}', expected IntersectCircleLine")
  endif()
  if(NOT out MATCHES "replay: [^\n]* --replay ([0-9]+)")
    message(FATAL_ERROR "no replay line:\n${out}")
  endif()
  set(index ${CMAKE_MATCH_1})
  if(TOOL_ARGS AND NOT out MATCHES "replay: vardimox-compare ${TOOL_ARGS} ")
    message(FATAL_ERROR "the replay line does not carry ${TOOL_ARGS}:\n${out}")
  endif()
  run_tool(replay rc ${LIB} ${FIXTURE} --replay ${index})
  message(STATUS "${replay}")
  expect_rc("${rc}" 1 "${replay}" "replaying case ${index}")
  if(NOT replay MATCHES "IntersectCircleLine, DIFFERENT" OR
     NOT replay MATCHES "slot0.y +0x[0-9a-f]+ \\([^)]*\\)   <- differs")
    message(FATAL_ERROR "the replay does not show the differing bits:\n${replay}")
  endif()
  run_tool(json rc ${LIB} ${FIXTURE} --cases 1000 --json)
  expect_rc("${rc}" 1 "${json}" "--json")
  if(NOT json MATCHES "^{\"a\": .*\"differences\": \\[{\"index\": [0-9]+, \"entry_point\": \"IntersectCircleLine\", \"verdict\": \"different\".*\"result\": \"different\"}")
    message(FATAL_ERROR "--json output:\n${json}")
  endif()
elseif(MODE STREQUAL "refuse")
  # Each refusal: exit 2 and a message that names what was wrong.
  function(expect_refusal what pattern)
    run_tool(out rc ${ARGN})
    expect_rc("${rc}" 2 "${out}" "${what}")
    if(NOT out MATCHES "${pattern}")
      message(FATAL_ERROR "${what}: the message does not match '${pattern}':\n${out}")
    endif()
  endfunction()
  if(FIXTURE)
    expect_refusal("a library missing ValidPoints" "does not export ValidPoints" ${LIB} ${FIXTURE})
  endif()
  set(readme ${SOURCE_DIR}/README.md)
  windows_path(readme)
  # (No insert of a Windows message left unfilled: "Bad EXE format for %1".)
  expect_refusal("a file that is not a library" "cannot load '[^']*README.md' as a library[^%]*$"
    ${LIB} ${readme})
  set(missing ${WORK}/no-such-library.so)
  windows_path(missing)
  expect_refusal("a file that does not exist" "cannot read '[^']*no-such-library.so'"
    ${LIB} ${missing})
  run_tool(out rc ${LIB})
  expect_rc("${rc}" 2 "${out}" "one library")
  run_tool(out rc ${LIB} ${LIB} --cases many)
  expect_rc("${rc}" 2 "${out}" "a bad count")
  run_tool(out rc --help)
  expect_rc("${rc}" 0 "${out}" "--help")
else()
  message(FATAL_ERROR "unknown MODE ${MODE}")
endif()
