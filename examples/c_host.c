/* SPDX-License-Identifier: MIT
 * Copyright (c) 2026 The Vardimox authors
 *
 * A host written in C: the header declares CFloatPoint as a plain struct and
 * the four circle routines; the member functions are C++ only. */
#include <Vardimox.h>

#include "shortest.h"

#include <stddef.h>
#include <stdio.h>

/* The record layout the library relies on: two doubles, x then y. */
_Static_assert(offsetof(CFloatPoint, x) == 0, "x comes first");
_Static_assert(offsetof(CFloatPoint, y) == sizeof(double), "y follows x");
_Static_assert(sizeof(CFloatPoint) == 2 * sizeof(double), "nothing else");

int main(void) {
    CFloatPoint c1 = {0.0, 0.0};
    CFloatPoint c2 = {6.0, 0.0};
    CFloatPoint crossing = {0.0, 0.0};
    CFloatPoint reference = {0.0, -10.0};
    CFloatPoint slots[2];
    char b[4][32];
    int code = TypeIntersectCircles(c1, 5.0, c2, 4.0);
    int n;

    printf("TypeIntersectCircles: %d (CR_OVERLAP is %d)\n", code, CR_OVERLAP);
    printf("ValidPoints: %d\n", ValidPoints(0.0, 0.0, 5.0, 6.0, 0.0, 4.0));
    if (IntersectCircles(c1, 5.0, c2, 4.0, &crossing, &reference)) {
        printf("IntersectCircles: (%s, %s)\n", vardimox_shortest(crossing.x, b[0]),
               vardimox_shortest(crossing.y, b[1]));
    }
    n = IntersectCircleLine(0.0, 0.0, 1.0, -2.0, 0.0, 2.0, 0.0, slots, NULL);
    printf("IntersectCircleLine: %d crossings, (%s, %s) and (%s, %s)\n", n,
           vardimox_shortest(slots[0].x, b[0]), vardimox_shortest(slots[0].y, b[1]),
           vardimox_shortest(slots[1].x, b[2]), vardimox_shortest(slots[1].y, b[3]));
    /* Exact results: (3.75, -3.307189138830738), and 1 and -1 on the x axis. */
    return (code == CR_OVERLAP && crossing.x == 3.75 && crossing.y == -0x1.a751f9447b724p+1 &&
            n == 2 && slots[0].x == 1.0 && slots[1].x == -1.0)
               ? 0
               : 1;
}
