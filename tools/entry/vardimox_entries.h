// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// The fourteen entry points of the library, declared once. Every fact a tool
// or the recording library needs about them is made from these lists: the
// numbering of a trace's records, the name a report shows, the labels of the
// arguments and records, the shape of a record, the exported names under the
// Itanium C++ ABI and MSVC's x86 and x64 encodings, and the function pointer
// types a loader binds them to. tests/exports holds the lists against the
// linker's version script and the committed export lists.
//
// Nothing here needs a C or C++ runtime (the Windows recording library, which
// has neither, includes it), and the lists are plain macros, so a C++98
// reader or a generator of docs can expand them as it likes.
#ifndef VARDIMOX_TOOLS_ENTRY_VARDIMOX_ENTRIES_H
#define VARDIMOX_TOOLS_ENTRY_VARDIMOX_ENTRIES_H

#include <vardimox_arch.h>

// X(id, shown, demangled, itanium, msvc_x86, msvc_x64, ints, values, before,
//   after, result, value_labels, record_labels), in the order a trace numbers
// them:
//   shown        the name every report prints;
//   demangled    the member as the Itanium demangler writes it (the linker's
//                version script, src/frame/exports.map, lists these);
//   ints         the int arguments;
//   values       the by-value double arguments (a point as x then y);
//   before/after the doubles of the records the call may read before it and
//                holds after it: the object, then the argument object; or
//                PtOut (one point, the line's two slots); PtRef's two come on
//                top when it is a record of its own;
//   result       None, Int, Double or Point;
//   value_labels, record_labels: arrays of this header naming each value and
//                each record double (vxentry::).
#define VARDIMOX_ENTRIES(X)                                                                        \
    X(CtorVoid, "CFloatPoint::CFloatPoint(void)", "CFloatPoint::CFloatPoint()",                    \
      "_ZN11CFloatPointC1Ev", "??0CFloatPoint@@QAE@XZ", "??0CFloatPoint@@QEAA@XZ", 0, 0, 0, 2,     \
      None, kNoLabels, kSelf)                                                                      \
    X(CtorDD, "CFloatPoint::CFloatPoint(double, double)",                                          \
      "CFloatPoint::CFloatPoint(double, double)", "_ZN11CFloatPointC1Edd",                         \
      "??0CFloatPoint@@QAE@NN@Z", "??0CFloatPoint@@QEAA@NN@Z", 0, 2, 0, 2, None, kXY, kSelf)       \
    X(CtorIII, "CFloatPoint::CFloatPoint(int, int, int)",                                          \
      "CFloatPoint::CFloatPoint(int, int, int)", "_ZN11CFloatPointC1Eiii",                         \
      "??0CFloatPoint@@QAE@HHH@Z", "??0CFloatPoint@@QEAA@HHH@Z", 3, 0, 0, 2, None, kNoLabels,      \
      kSelf)                                                                                       \
    X(Assign, "CFloatPoint::operator=", "CFloatPoint::operator=(CFloatPoint const&)",              \
      "_ZN11CFloatPointaSERKS_", "??4CFloatPoint@@QAEAAV0@ABV0@@Z",                                \
      "??4CFloatPoint@@QEAAAEAV0@AEBV0@@Z", 0, 0, 4, 4, Int, kNoLabels, kSelfOther)                \
    X(Equal, "CFloatPoint::operator==", "CFloatPoint::operator==(CFloatPoint&)",                   \
      "_ZN11CFloatPointeqERS_", "??8CFloatPoint@@QAEHAAV0@@Z", "??8CFloatPoint@@QEAAHAEAV0@@Z", 0, \
      0, 4, 4, Int, kNoLabels, kSelfOther)                                                         \
    X(Sub, "CFloatPoint::operator-", "CFloatPoint::operator-(CFloatPoint&)",                       \
      "_ZN11CFloatPointmiERS_", "??GCFloatPoint@@QAE?AV0@AAV0@@Z",                                 \
      "??GCFloatPoint@@QEAA?AV0@AEAV0@@Z", 0, 0, 4, 4, Point, kNoLabels, kSelfOther)               \
    X(Distance, "CFloatPoint::Distance", "CFloatPoint::Distance(CFloatPoint&)",                    \
      "_ZN11CFloatPoint8DistanceERS_", "?Distance@CFloatPoint@@QAENAAV1@@Z",                       \
      "?Distance@CFloatPoint@@QEAANAEAV1@@Z", 0, 0, 4, 4, Double, kNoLabels, kSelfOther)           \
    X(Modulo, "CFloatPoint::GetModulo", "CFloatPoint::GetModulo()",                                \
      "_ZN11CFloatPoint9GetModuloEv", "?GetModulo@CFloatPoint@@QAENXZ",                            \
      "?GetModulo@CFloatPoint@@QEAANXZ", 0, 0, 2, 2, Double, kNoLabels, kSelf)                     \
    X(ModuloSquare, "CFloatPoint::GetModuloSquare", "CFloatPoint::GetModuloSquare()",              \
      "_ZN11CFloatPoint15GetModuloSquareEv", "?GetModuloSquare@CFloatPoint@@QAENXZ",               \
      "?GetModuloSquare@CFloatPoint@@QEAANXZ", 0, 0, 2, 2, Double, kNoLabels, kSelf)               \
    X(SetPoint, "CFloatPoint::SetPoint", "CFloatPoint::SetPoint(double, double)",                  \
      "_ZN11CFloatPoint8SetPointEdd", "?SetPoint@CFloatPoint@@QAEXNN@Z",                           \
      "?SetPoint@CFloatPoint@@QEAAXNN@Z", 0, 2, 2, 2, None, kNewXY, kSelf)                         \
    X(ValidPoints, "ValidPoints", "ValidPoints", "ValidPoints", "ValidPoints", "ValidPoints", 0,   \
      6, 0, 0, Int, kPair, kNoLabels)                                                              \
    X(TypeIntersectCircles, "TypeIntersectCircles", "TypeIntersectCircles",                        \
      "TypeIntersectCircles", "TypeIntersectCircles", "TypeIntersectCircles", 0, 6, 0, 0, Int,     \
      kCircles, kNoLabels)                                                                         \
    X(IntersectCircles, "IntersectCircles", "IntersectCircles", "IntersectCircles",                \
      "IntersectCircles", "IntersectCircles", 0, 6, 2, 2, Int, kCircles, kCirclesOut)              \
    X(IntersectCircleLine, "IntersectCircleLine", "IntersectCircleLine", "IntersectCircleLine",    \
      "IntersectCircleLine", "IntersectCircleLine", 0, 7, 4, 4, Int, kLine, kLineOut)

// The members are called through plain function pointers with the object as
// an explicit first argument, in the conventions of vardimox_arch.h
// (VXA_MEMBER, VXA_EDX); the free functions are VXA_CDECL.
#if defined(_WIN32)
// MSVC returns a point through a hidden pointer, after this.
#define VXE_SUB_RET P*
#define VXE_SUB_CONV VXA_MEMBER
#define VXE_SUB_PARAMS (P * VXA_EDX, P*, P*)
#else
// The Itanium ABI returns a trivially copyable pair of doubles in registers,
// as a plain struct is returned.
#define VXE_SUB_RET P
#define VXE_SUB_CONV
#define VXE_SUB_PARAMS (P*, P*)
#endif

// T(id, field, return type, calling convention, parameters): the pointer a
// loader binds each export to, under a short field name, with P the caller's record type of
// CFloatPoint (two doubles, x then y).
#define VARDIMOX_ENTRY_TYPES(T)                                                                    \
    T(CtorVoid, ctor_void, void*, VXA_MEMBER, (P * VXA_EDX))                                       \
    T(CtorDD, ctor_dd, void*, VXA_MEMBER, (P * VXA_EDX, double, double))                           \
    T(CtorIII, ctor_iii, void*, VXA_MEMBER, (P * VXA_EDX, int, int, int))                          \
    T(Assign, assign, P*, VXA_MEMBER, (P * VXA_EDX, const P*))                                     \
    T(Equal, equal, int, VXA_MEMBER, (P * VXA_EDX, P*))                                            \
    T(Sub, sub, VXE_SUB_RET, VXE_SUB_CONV, VXE_SUB_PARAMS)                                         \
    T(Distance, distance, double, VXA_MEMBER, (P * VXA_EDX, P*))                                   \
    T(Modulo, modulo, double, VXA_MEMBER, (P * VXA_EDX))                                           \
    T(ModuloSquare, modulo_square, double, VXA_MEMBER, (P * VXA_EDX))                              \
    T(SetPoint, set_point, void, VXA_MEMBER, (P * VXA_EDX, double, double))                        \
    T(ValidPoints, valid, int, VXA_CDECL, (double, double, double, double, double, double))        \
    T(TypeIntersectCircles, type, int, VXA_CDECL, (P, double, P, double))                          \
    T(IntersectCircles, circles, int, VXA_CDECL, (P, double, P, double, P*, P*))                   \
    T(IntersectCircleLine, line, int, VXA_CDECL,                                                   \
      (double, double, double, double, double, double, double, P*, P*))

namespace vxentry {

// The labels the lists name.
constexpr const char* kNoLabels[1] = {""};
constexpr const char* kXY[] = {"x", "y"};
constexpr const char* kNewXY[] = {"new x", "new y"};
constexpr const char* kSelf[] = {"x", "y"};
constexpr const char* kSelfOther[] = {"x", "y", "other.x", "other.y"};
constexpr const char* kPair[] = {"x1", "y1", "r1", "x2", "y2", "r2"};
constexpr const char* kCircles[] = {"c1.x", "c1.y", "r1", "c2.x", "c2.y", "r2"};
constexpr const char* kLine[] = {"cx", "cy", "r", "x1", "y1", "x2", "y2"};
constexpr const char* kCirclesOut[] = {"PtOut.x", "PtOut.y", "PtRef.x", "PtRef.y"};
constexpr const char* kLineOut[] = {"slot0.x", "slot0.y", "slot1.x",
                                    "slot1.y", "PtRef.x", "PtRef.y"};

enum Entry {
#define VXE_ENUM(id, ...) k##id,
    VARDIMOX_ENTRIES(VXE_ENUM)
#undef VXE_ENUM
        kEntries
};

enum Result { kResultNone, kResultInt, kResultDouble, kResultPoint };

struct Info {
    const char* shown;
    const char* demangled;
    const char* itanium;
    const char* msvc_x86;
    const char* msvc_x64;
    unsigned char ints, values, before, after;
    Result result;
    const char* const* value_labels;
    const char* const* record_labels;
};

constexpr Info kInfo[kEntries] = {
#define VXE_INFO(id, shown, dem, ita, m86, m64, ints, values, before, after, result, vl, rl)       \
    {shown, dem, ita, m86, m64, ints, values, before, after, kResult##result, vl, rl},
    VARDIMOX_ENTRIES(VXE_INFO)
#undef VXE_INFO
};

// The name a loader looks an entry point up by, for the platform this is
// compiled for: MSVC's encodings on Windows, the Itanium C++ ABI's elsewhere.
constexpr const char* ExportName(int e) {
#if defined(_WIN64)
    return kInfo[e].msvc_x64;
#elif defined(_WIN32)
    return kInfo[e].msvc_x86;
#else
    return kInfo[e].itanium;
#endif
}

// Whether the entry takes a reference point (PtRef).
constexpr bool UsesRef(int e) {
    return e == kIntersectCircles || e == kIntersectCircleLine;
}

// Whether the entry is a member of CFloatPoint (its records are the object's).
constexpr bool IsMember(int e) {
    return e < kValidPoints;
}

} // namespace vxentry

#endif
