/*
 * VardimoxBatch: the four circle routines of Vardimox over arrays, with the
 * bits of the scalar routines.
 *
 * SPDX-License-Identifier: MIT
 * Copyright (c) 2026 The Vardimox authors
 *
 * Each function takes n elements as a structure of arrays: element i's
 * arguments are x1[i], y1[i], ... and its results go to result[i] and the
 * output arrays at i. Element i gets exactly what the scalar routine of
 * Vardimox gives for element i's arguments: the same return value and the
 * same bits in every coordinate it writes (NaN sign and payload included),
 * in every rounding mode and with flush-to-zero and denormals-are-zero on or
 * off, as the scalar routines follow the caller's settings. An output element
 * the scalar routine would leave unwritten is not written: it keeps whatever
 * it held, and no other thread's write to it is lost. result[i] is always
 * written. Where the scalar routine takes a reference point PtRef, element i's
 * reference is (ref_x[i], ref_y[i]); ref_x null means no reference for any
 * element (the scalar routine called with PtRef null; ref_y is not read).
 *
 * The batch library calls the Vardimox library of its own build for the
 * elements whose written coordinates are NaN (whose bits depend on the
 * operand order that build's compiler chose), so the two are installed and
 * loaded together.
 *
 * Rules for the arrays:
 *  - n = 0 is allowed; no pointer is then read or written, and any may be
 *    null.
 *  - No alignment is required of any pointer (beyond that of its type).
 *  - Outputs (result and the out arrays) must not overlap the inputs or each
 *    other. Inputs may overlap each other (the same array for x1 and x2, say).
 *  - Every function may run on any number of threads at once on different
 *    outputs; nothing is allocated or kept between calls.
 *
 * What differs from n calls of the scalar routines: only the sticky exception
 * flags (MXCSR bits 0 to 5 on x86, FPSR's cumulative bits on aarch64). A
 * batch raises every flag the n calls raise, and may raise more: the invalid,
 * divide-by-zero, overflow, underflow, inexact and, on x86, denormal flags of
 * operations whose results an element drops. A kernel computes each part of
 * a routine that any element of its vector block needs for every element of
 * the block: all three tests of ValidPoints; the identity test of
 * TypeIntersectCircles for circles that are apart; in IntersectCircles the
 * crossing of circles that do not cross beside ones that do, the foot point
 * and candidates of the other cases of the block (the division by
 * 2 (x2 - x1) of centres at the same x, say) and the square root of a
 * negative radicand; in IntersectCircleLine the vertical and the sloped
 * quadratic, the touching point, both crossings and the ranking's square
 * roots. (atan and cos are called only for the elements that reach
 * them.) Elements past the last whole block are computed beside copies of
 * the last element. Where a caller unmasks a floating-point exception (a
 * cleared mask bit in MXCSR bits 7 to 12, an enable bit in FPCR), the batch
 * runs the scalar routines one element after the other instead: the same
 * traps, at the same element, and the same flags as n calls.
 *
 * The header compiles as C89 and as C++98 onward; the functions use the
 * platform's default C calling convention.
 */
#ifndef VARDIMOX_BATCH_H
#define VARDIMOX_BATCH_H

#include <stddef.h>

/* VARDIMOX_BATCH_API marks each exported function. A host leaves
 * VARDIMOX_BATCH_BUILDING undefined; on Windows the names are then imported
 * from VardimoxBatch.dll, unless the host links the static library
 * (VARDIMOX_BATCH_STATIC, which the CMake target and pkg-config define). */
#if defined(_WIN32) || defined(__CYGWIN__)
#if defined(VARDIMOX_BATCH_STATIC)
#define VARDIMOX_BATCH_API
#elif defined(VARDIMOX_BATCH_BUILDING)
#define VARDIMOX_BATCH_API __declspec(dllexport)
#else
#define VARDIMOX_BATCH_API __declspec(dllimport)
#endif
#define VARDIMOX_BATCH_CALL __cdecl
#else
#if defined(__GNUC__)
#define VARDIMOX_BATCH_API __attribute__((visibility("default")))
#else
#define VARDIMOX_BATCH_API
#endif
#define VARDIMOX_BATCH_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ValidPoints for each element: result[i] is 1 when circle (x1, y1), r1 and
 * circle (x2, y2), r2 have a common point, else 0. */
VARDIMOX_BATCH_API void VARDIMOX_BATCH_CALL
vardimox_valid_points_n(size_t n, const double* x1, const double* y1, const double* r1,
                        const double* x2, const double* y2, const double* r2, int* result);

/* TypeIntersectCircles for each element: result[i] is 1 (overlap), 2
 * (apart) or 5 (identical). */
VARDIMOX_BATCH_API void VARDIMOX_BATCH_CALL vardimox_type_intersect_circles_n(
    size_t n, const double* x1, const double* y1, const double* r1, const double* x2,
    const double* y2, const double* r2, int* result);

/* IntersectCircles for each element: result[i] is 1 with the chosen crossing
 * in (out_x[i], out_y[i]), or 0 with both left as they were. */
VARDIMOX_BATCH_API void VARDIMOX_BATCH_CALL vardimox_intersect_circles_n(
    size_t n, const double* x1, const double* y1, const double* r1, const double* x2,
    const double* y2, const double* r2, const double* ref_x, const double* ref_y, double* out_x,
    double* out_y, int* result);

/* IntersectCircleLine for each element: result[i] is the count, 0, 1 or 2;
 * slot 0 is (out0_x[i], out0_y[i]), slot 1 (out1_x[i], out1_y[i]), each
 * written only when the count covers it. */
VARDIMOX_BATCH_API void VARDIMOX_BATCH_CALL vardimox_intersect_circle_line_n(
    size_t n, const double* cx, const double* cy, const double* r, const double* x1,
    const double* y1, const double* x2, const double* y2, const double* ref_x, const double* ref_y,
    double* out0_x, double* out0_y, double* out1_x, double* out1_y, int* result);

/* The kernels in use: "sse2", "avx2", "avx512", "neon" or "scalar" (the
 * scalar routines one element after the other). Chosen once per process from
 * what the processor and the operating system support; the environment
 * variable VARDIMOX_BATCH_ISA, read at that moment, names another for tests
 * and measurements (a name this processor cannot run, or an unknown one,
 * leaves the automatic choice). */
VARDIMOX_BATCH_API const char* VARDIMOX_BATCH_CALL vardimox_batch_isa(void);

#ifdef __cplusplus
}
#endif

#endif
