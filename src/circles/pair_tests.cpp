// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
#include "pair_tests.h"

// Exported shells that forward the circle pair tests to their inline forms, using the overloads
// that report no decisions.
int VARDIMOX_CALL ValidPoints(double x1, double y1, double r1, double x2, double y2, double r2) {
    return vardimox::ValidPoints(x1, y1, r1, x2, y2, r2);
}

// Touching circles count as apart here, yet pass ValidPoints: radii 1 and 1 at distance 2 give
// CR_APART here and 1 there.
int VARDIMOX_CALL TypeIntersectCircles(CFloatPoint center1, double r1, CFloatPoint center2,
                                       double r2) {
    return vardimox::TypeIntersectCircles(vardimox::Vec{center1.x, center1.y}, r1,
                                          vardimox::Vec{center2.x, center2.y}, r2);
}
