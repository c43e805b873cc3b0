/*
 * Vardimox: plane geometry for host programs, with fixed, bit-exact arithmetic.
 *
 * SPDX-License-Identifier: MIT
 * Copyright (c) 2026 The Vardimox authors
 *
 * One point class, CFloatPoint, and four circle routines. Every routine fixes
 * the order of its IEEE 754 double operations, which comparisons are strict and
 * which are made in single precision, so a host gets the same bits from every
 * build of the library (results that go through the C library's atan and cos
 * may differ in the last digits between platforms). No routine allocates,
 * throws, logs, keeps state or touches the floating-point environment; every
 * entry point may run on any number of threads at once, and calls interfere
 * only through records their callers share. Arguments are never validated:
 * infinities and NaN flow through the arithmetic, and the only failure signal
 * is the result.
 *
 * The header includes no other header. It can be used from C as well as from
 * C++: under C, CFloatPoint is a plain struct with the same layout and the
 * member functions are not available.
 */
#ifndef VARDIMOX_H
#define VARDIMOX_H

/* VARDIMOX_API marks the exported entry points. A host leaves VARDIMOX_BUILDING
 * undefined; on Windows the names are then imported from the DLL. */
#if defined(_WIN32) || defined(__CYGWIN__)
#if defined(VARDIMOX_BUILDING)
#define VARDIMOX_API __declspec(dllexport)
#else
#define VARDIMOX_API __declspec(dllimport)
#endif
/* The free functions are __cdecl whatever default the host compiles with. */
#define VARDIMOX_CALL __cdecl
#else
#if defined(__GNUC__)
#define VARDIMOX_API __attribute__((visibility("default")))
#else
#define VARDIMOX_API
#endif
#define VARDIMOX_CALL
#endif

#ifdef __cplusplus

/* A point of the plane, or a vector: two doubles, x then y, and nothing else.
 * A plain value: copying copies both coordinates bit for bit (signs of zero and
 * NaN payloads included) and destroying needs no code of the library. The field
 * order and widths are part of the binary interface.
 *
 * The members are public, non-virtual and deliberately non-const, and the
 * arguments of operator==, operator- and Distance are non-const references:
 * these are the exact signatures the library exports. */
class VARDIMOX_API CFloatPoint {
  public:
    double x;
    double y;

    /* (+0.0, +0.0). */
    CFloatPoint(void);
    /* (x, y), stored unchanged. */
    CFloatPoint(double x, double y);
    /* (x, y) converted exactly to double. The middle argument is never read:
     * y comes from the third argument. */
    CFloatPoint(int x, int unused, int y);

    /* Copy construction is the implicit, trivial one: no code of the library
     * and not exported. Declared only because the copy assignment is user
     * provided, which would otherwise leave it deprecated. */
    CFloatPoint(CFloatPoint const& other) = default;
    /* Copies both coordinates unchanged; returns this point. */
    CFloatPoint& operator=(CFloatPoint const& other);
    /* 1 when x == other.x and y == other.y by exact IEEE equality (-0 equals
     * +0, NaN equals nothing, so a point holding NaN is not equal to itself),
     * otherwise 0. x is compared first. */
    int operator==(CFloatPoint& other);
    /* (x - other.x, y - other.y) as a new point; neither operand changes. */
    CFloatPoint operator-(CFloatPoint& other);
    /* The length of (other - this), computed as GetModulo does. It is bit for
     * bit the distance in the other direction too. */
    double Distance(CFloatPoint& other);
    /* sqrt(x*x + y*y), with no scaling: +infinity once x*x + y*y overflows,
     * 0.0 once both squares underflow, NaN for a NaN coordinate. */
    double GetModulo(void);
    /* x*x + y*y, each product and the sum rounded to double. */
    double GetModuloSquare(void);
    /* Sets x and y. */
    void SetPoint(double x, double y);
};

static_assert(sizeof(CFloatPoint) == 2 * sizeof(double), "CFloatPoint is two doubles");

#define VARDIMOX_EXTERN_C_BEGIN extern "C" {
#define VARDIMOX_EXTERN_C_END }

#else /* C */

/* The same two doubles, x then y, as the C++ class. */
typedef struct CFloatPoint {
    double x;
    double y;
} CFloatPoint;

#if defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
_Static_assert(sizeof(CFloatPoint) == 2 * sizeof(double), "CFloatPoint is two doubles");
#endif

#define VARDIMOX_EXTERN_C_BEGIN
#define VARDIMOX_EXTERN_C_END

#endif

VARDIMOX_EXTERN_C_BEGIN

/* The codes of TypeIntersectCircles. 5 is identical, not 3; no other value
 * is ever returned. */
enum CircleRelation {
    CR_OVERLAP = 1,  /* neither of the others, and any call with a NaN argument */
    CR_APART = 2,    /* single-precision centre distance >= radius sum */
    CR_IDENTICAL = 5 /* not apart, same centres and radii, exactly */
};

/* Whether two circles, centre (x1, y1) radius r1 and centre (x2, y2) radius
 * r2, have a common point: 1 when they cross or touch (from outside or from
 * inside), 0 when they lie apart or one lies strictly inside the other.
 * All in double precision: with d the centre distance, 0 when d > r1 + r2,
 * r2 > d + r1 or r1 > d + r2, else 1. Every comparison is strict and has no
 * tolerance; a NaN argument fails all three and gives 1. Identical circles
 * give 1, negative radii are taken as they are, not by absolute value. */
VARDIMOX_API int VARDIMOX_CALL ValidPoints(double x1, double y1, double r1, double x2, double y2,
                                           double r2);

/* How two circles stand to each other, as a CircleRelation code.
 * CR_APART (2) when the centre distance, rounded to float, is >= r1 + r2
 * (summed in double), rounded to float: apart, touching from outside, or
 * crossing by a margin below single precision. Otherwise CR_IDENTICAL (5)
 * when both centres and both radii are exactly equal in double precision.
 * Otherwise CR_OVERLAP (1): crossing, touching from inside, one circle inside
 * the other, concentric with different radii, or any NaN among the arguments.
 * Identical circles of radius 0 or less give CR_APART, since the apart test
 * runs first. */
VARDIMOX_API int VARDIMOX_CALL TypeIntersectCircles(CFloatPoint center1, double r1,
                                                    CFloatPoint center2, double r2);

/* One crossing of two circles.
 * Returns 0 and writes nothing, reading nothing at PtRef, when
 * TypeIntersectCircles is not CR_OVERLAP, when the centres are exactly equal,
 * or when the circles have no common point (one strictly inside the other).
 * Otherwise returns 1 and writes both coordinates of one crossing to *PtOut:
 * the crossing with the larger x (the larger y when the centres share their y)
 * when PtRef is null; with a reference point, the crossing nearer to it, where
 * the squared distances are compared after rounding to float and only a
 * strictly nearer larger-x crossing wins: equal distances, distances single
 * precision cannot tell apart, and NaN all give the other crossing.
 * Touching circles give their one point. *PtRef is read in full before *PtOut
 * is written, so the two may be the same record. A NaN coordinate flows
 * through to a result of 1 with NaN written, and so do an infinite radius 1
 * and circles of equal radii whose centres are so close (under about 7e-163
 * apart) that the squared length of their radical line underflows to zero:
 * no scaling is applied. */
VARDIMOX_API int VARDIMOX_CALL IntersectCircles(CFloatPoint center1, double r1, CFloatPoint center2,
                                                double r2, CFloatPoint* PtOut, CFloatPoint* PtRef);

/* The crossings of the circle (cx, cy), r and the unbounded straight line
 * through (x1, y1) and (x2, y2); crossings beyond either point count. PtOut
 * points at two consecutive records, slot 0 and slot 1. Returns
 *   0  the line misses the circle: nothing written, PtRef not read;
 *   1  the line touches it: slot 0 written, slot 1 untouched, PtRef not read;
 *   2  the line cuts it: both slots written. Without a reference point,
 *      slot 0 holds the crossing with the larger x (larger y on a vertical
 *      line). With one, the crossing strictly nearer to it, by distances in
 *      double precision, goes first; on a tie or NaN the other one does.
 * The reference is read after both slots hold the crossings, so PtRef may
 * point at either slot. The radius enters only squared. No tolerance is used:
 * a line passing a hair outside gives 0, a positive discriminant gives 2 even
 * where the two points round to the same value.
 * A line is vertical only when x2 - x1 is exactly zero; then x is x2. Any other
 * line is handled as y = m*(x - x1) + y1, anchored at its first point, so
 * swapping the two points can change the last digits. This slope form loses
 * accuracy on nearly vertical lines (slopes of about 1e4 through unit-scale
 * circles are off by up to about 3e-7), and a line so steep that m*m
 * overflows gives 2 with NaN coordinates; a host that needs accuracy there
 * passes the line exactly vertical or in another direction. */
VARDIMOX_API int VARDIMOX_CALL IntersectCircleLine(double cx, double cy, double r, double x1,
                                                   double y1, double x2, double y2,
                                                   CFloatPoint* PtOut, CFloatPoint* PtRef);

VARDIMOX_EXTERN_C_END

#endif /* VARDIMOX_H */
