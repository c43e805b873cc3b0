// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// A test fixture, never shipped: the library with an atan of its own, as if
// it had been linked against another C runtime. Its atan is atan2(x, 1),
// moved one unit in the last place toward zero for every x whose last bit
// is set, so that many crossings through atan and cos differ in their last
// bits; every other result is the library's own. vardimox-compare must count
// exactly those crossings as the C runtime's share, and nothing else. Built
// with VXF_FAR_MATH its atan is 0.1 % off instead, and the crossings that
// differ are differences.
#include <math.h>
#include <string.h>

extern "C" __attribute__((visibility("default"))) double atan(double x) noexcept {
#if defined(VXF_FAR_MATH)
    // A runtime whose atan is 0.1 % off: crossings far beyond anything a
    // last bit can make, which no C runtime's share may hold.
    return atan2(x, 1.0) * 1.001;
#endif
    const double r = atan2(x, 1.0);
    unsigned long long bits;
    memcpy(&bits, &x, sizeof bits);
    return (bits & 1u) ? nextafter(r, 0.0) : r;
}
