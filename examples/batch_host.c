/* SPDX-License-Identifier: MIT
 * Copyright (c) 2026 The Vardimox authors
 *
 * A C host of the batch library: three circle pairs and three lines in
 * arrays, one call per routine. */
#include <VardimoxBatch.h>

#include "shortest.h"

#include <stdio.h>

int main(void) {
    /* Circle 1 is (0, 0), 5 each time; circle 2 crosses it at the same y, in
     * general position, and lies apart from it. */
    const double x1[3] = {0.0, 0.0, 0.0}, y1[3] = {0.0, 0.0, 0.0}, r1[3] = {5.0, 5.0, 5.0};
    const double x2[3] = {6.0, 7.0, 20.0}, y2[3] = {0.0, 1.0, 0.0}, r2[3] = {4.0, 5.0, 4.0};
    const double ref_x[3] = {0.0, 0.0, 0.0}, ref_y[3] = {-10.0, 10.0, 0.0};
    /* Outputs an element does not get keep what they held. */
    double out_x[3] = {-1.0, -1.0, -1.0}, out_y[3] = {-1.0, -1.0, -1.0};
    int found[3];
    /* The unit circle and a cutting, a touching and a missing line. */
    const double cx[3] = {0.0, 0.0, 0.0}, cy[3] = {0.0, 0.0, 0.0}, r[3] = {1.0, 1.0, 1.0};
    const double lx1[3] = {-2.0, -2.0, -2.0}, ly1[3] = {0.0, 1.0, 2.0};
    const double lx2[3] = {2.0, 2.0, 2.0}, ly2[3] = {0.0, 1.0, 2.0};
    double s0x[3] = {9.0, 9.0, 9.0}, s0y[3] = {9.0, 9.0, 9.0};
    double s1x[3] = {9.0, 9.0, 9.0}, s1y[3] = {9.0, 9.0, 9.0};
    int count[3];
    int type[3];
    char a[32], b[32], c[32], d[32];
    int i;

    vardimox_type_intersect_circles_n(3, x1, y1, r1, x2, y2, r2, type);
    vardimox_intersect_circles_n(3, x1, y1, r1, x2, y2, r2, ref_x, ref_y, out_x, out_y, found);
    for (i = 0; i < 3; ++i) {
        printf("circles %d: type %d, found %d, (%s, %s)\n", i, type[i], found[i],
               vardimox_shortest(out_x[i], a), vardimox_shortest(out_y[i], b));
    }
    vardimox_intersect_circle_line_n(3, cx, cy, r, lx1, ly1, lx2, ly2, NULL, NULL, s0x, s0y, s1x,
                                     s1y, count);
    for (i = 0; i < 3; ++i) {
        printf("line %d: %d, (%s, %s) (%s, %s)\n", i, count[i], vardimox_shortest(s0x[i], a),
               vardimox_shortest(s0y[i], b), vardimox_shortest(s1x[i], c),
               vardimox_shortest(s1y[i], d));
    }
    printf("kernels: %s\n", vardimox_batch_isa());
    return (found[0] == 1 && out_y[0] == -0x1.a751f9447b724p+1 && found[2] == 0 &&
            out_x[2] == -1.0 && count[0] == 2 && count[1] == 1 && count[2] == 0 && s1x[1] == 9.0)
               ? 0
               : 1;
}
