/* SPDX-License-Identifier: MIT
 * Copyright (c) 2026 The Vardimox authors
 *
 * The one way the example hosts print a double: the shortest %g form that
 * reads back as the same double (3.75, 10, -3.307189138830738, 1e-160), "inf",
 * "-inf", "nan" or "-nan". The C and the C++ hosts share it, so the same
 * value never shows two ways. */
#ifndef VARDIMOX_EXAMPLES_SHORTEST_H
#define VARDIMOX_EXAMPLES_SHORTEST_H

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Writes the text into buf, which holds at least 32 chars, and returns buf. */
static const char* vardimox_shortest(double v, char* buf) {
    int digits;
    int exponent;
    int precision;
    if (isnan(v)) {
        strcpy(buf, signbit(v) ? "-nan" : "nan");
        return buf;
    }
    if (isinf(v)) {
        strcpy(buf, v < 0 ? "-inf" : "inf");
        return buf;
    }
    /* The fewest significant digits that read back as v (a signed zero keeps
     * its sign in print). */
    for (digits = 1; digits < 17; ++digits) {
        snprintf(buf, 32, "%.*e", digits - 1, v);
        if (strtod(buf, NULL) == v) {
            break;
        }
    }
    snprintf(buf, 32, "%.*e", digits - 1, v);
    exponent = atoi(strchr(buf, 'e') + 1);
    /* Whole numbers below 1e17 in full (10, not 1e+01); %g chooses the rest. */
    precision = (exponent >= digits && exponent < 17) ? exponent + 1 : digits;
    snprintf(buf, 32, "%.*g", precision, v);
    return buf;
}

#endif
