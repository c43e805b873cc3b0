# Settings for the Windows builds, whichever driver compiles them:
#  - clang++ in its MSVC mode, cross from Linux (cmake/toolchains/windows-x86.cmake);
#  - clang-cl standing in for cl.exe, cross from Linux
#    (cmake/toolchains/windows-x86-clang-cl.cmake);
#  - Visual Studio's cl.exe and link.exe, natively (-A Win32, or Ninja from a
#    developer prompt).
# Every one gives the same Vardimox.dll: MSVC names and calling conventions,
# no C runtime of its own, imports of atan and cos alone, from the C runtime
# VARDIMOX_WINDOWS_CRT names.

# A GNU toolchain for Windows (MinGW-w64 gcc or clang) cannot produce the
# MSVC-encoded member names the DLL's hosts call.
if(MINGW OR NOT (MSVC OR CMAKE_CXX_SIMULATE_ID STREQUAL "MSVC"))
  message(FATAL_ERROR
    "Vardimox.dll exports CFloatPoint's members under MSVC names, which a MinGW "
    "toolchain cannot produce. Build the DLL with Visual Studio (cl.exe), clang-cl, or "
    "the cross toolchain cmake/toolchains/windows-x86.cmake; MinGW hosts then use the "
    "DLL through its C view (see the README).")
endif()

# The platform module links every program against kernel32, user32 and the
# rest by name; the library needs none of them.
set(CMAKE_C_STANDARD_LIBRARIES "")
set(CMAKE_CXX_STANDARD_LIBRARIES "")

# The DLL and the programs that load it share one folder, where the loader
# finds the DLL.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)

if(MSVC)
  # MSVC's debug flags check the stack at run time (/RTC1), through helpers
  # of the C runtime the DLL does not link; and link incrementally, which
  # leaves padding that differs from link to link.
  foreach(lang IN ITEMS C CXX)
    foreach(config IN ITEMS DEBUG RELWITHDEBINFO)
      string(REGEX REPLACE "[/-]RTC[1csu]*" "" CMAKE_${lang}_FLAGS_${config}
        "${CMAKE_${lang}_FLAGS_${config}}")
    endforeach()
  endforeach()
  foreach(kind IN ITEMS SHARED EXE)
    foreach(config IN ITEMS DEBUG RELWITHDEBINFO)
      string(REGEX REPLACE "[/-][Ii][Nn][Cc][Rr][Ee][Mm][Ee][Nn][Tt][Aa][Ll](:[A-Za-z]+)?" ""
        CMAKE_${kind}_LINKER_FLAGS_${config} "${CMAKE_${kind}_LINKER_FLAGS_${config}}")
      string(APPEND CMAKE_${kind}_LINKER_FLAGS_${config} " /INCREMENTAL:NO")
    endforeach()
  endforeach()
endif()

# Whose atan and cos the DLL calls: the one choice of C runtime, which gives
# the last bits of every crossing of circles whose centres differ in both
# coordinates, and decides the oldest Windows the DLL loads on.
#   ucrt    the Universal C runtime, ucrtbase.dll: part of Windows 10 and 11,
#           an update on Vista SP2, 7 SP1, 8 and 8.1. Headers say 6.0.
#   msvcrt  the system's msvcrt.dll, part of every Windows since 2000, the
#           runtime of hosts built with older toolchains. Headers say 5.01
#           (Windows XP) on x86, 5.02 (XP x64, Server 2003) on x64.
set(VARDIMOX_WINDOWS_CRT ucrt CACHE STRING
  "The C runtime the Windows DLL imports atan and cos from: ucrt (ucrtbase.dll) or msvcrt (msvcrt.dll)")
set_property(CACHE VARDIMOX_WINDOWS_CRT PROPERTY STRINGS ucrt msvcrt)
if(VARDIMOX_WINDOWS_CRT STREQUAL "ucrt")
  set(VARDIMOX_CRT_DLL ucrtbase.dll)
  set(VARDIMOX_WINDOWS_OS_VERSION 6.0)
elseif(VARDIMOX_WINDOWS_CRT STREQUAL "msvcrt")
  set(VARDIMOX_CRT_DLL msvcrt.dll)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(VARDIMOX_WINDOWS_OS_VERSION 5.02)
  else()
    set(VARDIMOX_WINDOWS_OS_VERSION 5.01)
  endif()
else()
  message(FATAL_ERROR
    "VARDIMOX_WINDOWS_CRT is '${VARDIMOX_WINDOWS_CRT}': ucrt (ucrtbase.dll) or msvcrt (msvcrt.dll)")
endif()

# Import libraries of the system DLLs: the MinGW-w64 ones from a folder for
# the cross builds (there is no Windows SDK on Linux), else the Windows SDK's.
if(VARDIMOX_WINDOWS_LIBDIR)
  if(VARDIMOX_WINDOWS_CRT STREQUAL "ucrt")
    set(VARDIMOX_CRT_MATH ${VARDIMOX_WINDOWS_LIBDIR}/libucrtbase.a)
  else()
    set(VARDIMOX_CRT_MATH ${VARDIMOX_WINDOWS_LIBDIR}/libmsvcrt.a)
  endif()
  set(VARDIMOX_KERNEL32 ${VARDIMOX_WINDOWS_LIBDIR}/libkernel32.a)
  set(VARDIMOX_VERSION_LIB ${VARDIMOX_WINDOWS_LIBDIR}/libversion.a)
  foreach(lib IN ITEMS VARDIMOX_CRT_MATH VARDIMOX_KERNEL32 VARDIMOX_VERSION_LIB)
    if(NOT EXISTS ${${lib}})
      message(FATAL_ERROR
        "${${lib}} not found (Debian packages mingw-w64-i686-dev, mingw-w64-x86-64-dev)")
    endif()
  endforeach()
elseif(VARDIMOX_WINDOWS_CRT STREQUAL "ucrt")
  # ucrt.lib imports the Universal C runtime.
  set(VARDIMOX_CRT_MATH ucrt.lib)
  set(VARDIMOX_KERNEL32 kernel32.lib)
  set(VARDIMOX_VERSION_LIB version.lib)
else()
  # The Windows SDK has no import library of the system's msvcrt.dll (its
  # msvcrt.lib starts the Visual C++ runtime DLLs): lib.exe makes one from a
  # two-name module definition. (Options with a dash: llvm-lib on Linux would
  # read /def:/path as a file.)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(vardimox_machine X64)
  else()
    set(vardimox_machine X86)
  endif()
  set(vardimox_def ${PROJECT_BINARY_DIR}/vardimox_msvcrt_math.def)
  file(WRITE ${vardimox_def} "LIBRARY msvcrt.dll\nEXPORTS\n    atan\n    cos\n")
  set(VARDIMOX_CRT_MATH ${PROJECT_BINARY_DIR}/vardimox_msvcrt_math.lib)
  add_custom_command(OUTPUT ${VARDIMOX_CRT_MATH}
    COMMAND ${CMAKE_AR} -nologo -def:${vardimox_def} -machine:${vardimox_machine}
      -out:${VARDIMOX_CRT_MATH}
    DEPENDS ${vardimox_def} VERBATIM)
  add_custom_target(vardimox_msvcrt_math DEPENDS ${VARDIMOX_CRT_MATH})
  set(VARDIMOX_KERNEL32 kernel32.lib)
  set(VARDIMOX_VERSION_LIB version.lib)
endif()

if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(VARDIMOX_DLL_ENTRY DllMain@12)
else()
  set(VARDIMOX_DLL_ENTRY DllMain)
endif()

# What every Windows target needs: no C runtime headers, start-up code or
# helpers (exceptions, RTTI, stack probes, the security cookie), and no time
# stamps, so that two builds give the same bytes. (atan and cos stay calls to
# the declared imports through vardimox_exact_arithmetic's options: as
# builtins they would become calls to names the import library lacks.)
function(vardimox_windows_freestanding target)
  target_compile_definitions(${target} PRIVATE VARDIMOX_FREESTANDING_CRT)
  vardimox_no_cxx_runtime(${target})
  if(MSVC)
    target_compile_options(${target} PRIVATE /GS- /Gs2147483647 /Zl /Brepro)
    target_link_options(${target} PRIVATE /NODEFAULTLIB /Brepro /MANIFEST:NO)
  else()
    target_compile_options(${target} PRIVATE -mno-stack-arg-probe)
    target_link_options(${target} PRIVATE -fuse-ld=lld -nostdlib LINKER:/nodefaultlib
      LINKER:/Brepro)
  endif()
  # The MinGW import libraries carry no SEH tables.
  if(VARDIMOX_WINDOWS_LIBDIR AND CMAKE_SIZEOF_VOID_P EQUAL 4)
    target_link_options(${target} PRIVATE LINKER:/safeseh:no)
  endif()
endfunction()

# How the DLL's code is generated, for the DLL and for the benchmark's copy of
# its entry points. Arguments come by value on the stack, stored by the host
# one double at a time. clang's SLP vectorizer would load pairs of them with
# one 16-byte load, which the processor cannot forward from two 8-byte stores:
# a stall of a dozen cycles or more per pair, on every call. Scalar loads
# forward; the arithmetic is the same, lane for lane.
function(vardimox_windows_codegen target)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    if(MSVC)
      target_compile_options(${target} PRIVATE /clang:-fno-slp-vectorize)
    else()
      target_compile_options(${target} PRIVATE -fno-slp-vectorize)
    endif()
  endif()
endfunction()

# The DLL: its entry routine is DllMain, its only imports the math functions
# of the C runtime; a version resource; the debug build gets a PDB.
function(vardimox_windows_dll target)
  vardimox_windows_freestanding(${target})
  vardimox_windows_codegen(${target})
  target_link_options(${target} PRIVATE LINKER:/entry:${VARDIMOX_DLL_ENTRY})
  # The DLL names its PDB by file name alone (a debugger looks beside the DLL
  # and in its symbol path), not by the build tree's absolute path, so that
  # the DLL does not depend on the folder it was built in. lld-link also
  # writes the PDB's relative paths against a fixed folder, not its own.
  if(NOT MSVC)
    # MSVC-style links write the PDB by themselves; CMake names it for this
    # link too, relative to the build tree.
    target_link_options(${target} PRIVATE
      $<$<CONFIG:Debug>:LINKER:/debug>
      $<$<CONFIG:Debug>:LINKER:/pdbaltpath:%_PDB%>
      $<$<CONFIG:Debug>:LINKER:/pdbsourcepath:C:/vardimox>)
  else()
    target_link_options(${target} PRIVATE $<$<CONFIG:Debug,RelWithDebInfo>:/PDBALTPATH:%_PDB%>)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
      target_link_options(${target} PRIVATE
        $<$<CONFIG:Debug,RelWithDebInfo>:/pdbsourcepath:C:/vardimox>)
    endif()
  endif()
  target_link_libraries(${target} PRIVATE ${VARDIMOX_CRT_MATH})
  if(TARGET vardimox_msvcrt_math)
    add_dependencies(${target} vardimox_msvcrt_math)
  endif()
  vardimox_windows_os_version(${target})
  # The test fixtures stand in for Vardimox.dll, and say so.
  vardimox_windows_version(${target} Vardimox "Vardimox plane geometry library")
endfunction()

# The oldest Windows the variant loads on, in the PE headers of a DLL:
# link.exe and lld-link write the version given here as both the subsystem
# and the operating system version. (LINKER: would split the option at its
# comma.)
function(vardimox_windows_os_version target)
  if(MSVC)
    target_link_options(${target} PRIVATE /SUBSYSTEM:WINDOWS,${VARDIMOX_WINDOWS_OS_VERSION})
  else()
    target_link_options(${target} PRIVATE
      "SHELL:-Xlinker /subsystem:windows,${VARDIMOX_WINDOWS_OS_VERSION}")
  endif()
endfunction()

# vardimox_windows_version(<target> <file target> <description>): the
# version resource of a DLL, one per configuration (the debug DLL carries
# VS_FF_DEBUG and its own file name), with the file names of <file target>.
function(vardimox_windows_version target VARDIMOX_RC_FILE VARDIMOX_RC_DESCRIPTION)
  set(VARDIMOX_RC_VERSION_COMMAS
    "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
  # Named after the target: a folder may hold several DLLs (the test fixtures).
  configure_file(${PROJECT_SOURCE_DIR}/src/frame/version.rc.in
    ${CMAKE_CURRENT_BINARY_DIR}/${target}-version.rc.genex @ONLY)
  file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${target}-version-$<CONFIG>.rc
    INPUT ${CMAKE_CURRENT_BINARY_DIR}/${target}-version.rc.genex TARGET ${target})
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${target}-version-$<CONFIG>.rc)
endfunction()

# vardimox_version_host(<name> <dll target>): the program that reads the
# version resource of <dll target> as Windows shows it and holds it to the
# project's version, configuration and C runtime (tests/windows).
function(vardimox_version_host name dll)
  add_executable(${name} ${PROJECT_SOURCE_DIR}/tests/windows/version_host.cpp)
  target_compile_definitions(${name} PRIVATE
    VARDIMOX_DLL_NAME="$<TARGET_FILE_NAME:${dll}>"
    VARDIMOX_VERSION="${PROJECT_VERSION}"
    VARDIMOX_VERSION_MAJOR=${PROJECT_VERSION_MAJOR}
    VARDIMOX_VERSION_MINOR=${PROJECT_VERSION_MINOR}
    VARDIMOX_VERSION_PATCH=${PROJECT_VERSION_PATCH}
    VARDIMOX_DEBUG_BUILD=$<CONFIG:Debug>
    VARDIMOX_CRT_DLL="${VARDIMOX_CRT_DLL}")
  target_link_libraries(${name} PRIVATE ${VARDIMOX_VERSION_LIB})
  add_dependencies(${name} ${dll})
endfunction()

# A console program without the C runtime's start-up: its entry is
# mainCRTStartup, it talks to the console through kernel32.
function(vardimox_windows_console target)
  vardimox_windows_freestanding(${target})
  target_link_options(${target} PRIVATE LINKER:/entry:mainCRTStartup LINKER:/subsystem:console)
  target_link_libraries(${target} PRIVATE ${VARDIMOX_KERNEL32} ${VARDIMOX_CRT_MATH})
  if(TARGET vardimox_msvcrt_math)
    add_dependencies(${target} vardimox_msvcrt_math)
  endif()
endfunction()

# Cross-built hosts run under Wine, in a prefix made once before them by the
# windows.prefix test; on Windows itself they run as they are.
# vardimox_windows_test(<test>...) gives tests that run a Windows program the
# prefix. A prefix is about 1.2 GB, nearly all of a Windows test tree: the
# presets give every tree of one architecture the same one (build/wine-x86,
# build/wine-x64), which the first tree to need it makes; by default a tree
# has its own.
set(VARDIMOX_WINE_PREFIX "${PROJECT_BINARY_DIR}/wineprefix" CACHE PATH
  "The Wine prefix the cross-built Windows programs run in (shared by trees of one architecture)")
set(VARDIMOX_WINE_ENV "")
if(CMAKE_CROSSCOMPILING)
  set(VARDIMOX_WINE_ENV
    "WINEPREFIX=${VARDIMOX_WINE_PREFIX}"
    "WINEDEBUG=-all"
    "WINEDLLOVERRIDES=mscoree,mshtml=")
endif()
function(vardimox_windows_test)
  if(CMAKE_CROSSCOMPILING)
    foreach(test IN LISTS ARGN)
      set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT ${VARDIMOX_WINE_ENV})
      set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED wine)
    endforeach()
  endif()
endfunction()
