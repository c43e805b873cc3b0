# Compile settings shared by every target that computes.
#
# Two families of drivers: GNU-style (gcc, clang, clang++ --target=...-msvc)
# and MSVC-style (cl.exe, clang-cl), which CMake reports as MSVC.

# Exact arithmetic: one IEEE double rounding per operation, in source order.
#  -ffp-contract=off  GCC fuses a*b + c into one multiply-add (one rounding
#                     instead of two) whenever the target has FMA; clang does
#                     so inside an expression.
#  -fno-fast-math     in case a toolchain or a user's flags turn it on.
#  -fno-math-errno    sqrt need not set errno, so it is always the IEEE
#                     instruction, never a call into the C library.
#  -fno-builtin-atan -fno-builtin-cos  the crossing is cos(atan(m)) as the C
#                     library computes the two; without errno GCC would fold
#                     the pair into 1/sqrt(m*m + 1), which rounds differently.
#  -msse2 -mfpmath=sse  on 32-bit x86 the default x87 unit keeps intermediates
#                     in 80 bits and rounds them twice; SSE2 rounds once, to
#                     double, like every 64-bit target.
#  -fexcess-precision=fast  where the compiler offers it (GCC): in strict ISO C
#                     modes GCC otherwise evaluates float arithmetic in double
#                     on s390x (FLT_EVAL_METHOD 1), which decides the
#                     single-precision comparisons differently.
# The MSVC-style equivalents: /fp:precise (no reassociation, no contraction
# since the sources say #pragma fp_contract(off)), /arch:SSE2 on 32-bit x86;
# clang-cl also takes the clang options above through /clang:.
# Flags a user or a toolchain file adds that would change results. The
# project's own options come after them on every compile line and override
# most (-ffp-contract=fast, -ffinite-math-only, -fno-signed-zeros,
# -freciprocal-math, -fassociative-math, -mfpmath=387). Fast math cannot be
# overridden: on a link line GCC and clang add crtfastmath.o for it, whose
# start-up code switches the processor to flush subnormals to zero, in the
# library itself and so in every host that loads it. The build stops.
if(NOT MSVC)
  set(vardimox_flag_vars CMAKE_C_FLAGS CMAKE_CXX_FLAGS CMAKE_SHARED_LINKER_FLAGS
    CMAKE_EXE_LINKER_FLAGS CMAKE_MODULE_LINKER_FLAGS)
  foreach(config IN ITEMS DEBUG RELEASE RELWITHDEBINFO MINSIZEREL ${CMAKE_BUILD_TYPE}
      ${CMAKE_CONFIGURATION_TYPES})
    string(TOUPPER "${config}" config)
    list(APPEND vardimox_flag_vars CMAKE_C_FLAGS_${config} CMAKE_CXX_FLAGS_${config}
      CMAKE_SHARED_LINKER_FLAGS_${config})
  endforeach()
  list(REMOVE_DUPLICATES vardimox_flag_vars)
  foreach(var IN LISTS vardimox_flag_vars)
    if(" ${${var}} " MATCHES " (-ffast-math|-Ofast|-funsafe-math-optimizations) ")
      message(FATAL_ERROR
        "${var} holds ${CMAKE_MATCH_1}. Vardimox cannot be built with it: the compiler "
        "would link crtfastmath.o into the library, which makes every host that loads it "
        "flush subnormal numbers to zero, and the library's results depend on them. "
        "Remove ${CMAKE_MATCH_1}; the library's own options already give it the fastest "
        "exact code.")
    endif()
  endforeach()
endif()

include(CheckCompilerFlag)
foreach(lang IN ITEMS C CXX)
  if(NOT MSVC AND CMAKE_${lang}_COMPILER_LOADED)
    check_compiler_flag(${lang} -fexcess-precision=fast VARDIMOX_${lang}_EXCESS_PRECISION_FAST)
  endif()
endforeach()

function(vardimox_exact_arithmetic target)
  set(x86_32 OFF)
  # 32-bit x86, including a -m32 build on an x86-64 machine.
  if(CMAKE_SIZEOF_VOID_P EQUAL 4 AND
     CMAKE_SYSTEM_PROCESSOR MATCHES "^([iI][3-6]86|[xX]86|x86_64|AMD64|amd64)$")
    set(x86_32 ON)
  endif()
  if(MSVC)
    target_compile_options(${target} PRIVATE /fp:precise)
    if(x86_32)
      target_compile_options(${target} PRIVATE /arch:SSE2)
    endif()
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
      target_compile_options(${target} PRIVATE /clang:-ffp-contract=off /clang:-fno-math-errno
        /clang:-fno-builtin-atan /clang:-fno-builtin-cos)
    endif()
  else()
    target_compile_options(${target} PRIVATE -ffp-contract=off -fno-fast-math -fno-math-errno
      -fno-builtin-atan -fno-builtin-cos)
    foreach(lang IN ITEMS C CXX)
      if(VARDIMOX_${lang}_EXCESS_PRECISION_FAST)
        target_compile_options(${target} PRIVATE
          $<$<COMPILE_LANGUAGE:${lang}>:-fexcess-precision=fast>)
      endif()
    endforeach()
    if(x86_32)
      target_compile_options(${target} PRIVATE -msse2 -mfpmath=sse)
    endif()
  endif()
endfunction()

function(vardimox_warnings target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4)
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  endif()
endfunction()

# No exceptions and no RTTI: nothing of the C++ runtime is needed at run time.
function(vardimox_no_cxx_runtime target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /GR- /EHs-c-)
  else()
    target_compile_options(${target} PRIVATE -fno-exceptions -fno-rtti)
  endif()
endfunction()

# Debug information and __FILE__ name the sources and the build tree by
# fixed names, so that a build does not depend on the folder it is made in:
# the sources as "." (a debugger maps "." back to a checkout).
#  - GCC and clang for Linux: the build tree, the compile's working folder, is
#    "build". Its mapping comes second: the tree may lie inside the sources,
#    and GCC takes the last mapping that matches (clang the longest).
#  - clang for Windows (CodeView): the compile's folder is "." itself, so that
#    the compiler's command line, which CodeView records in every object,
#    holds no path of the build tree either.
#  - cl.exe has no such option; its debug builds name their folders.
#  - MinGW-w64 gcc (the Windows tools) writes DWARF as on Linux.
function(vardimox_prefix_map target)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "MSVC")
    return()
  endif()
  if(WIN32 AND NOT MINGW)
    set(options -ffile-compilation-dir=. "-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.")
  else()
    set(options "-ffile-prefix-map=${PROJECT_SOURCE_DIR}=."
      "-ffile-prefix-map=${PROJECT_BINARY_DIR}=build")
  endif()
  if(MSVC)
    list(TRANSFORM options PREPEND /clang:)
  endif()
  target_compile_options(${target} PRIVATE ${options})
endfunction()

# The library's C++ sources refuse a wider evaluation themselves (arith.h);
# the C hosts and examples are checked here, in strict ISO C (the mode where
# GCC evaluates wider on s390x) with the options every target gets.
if(NOT MSVC AND CMAKE_C_COMPILER_LOADED)
  include(CheckCSourceCompiles)
  set(vardimox_c_check_flags -std=c11 -ffp-contract=off -fno-fast-math -fno-math-errno)
  if(VARDIMOX_C_EXCESS_PRECISION_FAST)
    list(APPEND vardimox_c_check_flags -fexcess-precision=fast)
  endif()
  if(CMAKE_SIZEOF_VOID_P EQUAL 4 AND
     CMAKE_SYSTEM_PROCESSOR MATCHES "^([iI][3-6]86|[xX]86|x86_64|AMD64|amd64)$")
    list(APPEND vardimox_c_check_flags -msse2 -mfpmath=sse)
  endif()
  list(JOIN vardimox_c_check_flags " " vardimox_c_check_flags)
  set(CMAKE_REQUIRED_FLAGS "${vardimox_c_check_flags}")
  set(CMAKE_REQUIRED_QUIET ON)
  # The compiler's own macro first: a cross build may have no C headers.
  check_c_source_compiles("
#if defined(__FLT_EVAL_METHOD__)
#if __FLT_EVAL_METHOD__ != 0
#error wider evaluation
#endif
#else
#include <float.h>
#if !defined(FLT_EVAL_METHOD) || FLT_EVAL_METHOD != 0
#error wider evaluation
#endif
#endif
int main(void) { return 0; }" VARDIMOX_C_EVALUATES_IN_TYPE)
  unset(CMAKE_REQUIRED_FLAGS)
  unset(CMAKE_REQUIRED_QUIET)
  if(NOT VARDIMOX_C_EVALUATES_IN_TYPE)
    message(FATAL_ERROR
      "${CMAKE_C_COMPILER} evaluates C float and double arithmetic in a wider type "
      "(FLT_EVAL_METHOD is not 0 with ${vardimox_c_check_flags}): the C hosts' comparisons "
      "of the library's results would not be the ones a host makes.")
  endif()
endif()
