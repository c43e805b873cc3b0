// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// A test fixture, never shipped: the library with IntersectCircles' general
// crossing (centres differing in both coordinates, the branch through atan
// and cos) moved one unit in the last place in x, whatever the C runtime
// gives. It calls the same atan and cos as the library, so vardimox-compare
// must count these as differences, not as the C runtime's share.
#include "circles/intersect_circles.h"

#include <math.h>

int VARDIMOX_CALL IntersectCircles(CFloatPoint center1, double r1, CFloatPoint center2, double r2,
                                   CFloatPoint* PtOut, CFloatPoint* PtRef) {
    const int n = vardimox::IntersectCircles(vardimox::Vec{center1.x, center1.y}, r1,
                                             vardimox::Vec{center2.x, center2.y}, r2, PtOut, PtRef);
    if (n == 1 && center1.x != center2.x && center1.y != center2.y && isfinite(PtOut->x)) {
        PtOut->x = nextafter(PtOut->x, HUGE_VAL);
    }
    return n;
}
