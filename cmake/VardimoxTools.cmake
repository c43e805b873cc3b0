# Every program the tests and tools call, looked up here and nowhere else.
# A missing one skips the tests that need it, with a message.
find_program(VARDIMOX_GCC NAMES gcc)
find_program(VARDIMOX_GXX NAMES g++)
find_program(VARDIMOX_CLANG NAMES clang clang-14)
find_program(VARDIMOX_CLANGXX NAMES clang++ clang++-14)
find_program(VARDIMOX_CLANG_CL NAMES clang-cl-14 clang-cl)
# The DLL's tables (Visual Studio ships llvm-readobj with its clang tools).
find_program(VARDIMOX_READOBJ NAMES llvm-readobj-14 llvm-readobj)
# The system's python3, which has Debian's python modules, before any other.
find_program(VARDIMOX_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
find_program(VARDIMOX_PYTHON NAMES python3)
# The pictures' renderer (Debian: librsvg2-bin).
find_program(VARDIMOX_RSVG NAMES rsvg-convert)
# MinGW-w64 for the Windows hosts built with the GNU toolchain.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(VARDIMOX_MINGW_PREFIX x86_64-w64-mingw32)
else()
  set(VARDIMOX_MINGW_PREFIX i686-w64-mingw32)
endif()
find_program(VARDIMOX_MINGW_GCC NAMES ${VARDIMOX_MINGW_PREFIX}-gcc)
find_program(VARDIMOX_MINGW_GXX NAMES ${VARDIMOX_MINGW_PREFIX}-g++)
# A cross build's disassembler, for the scan for fused multiply-adds.
find_program(VARDIMOX_OBJDUMP NAMES llvm-objdump-14 llvm-objdump)
# git, for the 1.0.0 sources the baseline test builds.
find_program(VARDIMOX_GIT NAMES git)
