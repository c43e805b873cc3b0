// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// One element through the scalar library's exported routines: the
// elements whose coordinates come out NaN, the scalar kernel set, and every
// element while the caller unmasks a floating-point exception. The exported
// routine of the same build is the one place where that build's NaN bits are
// defined (they follow its compiler's operand order), so the batch calls it
// rather than a copy of the inline arithmetic.
#ifndef VARDIMOX_SRC_BATCH_SCALAR_CALLS_H
#define VARDIMOX_SRC_BATCH_SCALAR_CALLS_H

#include <Vardimox.h>

#include <stddef.h>

namespace vardimox {
namespace batch {

// CFloatPoint is two doubles and nothing else, copied bit for bit (its copy
// constructor is the trivial one); a value of it is made here without a call
// of the exported constructor.
union PointValue {
    CFloatPoint point;
    double xy[2];
    PointValue(double x, double y) : xy{x, y} {}
};

// The reference argument of a routine: a point of the element's reference
// coordinates, or null where the batch call has none.
struct Reference {
    PointValue value;
    CFloatPoint* arg;
    Reference(const double* x, const double* y)
        : value(x != nullptr ? *x : 0.0, x != nullptr ? *y : 0.0),
          arg(x != nullptr ? &value.point : nullptr) {}
    // arg points into the object itself.
    Reference(const Reference&) = delete;
    Reference& operator=(const Reference&) = delete;
};

inline int CallValidPoints(double x1, double y1, double r1, double x2, double y2, double r2) {
    return ::ValidPoints(x1, y1, r1, x2, y2, r2);
}

inline int CallTypeIntersectCircles(double x1, double y1, double r1, double x2, double y2,
                                    double r2) {
    const PointValue c1(x1, y1);
    const PointValue c2(x2, y2);
    return ::TypeIntersectCircles(c1.point, r1, c2.point, r2);
}

inline int CallIntersectCircles(double x1, double y1, double r1, double x2, double y2, double r2,
                                const double* ref_x, const double* ref_y, double* out_x,
                                double* out_y) {
    const PointValue c1(x1, y1);
    const PointValue c2(x2, y2);
    PointValue out(0.0, 0.0);
    Reference ref(ref_x, ref_y);
    const int found = ::IntersectCircles(c1.point, r1, c2.point, r2, &out.point, ref.arg);
    if (found == 1) {
        *out_x = out.xy[0];
        *out_y = out.xy[1];
    }
    return found;
}

inline int CallIntersectCircleLine(double cx, double cy, double r, double x1, double y1, double x2,
                                   double y2, const double* ref_x, const double* ref_y,
                                   double* out0_x, double* out0_y, double* out1_x, double* out1_y) {
    union Slots {
        CFloatPoint points[2];
        double xy[4];
        // One store each: a 32-bit debug build copies an initializer list
        // of four doubles with a call of the C runtime's memcpy, which the
        // DLL does not import.
        Slots() {
            xy[0] = 0.0;
            xy[1] = 0.0;
            xy[2] = 0.0;
            xy[3] = 0.0;
        }
    } slots;
    Reference ref(ref_x, ref_y);
    const int count = ::IntersectCircleLine(cx, cy, r, x1, y1, x2, y2, slots.points, ref.arg);
    if (count >= 1) {
        *out0_x = slots.xy[0];
        *out0_y = slots.xy[1];
    }
    if (count == 2) {
        *out1_x = slots.xy[2];
        *out1_y = slots.xy[3];
    }
    return count;
}

} // namespace batch
} // namespace vardimox

#endif
