// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// What every computing source of the library includes first: the guard that
// the compiler rounds each double operation to double, and the three C
// library functions the arithmetic calls.
#ifndef VARDIMOX_SRC_FRAME_ARITH_H
#define VARDIMOX_SRC_FRAME_ARITH_H

// Hosts rely on every result being the IEEE double result of each operation
// in turn. On 32-bit x86 the x87 unit keeps intermediates in 80 bits and
// rounds them a second time on the way to memory (double rounding), which
// moves last bits and decides tangency tests differently; the build must use
// SSE2 there. FLT_EVAL_METHOD tells which the compiler does.
#if defined(__FLT_EVAL_METHOD__)
#if __FLT_EVAL_METHOD__ != 0
#error "double expressions must be evaluated in double precision (build with -msse2 -mfpmath=sse)"
#endif
#else
#include <float.h>
#if FLT_EVAL_METHOD != 0
#error "double expressions must be evaluated in double precision (build with -msse2 -mfpmath=sse)"
#endif
#endif

// A compiler that contracts a*b + c into one fused multiply-add rounds once
// where the arithmetic rounds twice. The build passes -ffp-contract=off; the
// pragma keeps the sources right under a build that forgets it.
#if defined(__clang__)
#pragma clang fp contract(off)
#endif
#if defined(__FAST_MATH__)
#error "the library must not be built with -ffast-math"
#endif

#if defined(VARDIMOX_FREESTANDING_CRT)
// The Windows build compiles without the C runtime's headers and imports the
// functions from its DLL.
extern "C" {
__declspec(dllimport) double __cdecl sqrt(double);
__declspec(dllimport) double __cdecl atan(double);
__declspec(dllimport) double __cdecl cos(double);
}
#else
#include <math.h>
#endif

#endif
