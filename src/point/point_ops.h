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
inline Vec Sub(Vec a, Vec b) {
    return Vec{a.x - b.x, a.y - b.y};
}

// GetModuloSquare: x*x, then y*y, then the sum; no fused multiply-add.
inline double ModuloSquare(Vec v) {
    return (v.x * v.x) + (v.y * v.y);
}

// GetModulo: the same sum, then the C library's sqrt; no hypot and no scaling,
// so a sum that overflows gives +infinity even for a representable length.
inline double Modulo(Vec v) {
    return sqrt(ModuloSquare(v));
}

// Distance from p to q: the length of q - p. Under rounding to nearest this is
// bit for bit the length of p - q as well.
inline double Distance(Vec p, Vec q) {
    return Modulo(Sub(q, p));
}

// operator==: exact equality, x first; -0 equals +0 and NaN equals nothing.
inline bool Equal(Vec a, Vec b) {
    return (a.x == b.x) && (a.y == b.y);
}

} // namespace vardimox

#endif
