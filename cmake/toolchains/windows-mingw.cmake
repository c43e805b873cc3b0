# The Windows tools of the packages (vardimox-compare.exe, vardimox-trace.exe,
# vardimox-cli.exe, crt_share.exe) built with MinGW-w64 gcc, cross from Linux,
# for the architecture the including file names (VARDIMOX_WINDOWS_ARCH: x86
# or x64). The tools need the C and C++ runtimes, which the DLL's MSVC-mode
# cross build goes without: they are linked statically, so that a host
# team's machine needs no redistributable. They never link the DLL (a GNU
# compiler cannot call its members by their MSVC names): they load it by
# path through the tools' loader. The package trees configure this toolchain
# as a second build with VARDIMOX_TOOLS_ONLY (packaging/CMakeLists.txt).
set(CMAKE_SYSTEM_NAME Windows)
if(VARDIMOX_WINDOWS_ARCH STREQUAL "x64")
  set(CMAKE_SYSTEM_PROCESSOR AMD64)
  set(vardimox_mingw x86_64-w64-mingw32)
else()
  set(CMAKE_SYSTEM_PROCESSOR X86)
  set(vardimox_mingw i686-w64-mingw32)
endif()
find_program(CMAKE_C_COMPILER NAMES ${vardimox_mingw}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${vardimox_mingw}-g++ REQUIRED)
set(CMAKE_FIND_ROOT_PATH /usr/${vardimox_mingw})
# --no-insert-timestamp: GNU ld writes the time of linking into the PE
# header; without it no two builds of a tool are the same bytes.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,--no-insert-timestamp")

include(${CMAKE_CURRENT_LIST_DIR}/windows-wine.cmake)
