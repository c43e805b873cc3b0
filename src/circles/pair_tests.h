// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// The circle pair tests as inline functions, so that IntersectCircles can use
// its gate without a call through the exported TypeIntersectCircles.
#ifndef VARDIMOX_SRC_CIRCLES_PAIR_TESTS_H
#define VARDIMOX_SRC_CIRCLES_PAIR_TESTS_H

#include "../frame/note.h"
#include "../point/point_ops.h"

#include <Vardimox.h>

namespace vardimox {

template <class Note>
VARDIMOX_INLINE int ValidPoints(double x1, double y1, double r1, double x2, double y2, double r2,
                                Note& note) {
    const double d = Sqrt(((x1 - x2) * (x1 - x2)) + ((y1 - y2) * (y1 - y2)));
    note.CentreDistance(d);
    // Each test compares a value with a computed sum, never with a
    // difference, and every comparison is strict, so tangency from outside
    // and from inside gives 1. A NaN fails all three tests and gives 1.
    if (d > (r1 + r2)) {
        note.ValidDecided(ValidTest::kApart);
        return 0;
    }
    if (r2 > (d + r1)) {
        note.ValidDecided(ValidTest::kInside1);
        return 0;
    }
    if (r1 > (d + r2)) {
        note.ValidDecided(ValidTest::kInside2);
        return 0;
    }
    note.ValidDecided(ValidTest::kNone);
    return 1;
}

VARDIMOX_INLINE int ValidPoints(double x1, double y1, double r1, double x2, double y2, double r2) {
    NoNote note;
    return ValidPoints(x1, y1, r1, x2, y2, r2, note);
}

// The first half of the pair test: whether the circles are apart. Distance
// and sum are rounded to float before they are compared: this is what makes
// touching circles, and circles crossing by less than single precision
// resolves, count as apart. The radii are summed in double and the sum
// rounded once.
template <class Note>
VARDIMOX_INLINE bool PairApart(Vec c1, double r1, Vec c2, double r2, Note& note) {
    const float distance = static_cast<float>(Distance(c1, c2));
    const float radius_sum = static_cast<float>(r1 + r2);
    note.PairTest(distance, radius_sum);
    return distance >= radius_sum;
}

// The second half, for circles that are not apart: whether they are one
// circle. Centres first, then radii, each compared only when the one before
// was equal.
VARDIMOX_INLINE bool PairIdentical(Vec c1, double r1, Vec c2, double r2) {
    return Equal(c1, c2) && (r1 == Opaque(r2));
}

template <class Note>
VARDIMOX_INLINE int TypeIntersectCircles(Vec c1, double r1, Vec c2, double r2, Note& note) {
    if (PairApart(c1, r1, c2, r2, note)) {
        return CR_APART;
    }
    // Only reached when not apart, so identical circles whose radius sum
    // rounds to zero or less are apart, not identical.
    if (PairIdentical(c1, r1, c2, r2)) {
        return CR_IDENTICAL;
    }
    return CR_OVERLAP;
}

VARDIMOX_INLINE int TypeIntersectCircles(Vec c1, double r1, Vec c2, double r2) {
    NoNote note;
    return TypeIntersectCircles(c1, r1, c2, r2, note);
}

} // namespace vardimox

#endif
