// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
#include "intersect_circle_line.h"

// Exports the inline solver; returns 0, 1 or 2, the number of PtOut slots written.
int VARDIMOX_CALL IntersectCircleLine(double cx, double cy, double r, double x1, double y1,
                                      double x2, double y2, CFloatPoint* PtOut,
                                      CFloatPoint* PtRef) {
    // Without the namespace qualifier this call would recurse into itself.
    return vardimox::IntersectCircleLine(cx, cy, r, x1, y1, x2, y2, PtOut, PtRef);
}
