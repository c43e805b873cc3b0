# The 32-bit Windows DLL built with clang++ in its MSVC mode, cross from Linux.
set(VARDIMOX_WINDOWS_ARCH x86)
set(VARDIMOX_WINDOWS_DRIVER clang)
include(${CMAKE_CURRENT_LIST_DIR}/windows-clang.cmake)
