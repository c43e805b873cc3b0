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

// The half-chord k of the crossing, from the signed distance h of centre 1
// from the radical line and the radicand q: false where q is below zero. No
// tolerance: q below zero by one rounding is no crossing, q at exactly zero
// is tangency. length is the length of (Lx, Ly).
template <class Note>
VARDIMOX_INLINE bool HalfChord(double Lx, double Ly, double L0, double x1, double y1, double r1,
                               double length, Note& note, double* k) {
    const double h = (((Lx * x1) + (Ly * y1)) + L0) / length;
    const double q = (r1 * r1) - (h * h);
    note.Radicand(q);
    if (q < 0.0) {
        return false;
    }
    *k = Sqrt(q);
    return true;
}

// Writes the crossing nearer the reference, PtInter1 without one. The
// choice is taken by a branch (kBranch) or by an index into the two, a load
// that no reference can make mispredict. The branch is the faster where the
// crossing costs little next to the ranking (the same-y crossing), the index
// where a mispredicted branch would throw away the work of atan and cos.
// Either way the bits are those of one of the candidates, copied.
template <bool kBranch, class Note>
VARDIMOX_INLINE int WriteNearer(CFloatPoint* PtOut, const CFloatPoint* PtRef, Vec PtInter1,
                                Vec PtInter2, Note& note) {
    if (PtRef == nullptr) {
        PtOut->x = PtInter1.x;
        PtOut->y = PtInter1.y;
        return 1;
    }
    // Read the reference in full before *PtOut is written: the two may be
    // one record.
    const Vec ref{PtRef->x, PtRef->y};
    const Vec V1 = Sub(ref, PtInter1);
    const Vec V2 = Sub(ref, PtInter2);
    // Ranked in single precision: PtInter1 wins only when float resolves it
    // as strictly nearer; ties and NaN go to PtInter2.
    const double s1 = ModuloSquare(V1);
    const double s2 = ModuloSquare(V2);
    const float d1 = static_cast<float>(s1);
    const float d2 = static_cast<float>(s2);
    note.RankSquares(s1, s2, d1, d2);
    if constexpr (kBranch) {
        if (d2 > d1) {
            PtOut->x = PtInter1.x;
            PtOut->y = PtInter1.y;
        } else {
            PtOut->x = PtInter2.x;
            PtOut->y = PtInter2.y;
        }
    } else {
        const Vec candidates[2] = {PtInter2, PtInter1};
        const int pick = (d2 > d1) ? 1 : 0;
        PtOut->x = candidates[pick].x;
        PtOut->y = candidates[pick].y;
    }
    return 1;
}

// The crossing of two circles the pair test has found overlapping; d is the
// pair test's centre distance, Distance(c1, c2), or -1 where the caller does
// not have it.
template <class Note>
VARDIMOX_INLINE int CrossCircles(Vec c1, double r1, Vec c2, double r2, CFloatPoint* PtOut,
                                 const CFloatPoint* PtRef, Note& note, double d) {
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

    // x of the foot point on the line of centres, then the offsets from it.
    if (same_y) {
        note.Foot(FootKind::kSameY);
        const double xM = ((((r1 * r1) - (r2 * r2)) + (x2 * x2)) - (x1 * x1)) / ((x2 - x1) * 2.0);
        // The length of (Lx, Ly), sqrt((Lx * Lx) + (Ly * Ly)), is exactly
        // 2 d here wherever no square leaves the normal range. Ly == 0 holds
        // for equal finite y (the doubled y are exact; infinite ones give a
        // NaN), so Ly * Ly is +0 and the sum is Lx * Lx alone. The doubled x
        // are exact too, and doubling commutes with rounding, so
        // Lx = (-2 x1) - (-2 x2) is exactly 2 t, t = x2 - x1 as the pair test
        // rounded it, and d = sqrt(RN(t * t)). With s = RN(t * t), Lx * Lx
        // rounds to exactly 4 s while s is at least 2^-1022 (below it t * t
        // falls among the subnormals, where it has lost bits that 4 t t
        // keeps) and below 2^1022 (4 s would overflow), and then
        // sqrt(4 s) = 2 sqrt(s) = 2 d, the root never being subnormal. s is
        // in [2^-1022, 2^1022) exactly when d is in [2^-511, 2^511); a NaN d
        // is in neither. Elsewhere the length is computed as written.
        const double length = ((Ly == 0.0) && (d >= 0x1p-511) && (d < 0x1p511))
                                  ? (2.0 * d)
                                  : Sqrt((Lx * Lx) + (Ly * Ly));
        double k;
        if (!HalfChord(Lx, Ly, L0, x1, y1, r1, length, note, &k)) {
            return 0;
        }
        // The zero offset is added, not skipped: a foot point at -0.0 gives
        // crossings at +0.0.
        const double ox = 0.0;
        const double oy = k;
        const Vec PtInter1{xM + ox, y1 + oy};
        const Vec PtInter2{xM + ox, y1 - oy};
        return WriteNearer<true>(PtOut, PtRef, PtInter1, PtInter2, note);
    }
    double xM;
    if (D1 == D2) {
        note.Foot(FootKind::kSameX);
        xM = x1;
    } else {
        note.Foot(FootKind::kGeneral);
        const double mc = (y2 - y1) / (x2 - x1);
        xM = (((mc * x1) - y1) - (L0 / Ly)) / ((Lx / Ly) + mc);
    }
    double k;
    if (!HalfChord(Lx, Ly, L0, x1, y1, r1, Sqrt((Lx * Lx) + (Ly * Ly)), note, &k)) {
        return 0;
    }
    // Offset along x by the angle of the radical line; cos is positive on
    // (-pi/2, pi/2), so PtInter1 gets the larger x.
    const double mr = (-Lx) / Ly;
    const double theta = atan(mr);
    const double ox = cos(theta) * k;
    Vec PtInter1;
    Vec PtInter2;
    PtInter1.x = xM + ox;
    PtInter2.x = xM - ox;
    PtInter1.y = ((-L0) - (Lx * PtInter1.x)) / Ly;
    PtInter2.y = ((-L0) - (Lx * PtInter2.x)) / Ly;
    return WriteNearer<false>(PtOut, PtRef, PtInter1, PtInter2, note);
}

template <class Note>
VARDIMOX_INLINE int IntersectCircles(Vec c1, double r1, Vec c2, double r2, CFloatPoint* PtOut,
                                     const CFloatPoint* PtRef, Note& note) {
    double d;
    if (TypeIntersectCircles(c1, r1, c2, r2, note, &d) != CR_OVERLAP) {
        return 0;
    }
    return CrossCircles(c1, r1, c2, r2, PtOut, PtRef, note, d);
}

VARDIMOX_INLINE int IntersectCircles(Vec c1, double r1, Vec c2, double r2, CFloatPoint* PtOut,
                                     const CFloatPoint* PtRef) {
    NoNote note;
    return IntersectCircles(c1, r1, c2, r2, PtOut, PtRef, note);
}

} // namespace vardimox

#endif
