// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// What every computing source of the library includes first: the guards that
// the compiler rounds each double operation to double, in source order, with
// IEEE semantics; the square root as the IEEE operation; and the two C library
// functions the arithmetic calls.
#ifndef VARDIMOX_SRC_FRAME_ARITH_H
#define VARDIMOX_SRC_FRAME_ARITH_H

// Hosts rely on every result being the IEEE double result of each operation
// in turn. On 32-bit x86 the x87 unit keeps intermediates in 80 bits and
// rounds them a second time on the way to memory (double rounding), which
// moves last bits and decides tangency tests differently; the build must use
// SSE2 there. FLT_EVAL_METHOD tells which a GNU-style compiler does; cl.exe
// says it through _M_IX86_FP (2: SSE2), and evaluates in double with it
// (MinGW's g++ defines cl.exe's _M_IX86 too, but not _M_IX86_FP).
// Elsewhere GCC evaluates float arithmetic in double in strict ISO modes on
// s390x (FLT_EVAL_METHOD 1) unless -fexcess-precision=fast, which the build
// passes wherever the compiler offers it; a float comparison evaluated in
// double decides the single-precision tests differently.
#if defined(_M_IX86) && defined(_MSC_VER) && (!defined(_M_IX86_FP) || _M_IX86_FP < 2)
#error                                                                                             \
    "double expressions must be evaluated in double precision (build with /arch:SSE2, or -msse2 -mfpmath=sse)"
#endif
#if defined(__FLT_EVAL_METHOD__)
#if __FLT_EVAL_METHOD__ != 0
#error                                                                                             \
    "float and double expressions must be evaluated in their own precision (build with -msse2 -mfpmath=sse on 32-bit x86, -fexcess-precision=fast elsewhere)"
#endif
#elif !defined(_MSC_VER)
#include <float.h>
#if FLT_EVAL_METHOD != 0
#error                                                                                             \
    "float and double expressions must be evaluated in their own precision (build with -msse2 -mfpmath=sse on 32-bit x86, -fexcess-precision=fast elsewhere)"
#endif
#endif

// Every option that lets the compiler reassociate, drop signed zeros, assume
// no NaN or infinity, or use reciprocals changes results the hosts rely on.
#if defined(__FAST_MATH__) || defined(_M_FP_FAST)
#error "the library must not be built with fast floating-point math (-ffast-math, -Ofast, /fp:fast)"
#endif
#if defined(__FINITE_MATH_ONLY__) && __FINITE_MATH_ONLY__
#error "the library must not be built with -ffinite-math-only: NaN and infinity flow through it"
#endif
#if defined(__NO_SIGNED_ZEROS__)
#error                                                                                             \
    "the library must not be built with -fno-signed-zeros: the sign of a zero is part of a result"
#endif
#if defined(__RECIPROCAL_MATH__)
#error "the library must not be built with -freciprocal-math"
#endif
#if defined(__ASSOCIATIVE_MATH__)
#error "the library must not be built with -fassociative-math"
#endif

// A compiler that contracts a*b + c into one fused multiply-add rounds once
// where the arithmetic rounds twice. The build passes -ffp-contract=off; the
// pragmas keep the sources right under a build that forgets it.
#if defined(__clang__)
#pragma clang fp contract(off)
#elif defined(_MSC_VER)
#pragma fp_contract(off)
#endif

// The square root must be the IEEE operation (sqrtsd), rounded once, in every
// build. A call to the C library's sqrt is not: a library may compute it on
// the x87 unit, which rounds twice under a host whose x87 control word asks
// for 64-bit precision (MinGW's start-up code sets it). GNU-style compilers
// inline __builtin_sqrt as the instruction at every optimisation level once
// errno need not be set; cl.exe gets the SSE2 intrinsic.
#if (defined(__GNUC__) || defined(__clang__)) && !defined(__NO_MATH_ERRNO__)
#error "the library must be built with -fno-math-errno, so that sqrt is the IEEE instruction"
#endif
#if defined(_MSC_VER) && !defined(__clang__) && (defined(_M_IX86) || defined(_M_X64))
#include <emmintrin.h>
#endif

#if defined(VARDIMOX_FREESTANDING_CRT)
// The Windows build compiles without the C runtime's headers and imports the
// functions from its DLL.
extern "C" {
__declspec(dllimport) double __cdecl atan(double);
__declspec(dllimport) double __cdecl cos(double);
}
#else
#include <math.h>
#endif
#if defined(_MSC_VER) && !defined(__clang__)
// Calls to the C runtime's atan and cos, never cl.exe's inline forms of them.
#pragma function(atan, cos)
#endif

// The representation the arithmetic assumes: IEEE 754 binary32 and binary64,
// with a double too large for float converting to infinity (1e39 does in the
// pair test). <limits> tells; where the cross build has no C++ library
// headers, the compiler's own description of the formats does.
#if defined(__has_include)
#if __has_include(<limits>) && (!defined(VARDIMOX_FREESTANDING_CRT) || !defined(__clang__))
#include <limits>
static_assert(std::numeric_limits<float>::is_iec559, "float must be IEEE 754 binary32");
static_assert(std::numeric_limits<double>::is_iec559, "double must be IEEE 754 binary64");
#define VARDIMOX_IEC559_CHECKED 1
#endif
#endif
#if !defined(VARDIMOX_IEC559_CHECKED) && defined(__FLT_MANT_DIG__)
static_assert(__FLT_MANT_DIG__ == 24 && __FLT_MAX_EXP__ == 128 && __FLT_HAS_INFINITY__,
              "float must be IEEE 754 binary32");
static_assert(__DBL_MANT_DIG__ == 53 && __DBL_MAX_EXP__ == 1024 && __DBL_HAS_INFINITY__,
              "double must be IEEE 754 binary64");
#endif

// The routines' arithmetic lives in inline functions that the exported entry
// points and the benchmark's floor share. They are always inlined: a copy left
// out of line would cost every call a second call, with its arguments copied
// once more on the stack (seen with clang for Windows).
#if defined(__GNUC__) || defined(__clang__)
#define VARDIMOX_INLINE inline __attribute__((always_inline))
#elif defined(_MSC_VER)
#define VARDIMOX_INLINE __forceinline
#else
#define VARDIMOX_INLINE inline
#endif

namespace vardimox {

// The IEEE square root, correctly rounded, whatever the floating-point
// control state of the x87 unit.
VARDIMOX_INLINE double Sqrt(double v) {
#if defined(__GNUC__) || defined(__clang__)
    return __builtin_sqrt(v);
#elif defined(_MSC_VER) && (defined(_M_IX86) || defined(_M_X64))
    return _mm_cvtsd_f64(_mm_sqrt_sd(_mm_setzero_pd(), _mm_set_sd(v)));
#else
    return sqrt(v);
#endif
}

// a + b and a * b, with a's NaN as the result when both are NaN. The
// processor's addition and multiplication return the NaN of their first
// operand, and a compiler counts both as commutative, so which NaN the result
// of two NaNs carries (sign and payload) follows register allocation and can
// move with any change elsewhere in a routine. Used where both operands can
// be NaN, so that every release gives the NaN bits of 1.0.0: the comparison
// with the 1.0.0 build of each toolchain, NaN bits included, proves the
// order chosen at each use.
#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
#define VARDIMOX_FIXED_NAN_ORDER 1
#endif

VARDIMOX_INLINE double AddLeftFirst(double a, double b) {
#if defined(VARDIMOX_FIXED_NAN_ORDER)
    __asm__("addsd %1, %0" : "+x"(a) : "x"(b));
    return a;
#else
    return a + b;
#endif
}

VARDIMOX_INLINE double MulLeftFirst(double a, double b) {
#if defined(VARDIMOX_FIXED_NAN_ORDER)
    __asm__("mulsd %1, %0" : "+x"(a) : "x"(b));
    return a;
#else
    return a * b;
#endif
}

// AddLeftFirst under GCC, a plain a + b elsewhere: where GCC's 1.0.0 code put
// a first and clang's code keeps the order of its 1.0.0 build by itself
// (which differs between its targets, so no one fixed order would do).
VARDIMOX_INLINE double AddLeftFirstGcc(double a, double b) {
#if defined(__GNUC__) && !defined(__clang__)
    return AddLeftFirst(a, b);
#else
    return a + b;
#endif
}

} // namespace vardimox

#endif
