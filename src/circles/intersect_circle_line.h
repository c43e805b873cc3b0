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
// differ from the order of their roots.
//
// The square root is correctly rounded and monotonic, so a > b or a == b
// gives sqrt(a) >= sqrt(b): "not greater", as the roots say. That holds for
// +infinity too (its root is +infinity), and a NaN fails every comparison
// either way. Only b > a can meet equal roots: two reals that round to one
// double r lie within half an ulp of r, a relative 2^-52 of each other, so
// their squares lie within a relative 2^-51 (the largest found in a search is
// 2^-51.00). With b above the rounded product a * (1 + 2^-48), b exceeds a by
// more than a relative 2^-49 (the product's rounding takes at most 2^-53 off
// it), eight times that bound: the roots differ, and b's is the greater. An
// a of zero or subnormal is no exception: distinct multiples of 2^-1074 below
// 2^-1022 have roots more than an ulp apart, so b > a alone separates them
// (the product then rounds to a or above, never below). A product that
// overflows to infinity fails the test and sends the pair to the roots, as
// does any b within the window.
VARDIMOX_INLINE bool RootGreater(double b, double a) {
    if (!(b > a)) {
        return false;
    }
    if (b > (a * (1.0 + 0x1p-48))) {
        return true;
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
