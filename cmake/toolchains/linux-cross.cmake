# The Linux library for another processor, cross from an x86-64 Debian machine,
# for the triple the including file names (VARDIMOX_CROSS_TRIPLE) on the
# processor it names (VARDIMOX_CROSS_PROCESSOR). clang builds it with
# --target; the target's C and C++ libraries are Debian's cross packages
# (libc6-dev-<arch>-cross, libstdc++-12-dev-<arch>-cross,
# libgcc-12-dev-<arch>-cross) under /usr/<triple>, where clang finds them by
# itself. Programs run under qemu-user, with that folder as the loader's root.
# GoogleTest is built for the target from Debian's sources (googletest) by
# linux-cross-gtest.cmake, which the project includes right after project().
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${VARDIMOX_CROSS_PROCESSOR})
set(vardimox_cross_root /usr/${VARDIMOX_CROSS_TRIPLE})

set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET ${VARDIMOX_CROSS_TRIPLE})
set(CMAKE_CXX_COMPILER_TARGET ${VARDIMOX_CROSS_TRIPLE})
# The tests and tools are C++17 without saying so, as g++ 12 compiles by
# default; clang 14's default is C++14.
set(CMAKE_CXX_STANDARD 17)
if(VARDIMOX_CROSS_LINKER STREQUAL "lld")
  foreach(kind IN ITEMS EXE SHARED MODULE)
    set(CMAKE_${kind}_LINKER_FLAGS_INIT -fuse-ld=lld)
  endforeach()
endif()
# Otherwise clang calls <triple>-ld, GNU ld of binutils-<triple>.

find_program(VARDIMOX_QEMU NAMES qemu-${VARDIMOX_CROSS_QEMU} REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${VARDIMOX_QEMU} -L ${vardimox_cross_root})

set(CMAKE_FIND_ROOT_PATH ${vardimox_cross_root})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_PROJECT_Vardimox_INCLUDE ${CMAKE_CURRENT_LIST_DIR}/linux-cross-gtest.cmake)
