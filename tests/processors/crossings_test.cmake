# vardimox-crossings' verdicts, run as `cmake -P` by CTest: a file against
# itself is the same, against a copy with one coordinate bit changed it is
# DIFFERENT with that one case counted, and files of other cases or cut short
# are refused. -DTOOL the tool's command line, -DPYTHON python3, -DWORK a
# scratch folder.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../common.cmake)

function(tool rc_want pattern)
  execute_process(COMMAND ${TOOL} ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out
    ERROR_VARIABLE err)
  if(NOT rc STREQUAL rc_want OR NOT "${out}${err}" MATCHES "${pattern}")
    message(FATAL_ERROR "vardimox-crossings ${ARGN}: exit ${rc}, expected ${rc_want} and "
      "'${pattern}'\n${out}${err}")
  endif()
endfunction()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
tool(0 "wrote 20000 cases" write 20000 ${WORK}/a.bin)
tool(0 "cases 20000, crossings 20000, different 0\nresult: the same bits" diff ${WORK}/a.bin
  ${WORK}/a.bin)
# The last bit of case 1234's y coordinate: the records start at byte 16 and
# are 28 bytes long, y's bits last.
# (No semicolons in the Python: CMake would split the argument there.)
run(${PYTHON} -c "import sys
d = bytearray(open(sys.argv[1], 'rb').read())
d[16 + 1234 * 28 + 20] ^= 1
open(sys.argv[2], 'wb').write(d)" ${WORK}/a.bin ${WORK}/b.bin)
tool(1 "different 1\nlargest difference: 1 ulp\nfirst different case: 1234\nresult: DIFFERENT"
  diff ${WORK}/a.bin ${WORK}/b.bin)
tool(0 "wrote 20000" write 20000 ${WORK}/c.bin 2)
tool(2 "case 0 has other inputs" diff ${WORK}/a.bin ${WORK}/c.bin)
run(${PYTHON} -c "import sys
open(sys.argv[2], 'wb').write(open(sys.argv[1], 'rb').read()[:-1])"
  ${WORK}/a.bin ${WORK}/d.bin)
tool(2 "cut short" diff ${WORK}/a.bin ${WORK}/d.bin)
tool(2 "cannot read" diff ${WORK}/a.bin ${WORK}/missing.bin)
