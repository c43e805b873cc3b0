cmake_minimum_required(VERSION 3.25)
# The release packages hold what a host team needs, checked by listing the
# archive and using it as unpacked:
#   cmake -DKIND=win32|win64|linux -DBUILD_DIR=build/package-<kind> -P check_package.cmake
#   cmake -DKIND=... -DPACKAGES=<folder> -DWORK=<folder> [-DWINEPREFIX=<prefix>] -P ...
# (the release-packages tree runs the second form on its release folder).
# Every file of the archive against its listing (windows.txt, linux.txt):
# nothing missing, nothing unlisted. The Windows tools and the recording
# DLLs import system DLLs only (no redistributable). Every link of the pages
# works inside the unpacked tree (links.py).
# Then what the package does as unpacked: vardimox-cli prints the text of the
# documentation's samples (the Windows one under Wine, from the DLL beside it
# and from the debug DLL) and draws its near-tie picture; on Linux
# examples/first_host.cpp builds with pkg-config against each configuration's
# library and runs.
# Relative to the folder it is run from (the tree's root in the suite).
if(NOT PACKAGES)
  get_filename_component(BUILD_DIR "${BUILD_DIR}" ABSOLUTE)
  set(PACKAGES ${BUILD_DIR}/packages)
endif()
if(NOT WORK)
  set(WORK ${BUILD_DIR}/package-check)
endif()
if(NOT WINEPREFIX)
  set(WINEPREFIX ${BUILD_DIR}/wineprefix)
endif()
file(GLOB archives ${PACKAGES}/Vardimox-*-${KIND}.zip ${PACKAGES}/Vardimox-*-${KIND}-*.tar.gz
  ${PACKAGES}/Vardimox-*-${KIND}.tar.gz)
list(LENGTH archives n)
if(NOT n EQUAL 1)
  message(FATAL_ERROR "expected one ${KIND} package in ${PACKAGES}, found: ${archives}")
endif()
set(work ${WORK})
file(REMOVE_RECURSE ${work})
file(ARCHIVE_EXTRACT INPUT ${archives} DESTINATION ${work})
file(GLOB root LIST_DIRECTORIES true ${work}/*)

# Every file against the listing.
if(KIND MATCHES "^win")
  set(listing ${CMAKE_CURRENT_LIST_DIR}/windows.txt)
else()
  set(listing ${CMAKE_CURRENT_LIST_DIR}/linux.txt)
endif()
file(STRINGS ${listing} patterns REGEX "^[^#]")
file(GLOB_RECURSE present RELATIVE ${root} ${root}/*)
set(faults "")
set(regexes "")
foreach(pattern IN LISTS patterns)
  string(REPLACE "." "\\." regex "${pattern}")
  string(REPLACE "*" "[^/]*" regex "^${regex}$")
  list(APPEND regexes "${regex}")
  set(hits "${present}")
  list(FILTER hits INCLUDE REGEX "${regex}")
  if(NOT hits)
    list(APPEND faults "missing: ${pattern}")
  endif()
endforeach()
foreach(f IN LISTS present)
  set(listed OFF)
  foreach(regex IN LISTS regexes)
    if(f MATCHES "${regex}")
      set(listed ON)
      break()
    endif()
  endforeach()
  if(NOT listed)
    list(APPEND faults "not in ${listing}: ${f}")
  endif()
endforeach()
if(faults)
  list(JOIN faults "\n  " faults)
  message(FATAL_ERROR "${archives}:\n  ${faults}")
endif()
list(LENGTH present count)
message(STATUS "${archives}: its ${count} files are those listed")

# The tools and the recording DLLs import system DLLs only.
if(KIND MATCHES "^win")
  find_program(READOBJ NAMES llvm-readobj-14 llvm-readobj REQUIRED)
  foreach(f IN ITEMS bin/vardimox-compare.exe bin/vardimox-trace.exe bin/vardimox-cli.exe
      bin/crt_share.exe record/Vardimox.dll record/VardimoxD.dll record/vardimox-shadow.exe
      record/vardimox-shadowD.exe)
    execute_process(COMMAND ${READOBJ} --coff-imports ${root}/${f} OUTPUT_VARIABLE imports)
    string(REGEX MATCHALL "Name: [^\n]+\\.dll" dlls "${imports}")
    foreach(dll IN LISTS dlls)
      string(TOLOWER "${dll}" dll)
      if(NOT dll MATCHES "^name: (kernel32|msvcrt|ucrtbase|api-ms-win-[a-z0-9-]+|user32|advapi32)\\.dll$")
        message(FATAL_ERROR "${f} needs ${dll}, which a Windows machine does not have by itself")
      endif()
    endforeach()
  endforeach()
endif()
message(STATUS "the tools and the recording DLLs import system DLLs only")

get_filename_component(source ${CMAKE_CURRENT_LIST_DIR}/../.. ABSOLUTE)
find_program(PYTHON NAMES python3 REQUIRED)
include(${CMAKE_CURRENT_LIST_DIR}/../common.cmake)
run(${PYTHON} ${CMAKE_CURRENT_LIST_DIR}/links.py ${root})
message(STATUS "${last_output}")
# run(), and what it printed.
function(run_and_say)
  run(${ARGN})
  string(STRIP "${last_output}" out)
  message(STATUS "${out}")
endfunction()
set(samples --doc ${source}/docs/tools.md --sample cli-tour --sample cli-apart --)

if(KIND MATCHES "^win")
  # The packaged CLI finds the DLL beside it; --lib takes the debug one. (Under
  # Wine the Linux tree is drive Z:.)
  find_program(WINE NAMES wine REQUIRED)
  set(wine ${CMAKE_COMMAND} -E env WINEPREFIX=${WINEPREFIX} WINEDEBUG=-all
    WINEDLLOVERRIDES=mscoree,mshtml= ${WINE})
  run_and_say(${PYTHON} ${source}/tests/package/cli_samples.py ${samples} ${wine}
    ${root}/bin/vardimox-cli.exe)
  run_and_say(${PYTHON} ${source}/tests/package/cli_samples.py ${samples} ${wine}
    ${root}/bin/vardimox-cli.exe --lib Z:${root}/bin/VardimoxD.dll)
  set(cli ${wine} ${root}/bin/vardimox-cli.exe)
  set(picture Z:${work}/near-tie.svg)
  # The package's C LoadLibrary host, built from its examples/ against its
  # header as a host team would, beside the DLL: it loads Vardimox.dll by
  # name, then the msvcrt variant and the debug DLL by path.
  if(KIND STREQUAL "win64")
    set(gcc_name x86_64-w64-mingw32-gcc)
  else()
    set(gcc_name i686-w64-mingw32-gcc)
  endif()
  find_program(MINGW_GCC NAMES ${gcc_name} REQUIRED)
  run(${MINGW_GCC} -std=c99 -O2 -Wall -Wextra -Wpedantic -Werror -msse2 -mfpmath=sse
    -I${root}/include ${root}/examples/windows_loadlibrary.c -o ${root}/bin/windows_loadlibrary.exe)
  # (One argument: run() would split the list.)
  string(REPLACE ";" "\\;" host "${wine};${root}/bin/windows_loadlibrary.exe")
  foreach(dll IN ITEMS Vardimox.dll Z:${root}/bin/msvcrt/Vardimox.dll Z:${root}/bin/VardimoxD.dll)
    run(${CMAKE_COMMAND} "-DHOST=${host}" -DDLL=${dll}
      -P ${source}/tests/windows/loadlibrary_test.cmake)
  endforeach()
  message(STATUS "examples/windows_loadlibrary.c, built from the package, calls every entry point "
    "of bin/Vardimox.dll (by name), bin/msvcrt/Vardimox.dll and bin/VardimoxD.dll")
else()
  run_and_say(${PYTHON} ${source}/tests/package/cli_samples.py ${samples} ${root}/bin/vardimox-cli)
  set(cli ${root}/bin/vardimox-cli)
  set(picture ${work}/near-tie.svg)
endif()
# The documentation's picture of the near tie, byte for byte.
execute_process(COMMAND ${cli} --svg ${picture} circles 0 0 5 6 0 4 0 1e-9 INPUT_FILE /dev/null
  OUTPUT_FILE ${work}/near-tie.txt RESULT_VARIABLE rc)
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${work}/near-tie.svg
  ${source}/docs/img/cli-near-tie.svg RESULT_VARIABLE differ)
if(NOT rc EQUAL 0 OR NOT differ EQUAL 0)
  message(FATAL_ERROR "vardimox-cli --svg (exit ${rc}) does not draw docs/img/cli-near-tie.svg: "
    "see ${work}/near-tie.svg")
endif()
message(STATUS "vardimox-cli --svg draws docs/img/cli-near-tie.svg byte for byte")

if(NOT KIND MATCHES "^win")
  # A host built with pkg-config against each configuration, as the README
  # builds the first host: it must link and load that configuration's library
  # and print what the other prints.
  find_program(PKG_CONFIG pkg-config REQUIRED)
  find_program(CXX NAMES c++ g++ REQUIRED)
  find_program(READELF NAMES readelf REQUIRED)
  set(printed "")
  foreach(pc IN ITEMS vardimox vardimoxD)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${root}/lib/pkgconfig
      ${PKG_CONFIG} --cflags --libs ${pc} RESULT_VARIABLE rc OUTPUT_VARIABLE flags
      ERROR_VARIABLE err OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "pkg-config ${pc} in ${root}/lib/pkgconfig: ${err}")
    endif()
    separate_arguments(flags UNIX_COMMAND "${flags}")
    set(host ${work}/first_host_${pc})
    run(${CXX} -std=c++17 ${source}/examples/first_host.cpp ${flags} -Wl,-rpath,${root}/lib
      -o ${host})
    execute_process(COMMAND ${READELF} -d ${host} OUTPUT_VARIABLE dynamic)
    string(REGEX MATCHALL "Shared library: \\[libVardimox[^]]*\\]" needed "${dynamic}")
    string(REPLACE "vardimox" "Vardimox" want ${pc})
    if(NOT needed STREQUAL "Shared library: [lib${want}.so.1]")
      message(FATAL_ERROR "first_host built with pkg-config ${pc} needs ${needed}, not lib${want}.so.1")
    endif()
    execute_process(COMMAND ${host} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT rc EQUAL 0 OR NOT out MATCHES "^circles cross at ")
      message(FATAL_ERROR "first_host built with pkg-config ${pc}: exit ${rc}\n${out}${err}")
    endif()
    if(printed AND NOT out STREQUAL printed)
      message(FATAL_ERROR "first_host prints\n${out}with ${pc}, and with vardimox\n${printed}")
    endif()
    set(printed "${out}")
    list(JOIN flags " " shown)
    message(STATUS "first_host built with pkg-config ${pc} (${shown}) loads lib${want}.so.1")
  endforeach()
endif()
