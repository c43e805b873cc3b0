# The cross build of the Windows DLL with clang in its MSVC mode and lld-link,
# for the architecture the including file names (VARDIMOX_WINDOWS_ARCH: x86 or
# x64): MSVC name decoration, calling conventions and class layout, which is
# what the library's hosts are built with. The C runtime is used without its
# headers: the library imports atan and cos from ucrtbase.dll through the
# MinGW-w64 import library (Debian: mingw-w64-i686-dev, mingw-w64-x86-64-dev).
set(CMAKE_SYSTEM_NAME Windows)
if(VARDIMOX_WINDOWS_ARCH STREQUAL "x64")
  set(CMAKE_SYSTEM_PROCESSOR AMD64)
  set(VARDIMOX_WINDOWS_TARGET x86_64-pc-windows-msvc)
  set(vardimox_mingw_root /usr/x86_64-w64-mingw32)
else()
  set(CMAKE_SYSTEM_PROCESSOR X86)
  set(VARDIMOX_WINDOWS_TARGET i686-pc-windows-msvc)
  set(vardimox_mingw_root /usr/i686-w64-mingw32)
endif()

if(VARDIMOX_WINDOWS_DRIVER STREQUAL "clang-cl")
  # clang-cl standing in for cl.exe, lld-link for link.exe, llvm-lib for
  # lib.exe and llvm-rc for rc.exe: CMake then takes the MSVC code paths (MSVC
  # is true, cl-style options, link-style options), as for Visual Studio.
  find_program(CMAKE_C_COMPILER NAMES clang-cl-14 clang-cl REQUIRED)
  set(CMAKE_CXX_COMPILER ${CMAKE_C_COMPILER})
  find_program(CMAKE_LINKER NAMES lld-link-14 lld-link REQUIRED)
  find_program(CMAKE_AR NAMES llvm-lib-14 llvm-lib REQUIRED)
  find_program(CMAKE_MT NAMES llvm-mt-14 llvm-mt REQUIRED)
  set(CMAKE_C_FLAGS_INIT --target=${VARDIMOX_WINDOWS_TARGET})
  set(CMAKE_CXX_FLAGS_INIT --target=${VARDIMOX_WINDOWS_TARGET})
else()
  set(CMAKE_C_COMPILER clang)
  set(CMAKE_CXX_COMPILER clang++)
  set(CMAKE_C_COMPILER_TARGET ${VARDIMOX_WINDOWS_TARGET})
  set(CMAKE_CXX_COMPILER_TARGET ${VARDIMOX_WINDOWS_TARGET})
  # With the GNU-like driver CMake calls the archiver as `ar qc`; llvm-ar
  # understands that for COFF objects.
  find_program(CMAKE_AR NAMES llvm-ar-14 llvm-ar REQUIRED)
endif()
# The version resource.
find_program(CMAKE_RC_COMPILER NAMES llvm-rc-14 llvm-rc REQUIRED)

# There is no C runtime to link CMake's test programs against.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# Import libraries of the Windows system DLLs.
set(VARDIMOX_WINDOWS_LIBDIR ${vardimox_mingw_root}/lib CACHE PATH
  "Folder holding libucrtbase.a, libkernel32.a and libversion.a for ${VARDIMOX_WINDOWS_TARGET}")

include(${CMAKE_CURRENT_LIST_DIR}/windows-wine.cmake)
