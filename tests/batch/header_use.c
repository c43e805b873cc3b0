/* SPDX-License-Identifier: MIT
 * Copyright (c) 2026 The Vardimox authors
 *
 * VardimoxBatch.h used as a C89 (and C++98) host uses it: compiled only. */
#include <VardimoxBatch.h>

int batch_header_use(const double* v, double* out, int* result) {
    vardimox_valid_points_n(1, v, v, v, v, v, v, result);
    vardimox_type_intersect_circles_n(1, v, v, v, v, v, v, result);
    vardimox_intersect_circles_n(1, v, v, v, v, v, v, NULL, NULL, out, out + 1, result);
    vardimox_intersect_circle_line_n(1, v, v, v, v, v, v, v, v, v, out, out + 1, out + 2, out + 3,
                                     result);
    return vardimox_batch_isa()[0] != '\0';
}
