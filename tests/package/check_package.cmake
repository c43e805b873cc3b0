cmake_minimum_required(VERSION 3.25)
# The release packages hold what a host team needs, checked by listing the
# archive (scripts/test-all.sh runs this after each package workflow):
#   cmake -DKIND=win32|win64|linux -DBUILD_DIR=build/package-<kind> -P check_package.cmake
# Windows: both DLLs with the debug PDB and both import libraries, the header,
# the CMake package, the tools (needing no redistributable: their imports are
# system DLLs only) and record/ with both recording DLLs. Linux: the same for
# the shared libraries.
file(GLOB archives ${BUILD_DIR}/packages/Vardimox-*-${KIND}.zip
  ${BUILD_DIR}/packages/Vardimox-*-${KIND}-*.tar.gz ${BUILD_DIR}/packages/Vardimox-*-${KIND}.tar.gz)
list(LENGTH archives n)
if(NOT n EQUAL 1)
  message(FATAL_ERROR "expected one ${KIND} package in ${BUILD_DIR}/packages, found: ${archives}")
endif()
set(work ${BUILD_DIR}/package-check)
file(REMOVE_RECURSE ${work})
file(ARCHIVE_EXTRACT INPUT ${archives} DESTINATION ${work})
file(GLOB root LIST_DIRECTORIES true ${work}/*)

set(common include/Vardimox.h lib/cmake/Vardimox/VardimoxConfig.cmake
  lib/cmake/Vardimox/VardimoxConfigVersion.cmake lib/cmake/Vardimox/VardimoxTargets.cmake
  lib/cmake/Vardimox/VardimoxTargets-release.cmake lib/cmake/Vardimox/VardimoxTargets-debug.cmake
  share/doc/Vardimox/LICENSE)
if(KIND MATCHES "^win")
  set(wanted bin/Vardimox.dll bin/VardimoxD.dll bin/VardimoxD.pdb lib/Vardimox.lib
    lib/VardimoxD.lib bin/vardimox-compare.exe bin/vardimox-trace.exe record/Vardimox.dll
    record/VardimoxD.dll)
else()
  set(wanted lib/libVardimox.so.1 lib/libVardimoxD.so.1 bin/vardimox-compare bin/vardimox-trace
    bin/vardimox-cli record/libVardimox.so.1 record/libVardimoxD.so.1)
endif()
foreach(f IN LISTS common wanted)
  if(NOT EXISTS ${root}/${f})
    message(FATAL_ERROR "${f} missing from ${archives}")
  endif()
endforeach()

# The tools and the recording DLLs import system DLLs only.
if(KIND MATCHES "^win")
  find_program(READOBJ NAMES llvm-readobj-14 llvm-readobj REQUIRED)
  foreach(f IN ITEMS bin/vardimox-compare.exe bin/vardimox-trace.exe record/Vardimox.dll
      record/VardimoxD.dll)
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
message(STATUS "${archives} holds everything listed")
