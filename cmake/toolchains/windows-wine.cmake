# The end of both Windows cross toolchains (windows-clang.cmake for the DLLs,
# windows-mingw.cmake for the tools): the programs they build run under Wine,
# CMake's emulator for the tests, and libraries and headers are looked for
# in the target's root alone, programs on the build machine.
find_program(VARDIMOX_WINE NAMES wine)
if(VARDIMOX_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VARDIMOX_WINE})
endif()

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
