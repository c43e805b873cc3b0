cmake_minimum_required(VERSION 3.25)
# One row of tests/compare/CMakeLists.txt's table: makes library B (-DKIND,
# -DFIXTURE), runs -DTOOL with -DLIB as A and -DARGS, and checks the exit
# status (-DSTATUS) and that the output matches -DPATTERN. A `>FILE`
# argument sends stdout to FILE. With -DSECONDS the run, its pipes closed by
# every process that held them, must end within that many seconds.
# -DPATTERN=ROWS checks the environments' rows of a --json report instead.
# -DEMULATOR: the tool runs under Wine, which sees the Linux tree as drive Z:.
function(windows_path var)
  if(EMULATOR AND ${var} MATCHES "^/")
    string(REPLACE "/" "\\" p "Z:${${var}}")
    set(${var} "${p}" PARENT_SCOPE)
  endif()
endfunction()
windows_path(LIB)
windows_path(FIXTURE)

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

set(b "")
if(FIXTURE)
  set(b ${FIXTURE})
elseif(KIND STREQUAL "self")
  set(b ${LIB})
elseif(KIND STREQUAL "truncated")
  # Cut in the middle of what the loader maps (the loadable segments; the
  # debug sections after them would not be missed): headers intact, code gone.
  # The headers are in the file's own byte order (big-endian on s390x).
  execute_process(COMMAND ${PYTHON} -c "import struct, sys
d = open(sys.argv[1], 'rb').read()
e = '>' if d[5] == 2 else '<'
phoff, = struct.unpack_from(e + 'Q', d, 32)
phentsize, phnum = struct.unpack_from(e + 'HH', d, 54)
loads = [struct.unpack_from(e + 'IIQQQQ', d, phoff + i * phentsize) for i in range(phnum)]
end = max(off + filesz for (kind, _, off, _, _, filesz) in loads if kind == 1)
open(sys.argv[2], 'wb').write(d[:end // 2])"
    ${LIB} ${WORK}/truncated.so COMMAND_ERROR_IS_FATAL ANY)
  set(b ${WORK}/truncated.so)
elseif(KIND STREQUAL "dir")
  set(b ${WORK})
elseif(KIND STREQUAL "fifo")
  execute_process(COMMAND mkfifo ${WORK}/fifo COMMAND_ERROR_IS_FATAL ANY)
  set(b ${WORK}/fifo)
elseif(KIND STREQUAL "zero")
  set(b /dev/zero)
elseif(KIND STREQUAL "newline")
  # A path with a newline, a tab, a quote and a byte that is not UTF-8.
  execute_process(COMMAND ${PYTHON} -c
    "import os,sys,shutil; shutil.copy(sys.argv[1], os.fsencode(sys.argv[2]) + b\"/odd\\n\\tname'\\xff.so\")"
    ${ROUNDING} ${WORK} COMMAND_ERROR_IS_FATAL ANY)
  set(b "")
endif()

separate_arguments(args UNIX_COMMAND "${ARGS}")
list(TRANSFORM args REPLACE "<sp>" " ")
set(stdout_file "")
set(run_args "")
foreach(a IN LISTS args)
  if(a MATCHES "^>(.*)")
    set(stdout_file ${CMAKE_MATCH_1})
  else()
    list(APPEND run_args "${a}")
  endif()
endforeach()
if(KIND STREQUAL "cli")
  set(command ${CLI} ${run_args})
elseif(KIND STREQUAL "newline")
  # The odd name goes through python, which passes it byte for byte (no ';'
  # in the code: the command is a CMake list). TOOL may be several words (an
  # emulator's command line): their count comes first.
  list(LENGTH TOOL tool_words)
  set(command ${PYTHON} -c
    "import os, subprocess, sys
n = int(sys.argv[1])
tool, lib, work = sys.argv[2:2 + n], sys.argv[2 + n], sys.argv[3 + n]
p = os.fsencode(work) + b\"/odd\\n\\tname'\\xff.so\"
sys.exit(subprocess.run(tool + [lib, p] + sys.argv[4 + n:]).returncode)"
    ${tool_words} ${TOOL} ${LIB} ${WORK} ${run_args})
else()
  set(command ${EMULATOR} ${TOOL} ${LIB} ${b} ${run_args})
endif()
string(TIMESTAMP started "%s")
if(stdout_file)
  execute_process(COMMAND ${command} RESULT_VARIABLE rc OUTPUT_FILE ${stdout_file}
    ERROR_VARIABLE out)
else()
  execute_process(COMMAND ${command} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(report "${out}")
  string(APPEND out "${err}")
endif()
string(TIMESTAMP ended "%s")
if(NOT rc STREQUAL STATUS)
  message(FATAL_ERROR "exit ${rc}, expected ${STATUS}:\n${out}")
endif()
if(SECONDS)
  math(EXPR took "${ended} - ${started}")
  if(took GREATER_EQUAL SECONDS)
    message(FATAL_ERROR "the run took ${took} s (at most ${SECONDS} s expected):\n${out}")
  endif()
endif()

if(PATTERN STREQUAL "JSON")
  # The report parses as JSON, names B byte for byte, and its replay lines
  # give the same path back through the shell's quoting.
  file(WRITE ${WORK}/report.json "${out}")
  execute_process(COMMAND ${PYTHON} -c [=[
import json, os, shlex, sys
r = json.load(open(sys.argv[1], encoding="utf-8"))
want = os.fsencode(sys.argv[2]) + b"/odd\n\tname'\xff.so"
got = r["b"].encode("utf-8", "surrogateescape")
assert got == want, (got, want)
assert r["result"] == "different" and r["differences"], r["result"]
line = r["differences"][0]["replay"]
assert os.fsencode(shlex.split(line)[2]) == want, line
print("parsed; b and the replay line give the path back")
]=] ${WORK}/report.json ${WORK} RESULT_VARIABLE prc OUTPUT_VARIABLE pout ERROR_VARIABLE perr)
  if(NOT prc EQUAL 0)
    message(FATAL_ERROR "the --json report does not parse or lost the path:\n${perr}\n${out}")
  endif()
  message(STATUS "${pout}")
  return()
endif()
if(PATTERN STREQUAL "ROWS")
  # The --json report (stdout alone: Wine writes notes to stderr) of a run
  # in several environments with --keep-going: each environment's row
  # accounts for every case of the table and the generated ones, those that
  # stopped a worker among them (one at least in each row), and the rows add
  # up to the cases run.
  string(JSON table GET "${report}" table_cases)
  string(JSON generated GET "${report}" generated_cases)
  string(JSON run GET "${report}" cases_run)
  string(JSON failures LENGTH "${report}" failures)
  string(JSON rows LENGTH "${report}" environments)
  math(EXPR each "${table} + ${generated}")
  set(sum 0)
  set(stopped 0)
  math(EXPR last "${rows} - 1")
  foreach(i RANGE ${last})
    string(JSON row GET "${report}" environments ${i})
    string(JSON name GET "${row}" name)
    foreach(k cases same nan_only c_runtime different)
      string(JSON v_${k} GET "${row}" ${k})
    endforeach()
    math(EXPR parts "${v_same} + ${v_nan_only} + ${v_c_runtime} + ${v_different}")
    set(here 0)
    if(failures GREATER 0)
      math(EXPR last_failure "${failures} - 1")
      foreach(j RANGE ${last_failure})
        string(JSON env GET "${report}" failures ${j} environment)
        if(env STREQUAL name)
          math(EXPR here "${here} + 1")
        endif()
      endforeach()
    endif()
    if(NOT v_cases EQUAL each OR NOT parts EQUAL v_cases OR here LESS 1 OR v_different LESS here)
      message(FATAL_ERROR "environment ${name}: ${v_cases} cases (${each} run), ${parts} in the "
        "columns, ${v_different} different, ${here} that stopped a worker:\n${out}")
    endif()
    math(EXPR sum "${sum} + ${v_cases}")
    math(EXPR stopped "${stopped} + ${here}")
  endforeach()
  if(NOT sum EQUAL run OR NOT stopped EQUAL failures)
    message(FATAL_ERROR "the environments' rows hold ${sum} cases of ${run}, ${stopped} of "
      "${failures} failures:\n${out}")
  endif()
  message(STATUS "${rows} environments, ${each} cases each, ${failures} that stopped a worker")
  return()
endif()
if(NOT out MATCHES "${PATTERN}")
  message(FATAL_ERROR "the output does not match '${PATTERN}':\n${out}")
endif()
message(STATUS "${out}")
