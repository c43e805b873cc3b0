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
# The MSVC-style equivalents: /fp:precise (no reassociation, no contraction
# since the sources say #pragma fp_contract(off)), /arch:SSE2 on 32-bit x86;
# clang-cl also takes the clang options above through /clang:.
function(vardimox_exact_arithmetic target)
  set(x86_32 OFF)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4 AND CMAKE_SYSTEM_PROCESSOR MATCHES "^([iI][3-6]86|[xX]86)$")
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

# What every target of the project gets.
function(vardimox_target target)
  vardimox_exact_arithmetic(${target})
  vardimox_warnings(${target})
endfunction()
