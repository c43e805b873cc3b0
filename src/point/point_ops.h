// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// The point arithmetic behind CFloatPoint's members, as inline functions on a
// plain pair of doubles. The exported members and the circle routines both use
// these, so no routine of the library calls an exported entry point (a call
// through the dynamic symbol table costs more than the arithmetic it reaches)
// and the circle routines get exactly the operations of the members.
#ifndef VARDIMOX_SRC_POINT_POINT_OPS_H
#define VARDIMOX_SRC_POINT_POINT_OPS_H

#include "../frame/arith.h"

namespace vardimox {

// Same layout as CFloatPoint: x then y.
struct Vec {
    double x;
    double y;
};

// operator-: this point minus the argument, coordinate by coordinate.
VARDIMOX_INLINE Vec Sub(Vec a, Vec b) {
    return Vec{a.x - b.x, a.y - b.y};
}

// GetModuloSquare: x*x, then y*y, then the sum; no fused multiply-add.
VARDIMOX_INLINE double ModuloSquare(Vec v) {
    return (v.x * v.x) + (v.y * v.y);
}

// GetModulo: the same sum, then the IEEE square root; no hypot and no scaling,
// so a sum that overflows gives +infinity even for a representable length.
VARDIMOX_INLINE double Modulo(Vec v) {
    return Sqrt(ModuloSquare(v));
}

// Distance from p to q: the length of q - p. Under rounding to nearest this is
// bit for bit the length of p - q as well.
VARDIMOX_INLINE double Distance(Vec p, Vec q) {
    return Modulo(Sub(q, p));
}

// Keeps a value opaque to the optimiser at this point of the program. A
// comparison or an operation placed after it cannot be hoisted above the
// branch that guards it: compilers otherwise evaluate both halves of a && of
// comparisons and merge the flags, and clang computes a product ahead of the
// tests that skip it, since floating-point operations look free of side
// effects. They are not free: a comparison with a signalling NaN raises the
// invalid-operation flag, a product may overflow or underflow (or trap, where
// the host unmasks the exception). The barrier costs no instruction: the
// value stays in its register.
VARDIMOX_INLINE double Opaque(double v) {
#if defined(__GNUC__) || defined(__clang__)
#if defined(__x86_64__) || defined(__i386__)
    __asm__ volatile("" : "+x"(v));
#elif defined(__aarch64__)
    __asm__ volatile("" : "+w"(v));
#else
    __asm__ volatile("" : "+m"(v));
#endif
#endif
    return v;
}

// operator==: exact equality; -0 equals +0 and NaN equals nothing. x is
// compared first and y only when the x values are equal, so a signalling NaN
// in y raises nothing when x alone decides.
#if defined(_MSC_VER) && !defined(__clang__)
// cl.exe honours the order of the comparisons only with exception semantics on.
#pragma float_control(except, on, push)
#endif
VARDIMOX_INLINE bool Equal(Vec a, Vec b) {
    if (!(a.x == b.x)) {
        return false;
    }
    return a.y == Opaque(b.y);
}
#if defined(_MSC_VER) && !defined(__clang__)
#pragma float_control(pop)
#endif

} // namespace vardimox

#endif
