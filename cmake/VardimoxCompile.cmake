# Compile settings shared by every target that computes.

# Exact arithmetic: one IEEE double rounding per operation, in source order.
#  -ffp-contract=off  GCC fuses a*b + c into one multiply-add (one rounding
#                     instead of two) whenever the target has FMA; clang does
#                     so inside an expression.
#  -fno-fast-math     in case a toolchain or a user's flags turn it on.
#  -fno-math-errno    sqrt need not set errno, so it is always the IEEE
#                     instruction, never a call into the C library.
#  -msse2 -mfpmath=sse  on 32-bit x86 the default x87 unit keeps intermediates
#                     in 80 bits and rounds them twice; SSE2 rounds once, to
#                     double, like every 64-bit target.
function(vardimox_exact_arithmetic target)
  target_compile_options(${target} PRIVATE -ffp-contract=off -fno-fast-math -fno-math-errno)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4 AND CMAKE_SYSTEM_PROCESSOR MATCHES "^([iI][3-6]86|[xX]86)$")
    target_compile_options(${target} PRIVATE -msse2 -mfpmath=sse)
  endif()
endfunction()

function(vardimox_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
endfunction()

# What every target of the project gets.
function(vardimox_target target)
  vardimox_exact_arithmetic(${target})
  vardimox_warnings(${target})
endfunction()
