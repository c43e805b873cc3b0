# vardimox-compare against libraries broken on purpose, and against files
# and arguments that are not what it needs: each gets its exact verdict and
# exit status in bounded time. One fixture source (fault_fixture.cpp), one
# library per fault, on Linux and as Windows DLLs under Wine; the tables below
# name the fixture (or the file made for the case), the options, the exit
# status and what the output must say. Included by CMakeLists.txt once the
# tool is there to test (on Windows compare_exe, built with MinGW-w64).
set(fault_modes CRASH HANG PAST REF NANOUT PAYLOAD FTZ OVERFLOW ROUND READOUT)
if(NOT WIN32)
  list(APPEND fault_modes CLOSEFD FORK)
endif()
if(WIN32)
  # Against the tool the suite builds with MinGW-w64 (compare_exe).
  if(NOT VARDIMOX_SHARED OR NOT compare_exe)
    return()
  endif()
  foreach(mode IN LISTS fault_modes)
    string(TOLOWER ${mode} name)
    # The flush-to-zero fixture has an entry routine of its own.
    set(own_entry "")
    if(mode STREQUAL "FTZ")
      set(own_entry OWN_DLLMAIN)
    endif()
    vardimox_add_library(vardimox_fault_${name} SHARED PARTS POINT PAIR
      EXTRA ${CMAKE_CURRENT_SOURCE_DIR}/fault_fixture.cpp DEFINITIONS VXF_FAULT=VXF_${mode}
      ${own_entry})
    target_link_libraries(vardimox_fault_${name} PRIVATE vardimox_internals)
  endforeach()
  set(fault_tool_args -DTOOL=${compare_exe} -DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}
    -DLIB=$<TARGET_FILE:Vardimox>)
  set(crash "exception 0xc0000005 \\(access violation\\)")
  function(fault_case name fixture args status pattern)
    add_test(NAME compare.fault.${name}
      COMMAND ${CMAKE_COMMAND} ${fault_tool_args}
        -DFIXTURE=$<TARGET_FILE:vardimox_fault_${fixture}> -DKIND=${fixture} "-DARGS=${args}"
        -DSTATUS=${status} "-DPATTERN=${pattern}" -DWORK=${CMAKE_CURRENT_BINARY_DIR}/fault-${name}
        -P ${CMAKE_CURRENT_SOURCE_DIR}/fault_test.cmake)
    set_tests_properties(compare.fault.${name} PROPERTIES TIMEOUT 120)
    vardimox_windows_test(compare.fault.${name})
  endfunction()
else()
  foreach(mode IN LISTS fault_modes)
    string(TOLOWER ${mode} name)
    vardimox_add_library(vardimox_fault_${name} SHARED PARTS POINT PAIR
      EXTRA ${CMAKE_CURRENT_SOURCE_DIR}/fault_fixture.cpp DEFINITIONS VXF_FAULT=VXF_${mode})
    target_link_libraries(vardimox_fault_${name} PRIVATE vardimox_internals)
  endforeach()
  # The arithmetic is compiled as the library's; only the link brings in the
  # fast-math start-up code that sets flush-to-zero.
  target_link_options(vardimox_fault_ftz PRIVATE -ffast-math)

  # A cross build's programs run under its emulator: TOOL and CLI are then
  # command lines, one argument each (their semicolons escaped).
  string(REPLACE ";" "\\;" fault_emulator "${CMAKE_CROSSCOMPILING_EMULATOR}")
  if(fault_emulator)
    string(APPEND fault_emulator "\\;")
  endif()
  set(fault_tool_args "-DTOOL=${fault_emulator}$<TARGET_FILE:vardimox-compare>"
    -DLIB=$<TARGET_FILE:Vardimox> -DPYTHON=${VARDIMOX_PYTHON}
    -DROUNDING=$<TARGET_FILE:vardimox_fixture_rounding>)
  if(TARGET vardimox-cli)
    list(APPEND fault_tool_args "-DCLI=${fault_emulator}$<TARGET_FILE:vardimox-cli>")
  endif()
  set(crash SIGSEGV)
  # An extra argument: the run must end within that many seconds.
  function(fault_case name fixture args status pattern)
    if(fixture STREQUAL "cli" AND NOT TARGET vardimox-cli)
      return()
    endif()
    set(fixture_file "")
    if(TARGET vardimox_fault_${fixture})
      set(fixture_file -DFIXTURE=$<TARGET_FILE:vardimox_fault_${fixture}>)
    endif()
    add_test(NAME compare.fault.${name}
      COMMAND ${CMAKE_COMMAND} ${fault_tool_args} ${fixture_file} -DKIND=${fixture}
        "-DARGS=${args}" -DSTATUS=${status} "-DPATTERN=${pattern}" -DSECONDS=${ARGN}
        -DWORK=${CMAKE_CURRENT_BINARY_DIR}/fault-${name}
        -P ${CMAKE_CURRENT_SOURCE_DIR}/fault_test.cmake)
    set_tests_properties(compare.fault.${name} PROPERTIES TIMEOUT 120)
  endfunction()
endif()

# The faults, on both platforms. Each case: a name; the fixture, by its
# fault; the options; the exit status; a pattern the output matches.
fault_case(crash crash "--cases 100000" 1
  "B crashed \\(${crash}\\) in IntersectCircles on case [0-9]+, at address 0x0+\n  inputs:\n    c1.x +0x[0-9a-f]+ \\([^)]+\\)\n.*  A: result [0-9]\n.*replay: vardimox-compare [^\n]+ --seed 1 --replay [0-9]+\n")
fault_case(crash-keep-going crash "--cases 100000 --keep-going" 1
  "crashed \\(${crash}\\).*crashed \\(${crash}\\).*crashed \\(${crash}\\)")
fault_case(hang hang "--cases 100000 --timeout 2" 1
  "B did not return from IntersectCircleLine on case [0-9]+ within 2 s\n")
# Each environment's row counts every case, those that stopped a worker
# (a crash, a hang) among them (fault_test.cmake, ROWS).
fault_case(crash-environments crash
  "--cases 20000 --keep-going --environment nearest,up --json" 1 ROWS)
fault_case(hang-environments hang
  "--cases 10000 --keep-going --timeout 2 --environment down,zero --json" 1 ROWS)
fault_case(write-past past "--cases 20000" 1
  "wrote past slot 1   <- outside its records")
fault_case(write-reference ref "--cases 20000" 1
  "IntersectCircles +[0-9]+ +[0-9]+ +0 +0 +[1-9][0-9]*\n.*PtRef.x \\(unchanged\\) +0x7ff8000000000000 \\(nan\\)   <- differs")
fault_case(nan-left-unwritten nanout "--cases 100000" 1
  "IntersectCircles +[0-9]+ +[0-9]+ +0 +0 +[1-9][0-9]*\n.*PtOut.x +0x[0-9a-f]+ \\([^)]+\\) \\[untouched\\]   <- differs")
# The records handed to a call hold every kind of value, NaN among them.
fault_case(record-read readout "--cases 100000" 1
  "IntersectCircleLine +[0-9]+ +[0-9]+ +0 +0 +[1-9][0-9]*\n.*  A: result 2   <- differs\n.*  B: result 1   <- differs\n")
fault_case(nan-payload payload "--cases 100000" 0
  "IntersectCircleLine +[0-9]+ +[0-9]+ +[1-9][0-9]* +0 +0\n.*result: the same bits")
fault_case(nan-payload-strict payload "--cases 100000 --strict-nan" 1
  "NaN sign or payload differs")
fault_case(other-flags overflow "--cases 20000" 1
  "IntersectCircleLine, the same bits, OTHER EXCEPTION FLAGS\n.*  A: result 2\n.*    flags +[a-z, ]+   <- differs\n  B: result 2\n.*    flags +overflow[a-z, ]*   <- differs\n")
fault_case(rounding-changed round "--cases 20000 --environment up" 1
  "B changes the (SSE )?rounding to downward[^\n]* in IntersectCircles on case [0-9]+\n  environment: up\n.*replay: [^\n]* --replay [0-9]+ --environment up\n")
# A trap is the call's outcome, not the worker's end: the run goes on, and a
# trap on one side alone is a difference. Processors without trapping
# floating-point exceptions (most aarch64 cores, qemu) refuse the environment.
if(WIN32 OR CMAKE_SYSTEM_PROCESSOR MATCHES "^([iI][3-6]86|[xX]86|x86_64|AMD64|amd64)$")
  fault_case(trap overflow "--cases 20000 --environment trap-overflow" 1
    "IntersectCircleLine +[0-9]+ +[0-9]+ +0 +0 +[1-9][0-9]*\n.*  A: returned, result 2\n.*  B: trapped on overflow \\(the call did not return\\)   <- differs\n  replay: vardimox-compare [^\n]+ --replay [0-9]+ --environment nearest\\+trap-overflow\n")
endif()
# Faults that no pipe may hide: descriptors closed under the worker, and a
# process the library starts and leaves behind with the tool's stderr.
if(NOT WIN32)
  fault_case(closed-descriptors closefd "--cases 100000 --timeout 2" 1
    "B did not return from IntersectCircleLine on case [0-9]+ within 2 s\n")
  fault_case(fork fork "--cases 100000" 1
    "B started a process \\(fork\\) in IntersectCircles on case [0-9]+: a host's process would be copied, its code run twice\n.*result: DIFFERENT" 2)
endif()
# The fast-math start-up code exists for x86 and aarch64 only (GCC's
# crtfastmath.o): elsewhere the fixture changes nothing.
if(WIN32 OR CMAKE_SYSTEM_PROCESSOR MATCHES "^([iI][3-6]86|[xX]86|x86_64|AMD64|amd64)$")
  fault_case(flush-to-zero ftz "--cases 1000" 1
    "B turns on flush-to-zero, turns on denormals-are-zero when it is loaded \\(control bits 0x1f80 -> 0x9fc0\\)\nresult: DIFFERENT")
elseif(CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
  fault_case(flush-to-zero ftz "--cases 1000" 1
    "B turns on flush-to-zero when it is loaded \\(control bits 0 -> 0x1000000\\)\nresult: DIFFERENT")
endif()

# Files and arguments, on Linux. Library B is a file the script makes:
# truncated, dir, fifo, zero, self (the library again), newline (the rounding
# fixture at a path with a newline, a tab and a byte that is not UTF-8), or
# cli (vardimox-cli instead of the tool). In the options <sp> is a space
# inside one argument and >FILE sends stdout to FILE.
if(WIN32)
  return()
endif()
fault_case(truncated truncated "--cases 1000" 2
  "(cannot load '[^']*truncated.so' as a library: it is not a shared library, or it is cut short|crashed \\(SIGBUS\\) while loading)")
fault_case(directory dir "" 2
  "'[^']*' is a directory, not a library")
fault_case(fifo fifo "" 2
  "'[^']*fifo' is a FIFO \\(named pipe\\), not a library")
fault_case(device zero "" 2
  "'/dev/zero' is a character device, not a library")
fault_case(count-wraps self "--cases 18446744073709551400" 2
  "--cases takes a count \\(decimal digits only, at most 1000000000000\\); got '18446744073709551400'")
fault_case(count-sign self "--cases <sp>-216" 2
  "--cases takes a count [^\n]*; got ' -216'")
fault_case(count-hex self "--cases 0x10" 2
  "got '0x10'")
fault_case(count-too-large self "--cases 1000000000001" 2
  "got '1000000000001'")
fault_case(seed-wraps self "--seed 18446744073709551616" 2
  "--seed takes a number [^\n]*; got '18446744073709551616'")
fault_case(unknown-short-option self "-x" 2
  "unknown option '-x'")
fault_case(environment-unknown self "--environment up+fast" 2
  "--environment: unknown word 'fast' in the environment 'up\\+fast'")
fault_case(table-alone self "--cases 0" 0
  "[0-9]+ cases: the shared table alone \\(--cases 0\\)")
fault_case(json-newline newline "--cases 1000 --json" 1
  "JSON")
fault_case(stdout-full self "--cases 1000 >/dev/full" 2
  "vardimox-compare: cannot write the report to stdout: No space left on device")
fault_case(cli-stdout-full cli "pair 0 0 5 6 0 4 >/dev/full" 2
  "vardimox-cli: cannot write the report to stdout: No space left on device")
