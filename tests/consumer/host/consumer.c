/* SPDX-License-Identifier: MIT
 * Copyright (c) 2026 The Vardimox authors */
#include <Vardimox.h>

#include <stdio.h>

int main(void) {
    CFloatPoint slots[2];
    /* The line x = 0.5 cuts the unit circle at y = ±sqrt(0.75), about ±0.866, so slots needs room
       for two. */
    int n = IntersectCircleLine(0.0, 0.0, 1.0, 0.5, -5.0, 0.5, 5.0, slots, NULL);
    printf("%d crossings, (%g, %g) and (%g, %g)\n", n, slots[0].x, slots[0].y, slots[1].x,
           slots[1].y);
    /* Exit status 0 needs every check to hold; the ValidPoints circles, radius 1 and centres 2
       apart, just touch. */
    return (n == 2 && slots[0].x == 0.5 && ValidPoints(0, 0, 1, 2, 0, 1) == 1) ? 0 : 1;
}
