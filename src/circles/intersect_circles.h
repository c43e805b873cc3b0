// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// The crossing of two circles through their radical line, inline, so that the
// exported entry point and the benchmark's floor run the very same code. Every expression is
// written in the grouping the results depend on: at tangency the radicand q is
// zero only up to rounding, and whether it lands at 0, just above or just below
// decides between one crossing and none.
#ifndef VARDIMOX_SRC_CIRCLES_INTERSECT_CIRCLES_H
#define VARDIMOX_SRC_CIRCLES_INTERSECT_CIRCLES_H

#include "pair_tests.h"

namespace vardimox {

// The crossing of two circles the pair test has found overlapping.
template <class Note>
VARDIMOX_INLINE int CrossCircles(Vec c1, double r1, Vec c2, double r2, CFloatPoint* PtOut,
                                 const CFloatPoint* PtRef, Note& note) {
    // Circles with equal centres never cross (identical ones are turned away
    // before the crossing), but their radical line has zero length: h below would be a
    // division by zero, and where it is 0/0 (the centre's squares swallow
    // both radii, or a radius is infinite or NaN) a NaN "crossing" would be
    // reported as found. NaN centres are never equal and go on.
    if (Equal(c1, c2)) {
        note.EqualCentres();
        return 0;
    }
    const double x1 = c1.x;
    const double y1 = c1.y;
    const double x2 = c2.x;
    const double y2 = c2.y;

    // General forms x^2 + y^2 + D x + E y + F = 0 and their difference, the
    // radical line Lx x + Ly y + L0 = 0.
    const double D1 = (-2.0) * x1;
    const double E1 = (-2.0) * y1;
    const double F1 = ((x1 * x1) + (y1 * y1)) - (r1 * r1);
    const double D2 = (-2.0) * x2;
    const double E2 = (-2.0) * y2;
    const double F2 = ((x2 * x2) + (y2 * y2)) - (r2 * r2);
    const double Lx = D1 - D2;
    const double Ly = E1 - E2;
    const double L0 = F1 - F2;

    // The radical line is vertical when the centres share their y; the exact
    // comparison sends a NaN to the general case.
    const bool same_y = (E1 == E2);

    // The radical line's slope is -(Lx / Ly), the quotient the foot point
    // takes in general position. (-Lx) / Ly is the same double: negation is
    // exact and rounding to nearest is symmetric, and for a NaN Lx both carry
    // Lx's NaN negated. They differ only in the sign of a NaN where Ly alone
    // is NaN (an infinite or NaN y), and no result can show it: the length
    // of (Lx, Ly), h, q and the half-chord k are then NaN as well, the offset
    // cos(theta) * k takes k's NaN (k is the operand the compiled code holds
    // across the calls of atan and cos, the first), and the crossings' y
    // divide by the NaN Ly. The comparison with the 1.0.0 build of each
    // toolchain, NaN bits included, holds the compiled order to it. Unused
    // on the same y, where it would be a division by zero.
    double LxLy = 0.0;

    // x of the foot point on the line of centres.
    double xM;
    if (same_y) {
        note.Foot(FootKind::kSameY);
        // (r1 r1 - r2 r2) + x2 x2: both are NaN for a NaN x and radii whose
        // squares overflow, and under GCC the sum carries x2's NaN.
        xM = (AddLeftFirstGcc((x2 * x2), ((r1 * r1) - (r2 * r2))) - (x1 * x1)) / ((x2 - x1) * 2.0);
    } else if (D1 == D2) {
        note.Foot(FootKind::kSameX);
        LxLy = Lx / Ly;
        xM = x1;
    } else {
        note.Foot(FootKind::kGeneral);
        const double mc = (y2 - y1) / (x2 - x1);
        LxLy = Lx / Ly;
        xM = (((mc * x1) - y1) - (L0 / Ly)) / (LxLy + mc);
    }

    // Signed distance of centre 1 from the radical line, and the radicand of
    // the half-chord. No tolerance: q below zero by one rounding is no
    // crossing, q at exactly zero is tangency.
    //
    // Where the centres share their y, Ly is 0 and the length of (Lx, Ly),
    // sqrt((Lx * Lx) + (Ly * Ly)), is exactly |Lx| wherever Lx * Lx is a
    // normal double: Ly == 0 holds only for equal finite y (the doubled y are
    // exact; infinite ones give a NaN), so Ly * Ly is +0 and the sum is
    // Lx * Lx alone, and in binary floating point the correctly rounded root
    // of the rounded square of x is |x|. Scaled to x in [1, 2), the square
    // rounds to x^2 (1 + e) with |e| <= 2^-53, whose root lies within
    // x 2^-54 (1 + 2^-53) of x, less than half an ulp of x (2^-53); at a
    // power of two the square is exact. Scaling by powers of two is exact
    // while x^2 stays normal and finite: |Lx| in [2^-511, 2^511). Outside
    // that range, for a NaN Lx and on every other line, the length is
    // computed as written.
    const double abs_lx = (Lx < 0.0) ? -Lx : Lx;
    const double length = ((Ly == 0.0) && (abs_lx >= 0x1p-511) && (abs_lx < 0x1p511))
                              ? abs_lx
                              : Sqrt((Lx * Lx) + (Ly * Ly));
    const double h = (((Lx * x1) + (Ly * y1)) + L0) / length;
    const double q = (r1 * r1) - (h * h);
    note.Radicand(q);
    if (q < 0.0) {
        return 0;
    }
    const double k = Sqrt(q);

    Vec PtInter1;
    Vec PtInter2;
    if (same_y) {
        // The zero offset is added, not skipped: a foot point at -0.0 gives
        // crossings at +0.0.
        const double ox = 0.0;
        const double oy = k;
        PtInter1 = Vec{xM + ox, y1 + oy};
        PtInter2 = Vec{xM + ox, y1 - oy};
    } else {
        // Offset along x by the angle of the radical line; cos is positive on
        // (-pi/2, pi/2), so PtInter1 gets the larger x.
        const double mr = -LxLy;
        const double theta = atan(mr);
        const double ox = cos(theta) * k;
        PtInter1.x = xM + ox;
        PtInter2.x = xM - ox;
        PtInter1.y = ((-L0) - (Lx * PtInter1.x)) / Ly;
        PtInter2.y = ((-L0) - (Lx * PtInter2.x)) / Ly;
    }

    if (PtRef != nullptr) {
        // Read the reference in full before *PtOut is written: the two may be
        // one record.
        const Vec ref{PtRef->x, PtRef->y};
        const Vec V1 = Sub(ref, PtInter1);
        const Vec V2 = Sub(ref, PtInter2);
        // Ranked in single precision: PtInter1 wins only when float resolves
        // it as strictly nearer; ties and NaN go to PtInter2.
        const double s1 = ModuloSquare(V1);
        const double s2 = ModuloSquare(V2);
        const float d1 = static_cast<float>(s1);
        const float d2 = static_cast<float>(s2);
        note.RankSquares(s1, s2, d1, d2);
        // On the same y a branch, which lets the processor run on past the
        // ranking; elsewhere an index into the candidates, a load that no
        // reference can make mispredict, where a mispredicted branch would
        // throw away the work of atan and cos.
        if (same_y) {
            if (!(d2 > d1)) {
                PtOut->x = PtInter2.x;
                PtOut->y = PtInter2.y;
                return 1;
            }
        } else {
            const Vec candidates[2] = {PtInter2, PtInter1};
            const int pick = (d2 > d1) ? 1 : 0;
            PtOut->x = candidates[pick].x;
            PtOut->y = candidates[pick].y;
            return 1;
        }
    }
    PtOut->x = PtInter1.x;
    PtOut->y = PtInter1.y;
    return 1;
}

template <class Note>
VARDIMOX_INLINE int IntersectCircles(Vec c1, double r1, Vec c2, double r2, CFloatPoint* PtOut,
                                     const CFloatPoint* PtRef, Note& note) {
    if (TypeIntersectCircles(c1, r1, c2, r2, note) != CR_OVERLAP) {
        return 0;
    }
    return CrossCircles(c1, r1, c2, r2, PtOut, PtRef, note);
}

VARDIMOX_INLINE int IntersectCircles(Vec c1, double r1, Vec c2, double r2, CFloatPoint* PtOut,
                                     const CFloatPoint* PtRef) {
    NoNote note;
    return IntersectCircles(c1, r1, c2, r2, PtOut, PtRef, note);
}

} // namespace vardimox

#endif
