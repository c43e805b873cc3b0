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

    // x of the foot point on the line of centres.
    double xM;
    if (same_y) {
        note.Foot(FootKind::kSameY);
        // (r1 r1 - r2 r2) + x2 x2: both are NaN for a NaN x and radii whose
        // squares overflow, and under GCC the sum carries x2's NaN.
        xM = (AddLeftFirstGcc((x2 * x2), ((r1 * r1) - (r2 * r2))) - (x1 * x1)) / ((x2 - x1) * 2.0);
    } else if (D1 == D2) {
        note.Foot(FootKind::kSameX);
        xM = x1;
    } else {
        note.Foot(FootKind::kGeneral);
        const double mc = (y2 - y1) / (x2 - x1);
        xM = (((mc * x1) - y1) - (L0 / Ly)) / ((Lx / Ly) + mc);
    }

    // Signed distance of centre 1 from the radical line, and the radicand of
    // the half-chord. No tolerance: q below zero by one rounding is no
    // crossing, q at exactly zero is tangency.
    //
    // The length of (Lx, Ly) is taken as written on every line, the same y
    // included, where Ly is 0 and the root is |Lx| under rounding to nearest
    // alone: under upward rounding the rounded square of 1 + 2^-52 has a root
    // one ulp above it, and the half-chord, and with it the crossing and
    // whether there is one, would move.
    const double length = Sqrt((Lx * Lx) + (Ly * Ly));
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
        // (-pi/2, pi/2), so PtInter1 gets the larger x. The slope is its own
        // quotient of the negated Lx, not the negated Lx / Ly of the foot
        // point: the two are one double under rounding to nearest only, which
        // is symmetric; upward, downward and toward zero they differ wherever
        // the quotient is inexact.
        const double mr = (-Lx) / Ly;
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
        // An index into the candidates, a load that no reference can make
        // mispredict.
        const Vec candidates[2] = {PtInter2, PtInter1};
        const int pick = (d2 > d1) ? 1 : 0;
        PtOut->x = candidates[pick].x;
        PtOut->y = candidates[pick].y;
        return 1;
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
