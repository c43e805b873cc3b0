// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
#include "intersect_circles.h"

int VARDIMOX_CALL IntersectCircles(CFloatPoint center1, double r1, CFloatPoint center2, double r2,
                                   CFloatPoint* PtOut, CFloatPoint* PtRef) {
    return vardimox::IntersectCircles(vardimox::Vec{center1.x, center1.y}, r1,
                                      vardimox::Vec{center2.x, center2.y}, r2, PtOut, PtRef);
}
