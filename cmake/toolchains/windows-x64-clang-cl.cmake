# The 64-bit Windows DLL built with clang-cl standing in for cl.exe, as Visual Studio builds it.
set(VARDIMOX_WINDOWS_ARCH x64)
set(VARDIMOX_WINDOWS_DRIVER clang-cl)
include(${CMAKE_CURRENT_LIST_DIR}/windows-clang.cmake)
