# The Windows tools (vardimox-compare.exe, vardimox-trace.exe,
# vardimox-cli.exe, crt_share.exe) and examples/windows_loadlibrary.c, for a
# Windows cross tree: the DLL's toolchain has no C runtime for them, so they
# come from a second build of this source tree, configured with the MinGW-w64
# toolchain of the same architecture (cmake/toolchains/windows-mingw-*.cmake)
# and VARDIMOX_TOOLS_ONLY: the tools' own targets, with the project's
# exact-arithmetic options (vardimox_target), linked statically. The package
# trees install them; the test trees run them under Wine.
#   VARDIMOX_MINGW_TOOLS_DIR  the folder the programs land in (empty without
#                             MinGW-w64: a test tree then skips what runs them)
#   vardimox_mingw_tools      the target that builds them (on every build)
include(ExternalProject)
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(vardimox_mingw_arch x64)
  set(vardimox_mingw_gxx x86_64-w64-mingw32-g++)
else()
  set(vardimox_mingw_arch x86)
  set(vardimox_mingw_gxx i686-w64-mingw32-g++)
endif()
set(VARDIMOX_MINGW_TOOLS_DIR "")
find_program(VARDIMOX_MINGW_TOOLS_GXX NAMES ${vardimox_mingw_gxx})
if(NOT VARDIMOX_MINGW_TOOLS_GXX)
  if(VARDIMOX_PACKAGE_TOOLS)
    message(FATAL_ERROR "${vardimox_mingw_gxx} not found: the package's Windows tools are built "
      "with it (Debian: g++-mingw-w64-i686, g++-mingw-w64-x86-64)")
  endif()
  message(STATUS "${vardimox_mingw_gxx} not found: the tests of the Windows tools are skipped")
  return()
endif()
set(VARDIMOX_MINGW_TOOLS_DIR ${PROJECT_BINARY_DIR}/mingw-tools/bin)
set(vardimox_mingw_programs vardimox-compare vardimox-trace vardimox-cli crt_share
  windows_loadlibrary)
list(TRANSFORM vardimox_mingw_programs PREPEND ${VARDIMOX_MINGW_TOOLS_DIR}/)
list(TRANSFORM vardimox_mingw_programs APPEND .exe)
ExternalProject_Add(vardimox_mingw_tools
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${PROJECT_BINARY_DIR}/mingw-tools
  PREFIX ${PROJECT_BINARY_DIR}/mingw-tools-steps
  CMAKE_GENERATOR Ninja
  CMAKE_ARGS
    -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/toolchains/windows-mingw-${vardimox_mingw_arch}.cmake
    -DCMAKE_BUILD_TYPE=Release -DVARDIMOX_TOOLS_ONLY=ON -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
    -DCMAKE_RUNTIME_OUTPUT_DIRECTORY=${VARDIMOX_MINGW_TOOLS_DIR}
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${vardimox_mingw_programs}
  INSTALL_COMMAND ""
  USES_TERMINAL_CONFIGURE ON
  USES_TERMINAL_BUILD ON)
