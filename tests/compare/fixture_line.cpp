// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// A test fixture, never shipped: the library with one rounding changed.
// IntersectCircleLine moves the y of slot 0 by one unit in the last place
// whenever it finds two crossings without a reference point; every other
// entry point is the library's own. vardimox-compare must name this one
// routine, and only it.
#include "circles/intersect_circle_line.h"

#include <math.h>

int VARDIMOX_CALL IntersectCircleLine(double cx, double cy, double r, double x1, double y1,
                                      double x2, double y2, CFloatPoint* PtOut,
                                      CFloatPoint* PtRef) {
    const int n = vardimox::IntersectCircleLine(cx, cy, r, x1, y1, x2, y2, PtOut, PtRef);
    if (n == 2 && PtRef == nullptr && isfinite(PtOut[0].y)) {
        PtOut[0].y = nextafter(PtOut[0].y, HUGE_VAL);
    }
    return n;
}
