/*
 * Vardimox: plane geometry for host programs, with fixed, bit-exact arithmetic.
 *
 * SPDX-License-Identifier: MIT
 * Copyright (c) 2026 The Vardimox authors
 *
 * One point class, CFloatPoint, and four circle routines. Every routine fixes
 * the order of its IEEE 754 double operations, which comparisons are strict and
 * which are made in single precision, so a host gets the same bits from every
 * build of the library, on every processor, within the limits set out below
 * (the floating-point environment, the C library's share, NaN payloads). No
 * routine allocates, throws, logs or keeps state; every entry point may run on
 * any number of threads at once, and calls interfere only through records
 * their callers share. Arguments are never validated: infinities and NaN flow
 * through the arithmetic, and the only failure signal is the result.
 *
 * The floating-point environment. Every result stated here is the one under
 * round-to-nearest with flush-to-zero and denormals-are-zero off, the
 * settings a C or C++ program starts with. The library neither reads nor
 * sets the control settings (MXCSR and the x87 control word on x86, FPCR on
 * aarch64; its operations raise the sticky exception flags as any do): under
 * other settings every operation follows the caller's, as the host's own
 * arithmetic does. Under flush-to-zero or denormals-are-zero a subnormal
 * intermediate (below about 2.2e-308) counts as zero, so that
 * IntersectCircleLine finds one crossing where a discriminant that small
 * gives two by default; under another rounding mode the last bits of any
 * result can move.
 *
 * The C library's share. The square root is the processor's instruction, and
 * only IntersectCircles calls the C library: atan and cos, when it writes a
 * crossing of circles whose centres' y, doubled, differ ((-2)*y1 != (-2)*y2,
 * true for a NaN y). Its return value never depends on them. Where the
 * doubled x are equal as well, atan(0) and cos(0) are exact in every C
 * library, and where q (below) is exactly 0 the offset they scale is 0;
 * otherwise the coordinates written, and which candidate a reference picks,
 * carry the last bits of that C library's atan and cos. These can change
 * with the C library (its platform and version), with the variant it picks
 * for the CPU (glibc on x86-64 has FMA variants of both), and, for a runtime
 * that computes them on the x87 unit (as 32-bit Windows runtimes may), with
 * the host's x87 control word.
 *
 * NaN. A result that is NaN is NaN in every build; its sign and payload may
 * differ between compilers and processors. A NaN the arithmetic makes (an
 * invalid operation, not a NaN argument passed through) is the processor's
 * default NaN: 0xfff8000000000000 on x86 and x86-64, 0x7ff8000000000000 on
 * aarch64, ppc64le and s390x.
 *
 * The header includes no other header. It can be used from C as well as from
 * C++: under C, CFloatPoint is a plain struct with the same layout and the
 * member functions are not available.
 */
#ifndef VARDIMOX_H
#define VARDIMOX_H

/* VARDIMOX_API marks each exported entry point. A host leaves VARDIMOX_BUILDING
 * undefined; on Windows the names are then imported from the DLL, unless the
 * host links the static library (VARDIMOX_STATIC, which its CMake target and
 * pkg-config file define). The members
 * of CFloatPoint are marked one by one rather than the class as a whole, so
 * no compiler exports a special member of its own making (an implicit or
 * defaulted copy constructor or assignment): the export table is exactly the
 * fourteen entry points below. */
#if defined(_WIN32) || defined(__CYGWIN__)
#if defined(VARDIMOX_STATIC)
#define VARDIMOX_API
#elif defined(VARDIMOX_BUILDING)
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

/* The language level: cl.exe reports __cplusplus as 199711L unless built with
 * /Zc:__cplusplus, but _MSVC_LANG always tells. */
#if defined(__cplusplus) && defined(_MSVC_LANG)
#define VARDIMOX_CPLUSPLUS _MSVC_LANG
#elif defined(__cplusplus)
#define VARDIMOX_CPLUSPLUS __cplusplus
#endif

/* The DLL's members carry the MSVC encoding of their names, which a GNU C++
 * compiler for Windows (MinGW-w64 g++ or clang) cannot produce: its calls
 * would never link. Such a host uses the C view of the header, which declares
 * CFloatPoint as a plain struct and the four circle routines, and links
 * against the DLL or Vardimox.lib as a C host does. */
#if defined(__cplusplus) && (defined(_WIN32) || defined(__CYGWIN__)) && !defined(_MSC_VER)
#if !defined(VARDIMOX_C_VIEW)
#error                                                                                             \
    "Vardimox.h: the DLL exports CFloatPoint's members under MSVC names, which this compiler cannot call. Define VARDIMOX_C_VIEW before including the header to use the C view (CFloatPoint as a plain struct and the four circle routines), or build the host with an MSVC-compatible compiler (cl.exe, clang-cl)."
#endif
#endif

#if defined(__cplusplus) && !defined(VARDIMOX_C_VIEW)

/* A point of the plane, or a vector: two doubles, x then y, and nothing else.
 * A plain value: copying copies both coordinates bit for bit (signs of zero and
 * NaN payloads included) and destroying needs no code of the library. The field
 * order and widths are part of the binary interface.
 *
 * The members are public, non-virtual and deliberately non-const, and the
 * arguments of operator==, operator- and Distance are non-const references:
 * these are the exact signatures the library exports. */
class CFloatPoint {
  public:
    double x;
    double y;

    /* (+0.0, +0.0). */
    VARDIMOX_API CFloatPoint(void);
    /* (x, y), stored unchanged. */
    VARDIMOX_API CFloatPoint(double x, double y);
    /* (x, y) converted exactly to double. The middle argument is never read:
     * y comes from the third argument. */
    VARDIMOX_API CFloatPoint(int x, int unused, int y);

    /* Copy construction is the implicit, trivial one: no code of the library
     * and not exported. Declared (from C++11 on) only because the copy
     * assignment is user provided, which would otherwise leave it deprecated. */
#if VARDIMOX_CPLUSPLUS >= 201103L
    CFloatPoint(CFloatPoint const& other) = default;
#endif
    /* Copies both coordinates unchanged; returns this point. */
    VARDIMOX_API CFloatPoint& operator=(CFloatPoint const& other);
    /* 1 when x == other.x and y == other.y by exact IEEE equality (-0 equals
     * +0, NaN equals nothing, so a point holding NaN is not equal to itself),
     * otherwise 0. x is compared first, and y only when the x values are
     * equal: a signalling NaN in y raises no invalid-operation flag (nor a
     * trap, where the host unmasks it) when x alone decides. */
    VARDIMOX_API int operator==(CFloatPoint& other);
    /* (x - other.x, y - other.y) as a new point; neither operand changes. */
    VARDIMOX_API CFloatPoint operator-(CFloatPoint& other);
    /* The length of (other - this), computed as GetModulo does. It is bit for
     * bit the distance in the other direction too. */
    VARDIMOX_API double Distance(CFloatPoint& other);
    /* sqrt(x*x + y*y), with no scaling: +infinity once x*x + y*y overflows,
     * 0.0 once both squares underflow, NaN for a NaN coordinate. */
    VARDIMOX_API double GetModulo(void);
    /* x*x + y*y, each product and the sum rounded to double. */
    VARDIMOX_API double GetModuloSquare(void);
    /* Sets x and y. */
    VARDIMOX_API void SetPoint(double x, double y);
};

#if VARDIMOX_CPLUSPLUS >= 201103L
static_assert(sizeof(CFloatPoint) == 2 * sizeof(double), "CFloatPoint is two doubles");
#else
typedef char
    vardimox_cfloatpoint_is_two_doubles[sizeof(CFloatPoint) == 2 * sizeof(double) ? 1 : -1];
#endif

#define VARDIMOX_EXTERN_C_BEGIN extern "C" {
#define VARDIMOX_EXTERN_C_END }

#else /* C, or the C view in C++ */

/* The same two doubles, x then y, as the C++ class. */
typedef struct CFloatPoint {
    double x;
    double y;
} CFloatPoint;

#if defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
_Static_assert(sizeof(CFloatPoint) == 2 * sizeof(double), "CFloatPoint is two doubles");
#endif

#if defined(__cplusplus)
#define VARDIMOX_EXTERN_C_BEGIN extern "C" {
#define VARDIMOX_EXTERN_C_END }
#else
#define VARDIMOX_EXTERN_C_BEGIN
#define VARDIMOX_EXTERN_C_END
#endif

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
 * tolerance; a NaN argument fails all three and gives 1. Negative radii are
 * taken as they are, not by absolute value: identical circles give 1 when
 * their radius is 0 or more, and 0 when it is negative (r1 > d + r2 fails,
 * but d > r1 + r2 holds). */
VARDIMOX_API int VARDIMOX_CALL ValidPoints(double x1, double y1, double r1, double x2, double y2,
                                           double r2);

/* How two circles stand to each other, as a CircleRelation code.
 * CR_APART (2) when the centre distance, rounded to float, is >= r1 + r2
 * (summed in double), rounded to float: apart, touching from outside, or
 * crossing by a margin below single precision. Otherwise CR_IDENTICAL (5)
 * when both centres and both radii are exactly equal in double precision.
 * Otherwise CR_OVERLAP (1): crossing, touching from inside, one circle inside
 * the other, concentric with different radii, or any NaN among the arguments.
 * The apart test runs first, so identical circles whose radius sum rounds to
 * 0 or less in float give CR_APART: a radius of 0 or less, and radii so small
 * that their sum underflows to zero in float (radius 1e-50). */
VARDIMOX_API int VARDIMOX_CALL TypeIntersectCircles(CFloatPoint center1, double r1,
                                                    CFloatPoint center2, double r2);

/* One crossing of two circles.
 * Returns 0 and writes nothing, reading nothing at PtRef, when
 * TypeIntersectCircles is not CR_OVERLAP, when the centres are exactly equal,
 * or when the half-chord's radicand q = r1*r1 - h*h is below zero (one circle
 * strictly inside the other, or q rounded below zero).
 * Otherwise returns 1 and writes both coordinates of one crossing to *PtOut.
 * There are two candidates: the first has the larger x, or the larger y when
 * the centres share their y; the second is the other one. Without a reference
 * point (PtRef null) the first is written. With one, the squared distances to
 * the reference are compared after rounding to float, and the first is written
 * only when it is strictly nearer; equal distances, distances single precision
 * cannot tell apart, and NaN all give the second.
 * Touching circles: from outside they give 0 (the pair test counts them
 * apart). From inside they give their one point when q comes out exactly 0,
 * a point a hair off the true one when q rounds just above 0, and 0 when q
 * rounds below it: (0, 0), 1 and (0.3, 0), 0.7 give 0. No tolerance is used.
 * *PtRef is read in full before *PtOut is written, so the two may be the same
 * record. PtOut must point to a writable record on every call, since only the
 * result tells whether it is written; a non-null PtRef must be readable.
 * The coordinates written pass through the C library's atan and cos when the
 * centres' y differ (the C library's share, at the top of this header).
 * A NaN coordinate flows through to a result of 1 with NaN written, and so
 * does an infinite radius 1. No scaling is applied: when the centres are so
 * close (under about 7.9e-163 apart) that the squared length of the radical
 * line underflows to zero, the result is 1 with a NaN coordinate written if
 * the radical line's value at centre 1 is exactly zero as well (equal radii
 * with centre 1 at the origin, as (0, 0), 1 and (1e-170, 0), 1), and 0
 * otherwise ((1e-160, 0), 1 and (1.005e-160, 0), 1). */
VARDIMOX_API int VARDIMOX_CALL IntersectCircles(CFloatPoint center1, double r1, CFloatPoint center2,
                                                double r2, CFloatPoint* PtOut, CFloatPoint* PtRef);

/* The crossings of the circle (cx, cy), r and the unbounded straight line
 * through (x1, y1) and (x2, y2); crossings beyond either point count. PtOut
 * points at two consecutive records, slot 0 and slot 1. Returns
 *   0  the line misses the circle: nothing written, PtRef not read;
 *   1  the line touches it: slot 0 written, slot 1 untouched, PtRef not read;
 *   2  the line cuts it: both slots written. Without a reference point,
 *      slot 0 holds the first root's crossing (from -a1 + s: the larger x,
 *      the larger y on a vertical line) and slot 1 the second's (from
 *      -a1 - s). With one, the distances to it are compared in double
 *      precision and the first root's crossing stays in slot 0 only when it
 *      is strictly nearer; on a tie or a NaN distance the second root's
 *      crossing goes into slot 0, so a tied reference reverses the order
 *      given without one.
 * PtOut must point to two writable records on every call, since only the
 * result tells which are written; a non-null PtRef must be readable. The
 * reference is read after both slots hold the crossings, so PtRef may point
 * at either slot. The radius enters only squared. No tolerance is used:
 * a line passing a hair outside gives 0, and a positive discriminant gives 2
 * with no check that the two crossings differ.
 * A line is vertical only when x2 - x1 is exactly zero; then x is x2. So two
 * equal points, which give no direction, are taken as the vertical line
 * x = x2 through them. Any other
 * line is handled as y = m*(x - x1) + y1, anchored at its first point, so
 * swapping the two points can change the last digits. This slope form loses
 * accuracy on nearly vertical lines (at a slope of 1e4, lines through
 * unit-scale circles a few units from the origin are off by up to about 1e-6
 * of the radius, the error growing as m*m), and a line so steep that m*m
 * overflows gives 2 with NaN coordinates; a host that needs accuracy there
 * passes the line exactly vertical or in another direction. */
VARDIMOX_API int VARDIMOX_CALL IntersectCircleLine(double cx, double cy, double r, double x1,
                                                   double y1, double x2, double y2,
                                                   CFloatPoint* PtOut, CFloatPoint* PtRef);

VARDIMOX_EXTERN_C_END

#endif /* VARDIMOX_H */
