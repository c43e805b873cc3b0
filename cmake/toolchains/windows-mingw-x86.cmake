# The 32-bit Windows tools built with MinGW-w64 gcc, cross from Linux.
set(VARDIMOX_WINDOWS_ARCH x86)
include(${CMAKE_CURRENT_LIST_DIR}/windows-mingw.cmake)
