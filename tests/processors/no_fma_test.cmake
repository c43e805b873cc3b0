# No fused multiply-add in the built library, run as `cmake -P` by CTest.
# -DOBJDUMP llvm-objdump, -DLIBRARY the library, -DPATTERN the fused
# mnemonics of the processor (a regular expression), -DCXX and -DTARGET the
# compiler and its target, -DWORK a scratch folder. First a function compiled
# to fuse must show one, or the scan would prove nothing.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../common.cmake)

# The fused instructions in a file's disassembly, as "address: mnemonic".
function(fused file out_var)
  run(${OBJDUMP} -d --no-show-raw-insn ${file})
  string(REPLACE "\n" ";" lines "${last_output}")
  set(found "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^ *([0-9a-f]+):[ \t]+([a-z0-9.]+)")
      set(at "${CMAKE_MATCH_1}")
      set(mnemonic "${CMAKE_MATCH_2}")
      if(mnemonic MATCHES "^(${PATTERN})$")
        list(APPEND found "${at}: ${mnemonic}")
      endif()
    endif()
  endforeach()
  set(${out_var} "${found}" PARENT_SCOPE)
endfunction()

file(MAKE_DIRECTORY ${WORK})
file(WRITE ${WORK}/fuse.cpp "double Fuse(double a, double b, double c) { return a * b + c; }\n")
if(NOT DEFINED PROBE_FLAGS)
  set(PROBE_FLAGS --target=${TARGET})
endif()
run(${CXX} ${PROBE_FLAGS} -O2 -ffp-contract=fast -c ${WORK}/fuse.cpp -o ${WORK}/fuse.o)
fused(${WORK}/fuse.o probe)
if(NOT probe)
  message(FATAL_ERROR "a*b + c compiled to fuse shows no instruction matching '${PATTERN}': "
    "the scan cannot see fused multiply-adds on ${TARGET}")
endif()
message(STATUS "the probe fuses: ${probe}")

fused(${LIBRARY} found)
if(found)
  list(JOIN found "\n  " text)
  message(FATAL_ERROR "${LIBRARY} holds fused multiply-adds, which round once where the "
    "arithmetic rounds twice:\n  ${text}")
endif()
