// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// The crossings of a circle and an unbounded straight line, inline, so that
// the exported entry point and the benchmark's floor run the very same code.
// A sloped line is substituted as y = m (x - x1) + y1 into the circle's
// general form; the coefficients are grouped exactly as below, since the exact
// tests on the discriminant (below zero, exactly zero) depend on every
// rounding.
#ifndef VARDIMOX_SRC_CIRCLES_INTERSECT_CIRCLE_LINE_H
#define VARDIMOX_SRC_CIRCLES_INTERSECT_CIRCLE_LINE_H

#include "../frame/note.h"
#include "../point/point_ops.h"

#include <Vardimox.h>

namespace vardimox {

// SetPoint, without a call through the exported member.
VARDIMOX_INLINE void Set(CFloatPoint& slot, Vec v) {
    slot.x = v.x;
    slot.y = v.y;
}

// sqrt(b) > sqrt(a) for two sums of squares (never negative, possibly
// infinite or NaN), with a square root only where the order of a and b could
// differ from the order of their roots. The answer is that of the roots under
// every rounding mode, with flush-to-zero and denormals-are-zero on or off,
// and the operations it adds raise no invalid, divide-by-zero, overflow or
// underflow flag: a host that unmasks them traps where the roots alone would
// have trapped, and nowhere else. A skipped root no longer raises inexact.
//
// The square root is monotonic in every rounding mode, so a > b or a == b
// gives sqrt(a) >= sqrt(b): "not greater", as the roots say. That holds for
// +infinity too (its root is +infinity), and a NaN fails every comparison
// either way: b > a is then the one comparison it meets, where the roots'
// comparison was, and the root of a NaN raises nothing. Only b > a can meet
// equal roots: two reals that one rounding, in any mode, takes to one double
// r lie within an ulp of r, a relative 2^-52 of each other, so their squares
// lie within a relative 2^-51. With b above the
// product a * (1 + 2^-48), b exceeds a by more than a relative 2^-49 (the
// product's rounding, in any mode, takes at most 2^-52 off it): the roots
// differ, and b's is the greater.
//
// The product is formed only for a normal a below 2^1023, where it can
// neither overflow (it stays below 2^1023 (1 + 2^-47), rounded up at most to
// the next double) nor underflow (it is at least a, itself normal), and so
// raises inexact at most. An a of zero needs no product: the root of any
// b > 0 is above 0 (denormals-are-zero reads a subnormal b as 0, and then
// b > a already failed). Every other a, subnormal or at least 2^1023, takes
// the roots. Denormals-are-zero reads a subnormal a as zero in the
// comparisons and in its root alike, so every test here sees the a the roots
// see.
VARDIMOX_INLINE bool RootGreater(double b, double a) {
    if (!(b > a)) {
        return false;
    }
    if (a == 0.0) {
        return true;
    }
    if ((a >= 0x1p-1022) && (a < 0x1p1023)) {
        // Opaque: the product is formed only once the tests have passed.
        if (b > (Opaque(a) * (1.0 + 0x1p-48))) {
            return true;
        }
    }
    return Sqrt(b) > Sqrt(a);
}

// Writes both crossings in root order, then reorders them by the reference.
// The reference is read only after both slots are set, so it may be one of
// them: a reference in slot 0 is then the first crossing, one in slot 1 the
// second.
template <class Note>
VARDIMOX_INLINE int WriteTwo(CFloatPoint* PtOut, const CFloatPoint* PtRef, Vec A, Vec B,
                             Note& note) {
    Set(PtOut[0], A);
    Set(PtOut[1], B);
    if (PtRef == nullptr) {
        return 2;
    }
    const double rx = PtRef->x;
    const double ry = PtRef->y;
    const double sA = ((rx - A.x) * (rx - A.x)) + ((ry - A.y) * (ry - A.y));
    const double sB = ((rx - B.x) * (rx - B.x)) + ((ry - B.y) * (ry - B.y));
    // Only a strictly nearer first crossing keeps root order; ties and NaN
    // put the second crossing first. Nearer means by the true distances in
    // double precision, square root included: dB > dA with dA = sqrt(sA),
    // dB = sqrt(sB).
    bool a_nearer;
    if constexpr (Note::kWantsDistances) {
        const double dA = Sqrt(sA);
        const double dB = Sqrt(sB);
        note.RankDistances(dA, dB);
        a_nearer = dB > dA;
    } else {
        a_nearer = RootGreater(sB, sA);
    }
    // The slots already hold root order; the reference has been read, so
    // they may be written again.
    if (!a_nearer) {
        Set(PtOut[0], B);
        Set(PtOut[1], A);
    }
    return 2;
}

template <class Note>
VARDIMOX_INLINE int IntersectCircleLine(double cx, double cy, double r, double x1, double y1,
                                        double x2, double y2, CFloatPoint* PtOut,
                                        const CFloatPoint* PtRef, Note& note) {
    // General form of the circle; the radius enters only squared.
    const double D = (-2.0) * cx;
    const double E = (-2.0) * cy;
    const double F = ((cx * cx) + (cy * cy)) - (r * r);

    const double dx = x2 - x1;
    note.LineDx(dx);
    if (dx == 0.0) {
        // Vertical line x = x2 (-0 counts as zero, NaN does not): a quadratic
        // in y with a2 = 1.
        const double a2 = 1.0;
        const double a1 = E;
        // x2 is not NaN here (dx would be), so the inner sum has at most one
        // NaN operand; D * x2 and F can both be NaN (an infinite or NaN cx,
        // a NaN radius), and under GCC the outer sum keeps the left one's.
        const double a0 = AddLeftFirstGcc(((x2 * x2) + (D * x2)), F);
        const double disc = (a1 * a1) - ((4.0 * a2) * a0);
        note.Discriminant(disc);
        if (disc < 0.0) {
            return 0;
        }
        if (disc == 0.0) {
            Set(PtOut[0], Vec{x2, (-a1) / (2.0 * a2)});
            return 1;
        }
        const double s = Sqrt(disc);
        return WriteTwo(PtOut, PtRef, Vec{x2, ((-a1) + s) / (2.0 * a2)},
                        Vec{x2, ((-a1) - s) / (2.0 * a2)}, note);
    }

    const double m = (y2 - y1) / dx;
    const double a2 = (m * m) + 1.0;
    const double a1 = ((((2.0 * y1) * m) - (((2.0 * m) * m) * x1)) + D) + (E * m);
    const double a0 = ((((y1 * y1) - (((2.0 * y1) * m) * x1)) + ((E * y1) - ((E * m) * x1))) +
                       (((m * m) * x1) * x1)) +
                      F;
    const double disc = (a1 * a1) - ((4.0 * a2) * a0);
    note.Discriminant(disc);
    if (disc < 0.0) {
        return 0;
    }
    if (disc == 0.0) {
        const double x = (-a1) / (2.0 * a2);
        Set(PtOut[0], Vec{x, ((x - x1) * m) + y1});
        return 1;
    }
    // disc > 0, or NaN: two crossings, the first from -a1 + s.
    const double s = Sqrt(disc);
    const double xA = ((-a1) + s) / (2.0 * a2);
    const double xB = ((-a1) - s) / (2.0 * a2);
    // The crossings' y: (x - x1) and m, and then the product and y1, can
    // both be NaN (a NaN x1 or y), and each result keeps the left one's.
    return WriteTwo(PtOut, PtRef, Vec{xA, AddLeftFirst(MulLeftFirst((xA - x1), m), y1)},
                    Vec{xB, AddLeftFirst(MulLeftFirst((xB - x1), m), y1)}, note);
}

VARDIMOX_INLINE int IntersectCircleLine(double cx, double cy, double r, double x1, double y1,
                                        double x2, double y2, CFloatPoint* PtOut,
                                        const CFloatPoint* PtRef) {
    NoNote note;
    return IntersectCircleLine(cx, cy, r, x1, y1, x2, y2, PtOut, PtRef, note);
}

} // namespace vardimox

#endif
