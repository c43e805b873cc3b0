# Cross-compiles for 32-bit Windows with clang in its MSVC mode and lld-link:
# MSVC name decoration, the __thiscall member convention and MSVC class layout,
# which is what the library's hosts are built with. The C runtime is used
# without its headers: the library imports sqrt, atan and cos from
# ucrtbase.dll through the MinGW-w64 import library.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR X86)

set(VARDIMOX_WINDOWS_TARGET i686-pc-windows-msvc)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET ${VARDIMOX_WINDOWS_TARGET})
set(CMAKE_CXX_COMPILER_TARGET ${VARDIMOX_WINDOWS_TARGET})

# With the GNU-like driver CMake calls the archiver as `ar qc`; llvm-ar
# understands that for COFF objects.
find_program(CMAKE_AR NAMES llvm-ar-14 llvm-ar REQUIRED)
find_program(VARDIMOX_READOBJ NAMES llvm-readobj-14 llvm-readobj)
# The version resource.
find_program(CMAKE_RC_COMPILER NAMES llvm-rc-14 llvm-rc REQUIRED)

# There is no C runtime to link CMake's test programs against.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# Import libraries of the Windows system DLLs (Debian: mingw-w64-i686-dev).
set(VARDIMOX_WINDOWS_LIBDIR /usr/i686-w64-mingw32/lib CACHE PATH
  "Folder holding libucrtbase.a and libkernel32.a for i686 Windows")

find_program(VARDIMOX_WINE NAMES wine)
if(VARDIMOX_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VARDIMOX_WINE})
endif()

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
