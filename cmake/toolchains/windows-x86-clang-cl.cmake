# Builds the 32-bit Windows DLL the way Visual Studio users do, with clang-cl
# standing in for cl.exe, lld-link for link.exe, llvm-lib for lib.exe and
# llvm-rc for rc.exe: CMake then takes the MSVC code paths (MSVC is true,
# cl-style options, link-style options). There is no Windows SDK on Linux,
# so the C runtime's math is imported through the MinGW-w64 import library
# (Debian: mingw-w64-i686-dev); on Windows the SDK's ucrt.lib serves.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR X86)

find_program(CMAKE_C_COMPILER NAMES clang-cl-14 clang-cl REQUIRED)
set(CMAKE_CXX_COMPILER ${CMAKE_C_COMPILER})
find_program(CMAKE_LINKER NAMES lld-link-14 lld-link REQUIRED)
find_program(CMAKE_AR NAMES llvm-lib-14 llvm-lib REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES llvm-rc-14 llvm-rc REQUIRED)
find_program(CMAKE_MT NAMES llvm-mt-14 llvm-mt REQUIRED)
set(CMAKE_C_FLAGS_INIT --target=i686-pc-windows-msvc)
set(CMAKE_CXX_FLAGS_INIT --target=i686-pc-windows-msvc)

# There is no C runtime to link CMake's test programs against.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

set(VARDIMOX_WINDOWS_LIBDIR /usr/i686-w64-mingw32/lib CACHE PATH
  "Folder holding libucrtbase.a, libkernel32.a and libversion.a for i686 Windows")

find_program(VARDIMOX_WINE NAMES wine)
if(VARDIMOX_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VARDIMOX_WINE})
endif()

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
