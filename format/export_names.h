// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// The fourteen names a build of the library exports, as a loader looks them
// up on this platform, in the order of the entry points (vxtrace::Entry): the
// CFloatPoint members under the compiler's encoding of the platform a host
// is built for (MSVC's on Windows, the Itanium C++ ABI's elsewhere), then the
// four plain functions. The recording library and the tools' loader both
// bind by these names. Nothing here needs a C or C++ runtime.
#ifndef VARDIMOX_FORMAT_EXPORT_NAMES_H
#define VARDIMOX_FORMAT_EXPORT_NAMES_H

#include "trace_format.h"

namespace vxtrace {

constexpr const char* kExportNames[kEntries] = {
#if defined(_WIN64)
    "??0CFloatPoint@@QEAA@XZ",
    "??0CFloatPoint@@QEAA@NN@Z",
    "??0CFloatPoint@@QEAA@HHH@Z",
    "??4CFloatPoint@@QEAAAEAV0@AEBV0@@Z",
    "??8CFloatPoint@@QEAAHAEAV0@@Z",
    "??GCFloatPoint@@QEAA?AV0@AEAV0@@Z",
    "?Distance@CFloatPoint@@QEAANAEAV1@@Z",
    "?GetModulo@CFloatPoint@@QEAANXZ",
    "?GetModuloSquare@CFloatPoint@@QEAANXZ",
    "?SetPoint@CFloatPoint@@QEAAXNN@Z",
#elif defined(_WIN32)
    "??0CFloatPoint@@QAE@XZ",
    "??0CFloatPoint@@QAE@NN@Z",
    "??0CFloatPoint@@QAE@HHH@Z",
    "??4CFloatPoint@@QAEAAV0@ABV0@@Z",
    "??8CFloatPoint@@QAEHAAV0@@Z",
    "??GCFloatPoint@@QAE?AV0@AAV0@@Z",
    "?Distance@CFloatPoint@@QAENAAV1@@Z",
    "?GetModulo@CFloatPoint@@QAENXZ",
    "?GetModuloSquare@CFloatPoint@@QAENXZ",
    "?SetPoint@CFloatPoint@@QAEXNN@Z",
#else
    "_ZN11CFloatPointC1Ev",
    "_ZN11CFloatPointC1Edd",
    "_ZN11CFloatPointC1Eiii",
    "_ZN11CFloatPointaSERKS_",
    "_ZN11CFloatPointeqERS_",
    "_ZN11CFloatPointmiERS_",
    "_ZN11CFloatPoint8DistanceERS_",
    "_ZN11CFloatPoint9GetModuloEv",
    "_ZN11CFloatPoint15GetModuloSquareEv",
    "_ZN11CFloatPoint8SetPointEdd",
#endif
    "ValidPoints",
    "TypeIntersectCircles",
    "IntersectCircles",
    "IntersectCircleLine",
};

} // namespace vxtrace

#endif
