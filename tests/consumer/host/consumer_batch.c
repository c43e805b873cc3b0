/* SPDX-License-Identifier: MIT
 * Copyright (c) 2026 The Vardimox authors
 *
 * The batch library through Vardimox::Batch: one crossing of two circles
 * at the same y, the scalar routine's bits. */
#include <VardimoxBatch.h>

#include <stdio.h>

int main(void) {
    const double x1 = 0.0, y1 = 0.0, r1 = 5.0, x2 = 6.0, y2 = 0.0, r2 = 4.0;
    const double ref_x = 0.0, ref_y = -10.0;
    double out_x = 0.0, out_y = 0.0;
    int found = 0;
    vardimox_intersect_circles_n(1, &x1, &y1, &r1, &x2, &y2, &r2, &ref_x, &ref_y, &out_x, &out_y,
                                 &found);
    printf("batch (%s): %d (%.17g, %.17g)\n", vardimox_batch_isa(), found, out_x, out_y);
    return (found == 1 && out_x == 3.75 && out_y == -0x1.a751f9447b724p+1) ? 0 : 1;
}
