// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// A test fixture, never shipped: the library broken in the two ways the
// accuracy smoke run must catch. IntersectCircles finds no crossing for
// centres that share their y (a wrong count, with no error to measure), and
// IntersectCircleLine moves slot 0 by a millionth of the radius (far beyond
// any bound); centres in general position and on a common x are the
// library's own, and must pass.
#include "circles/intersect_circle_line.h"
#include "circles/intersect_circles.h"

int VARDIMOX_CALL IntersectCircles(CFloatPoint center1, double r1, CFloatPoint center2, double r2,
                                   CFloatPoint* PtOut, CFloatPoint* PtRef) {
    if (center1.y == center2.y) {
        return 0;
    }
    return vardimox::IntersectCircles(vardimox::Vec{center1.x, center1.y}, r1,
                                      vardimox::Vec{center2.x, center2.y}, r2, PtOut, PtRef);
}

int VARDIMOX_CALL IntersectCircleLine(double cx, double cy, double r, double x1, double y1,
                                      double x2, double y2, CFloatPoint* PtOut,
                                      CFloatPoint* PtRef) {
    const int n = vardimox::IntersectCircleLine(cx, cy, r, x1, y1, x2, y2, PtOut, PtRef);
    if (n >= 1) {
        PtOut[0].x = PtOut[0].x + (r * 1e-6);
    }
    return n;
}
