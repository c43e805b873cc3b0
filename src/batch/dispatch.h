// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// One kernel set: the four batch routines of one instruction set, and its
// name as vardimox_batch_isa() reports it.
#ifndef VARDIMOX_SRC_BATCH_DISPATCH_H
#define VARDIMOX_SRC_BATCH_DISPATCH_H

#include <stddef.h>

namespace vardimox {
namespace batch {

struct Kernels {
    const char* name;
    void (*valid_points)(size_t n, const double* x1, const double* y1, const double* r1,
                         const double* x2, const double* y2, const double* r2, int* result);
    void (*type_intersect_circles)(size_t n, const double* x1, const double* y1, const double* r1,
                                   const double* x2, const double* y2, const double* r2,
                                   int* result);
    void (*intersect_circles)(size_t n, const double* x1, const double* y1, const double* r1,
                              const double* x2, const double* y2, const double* r2,
                              const double* ref_x, const double* ref_y, double* out_x,
                              double* out_y, int* result);
    void (*intersect_circle_line)(size_t n, const double* cx, const double* cy, const double* r,
                                  const double* x1, const double* y1, const double* x2,
                                  const double* y2, const double* ref_x, const double* ref_y,
                                  double* out0_x, double* out0_y, double* out1_x, double* out1_y,
                                  int* result);
};

// The kernel sets this build has; each is defined in its own file, compiled
// for its instruction set.
extern const Kernels kScalarKernels;
#if defined(VARDIMOX_BATCH_HAVE_SSE2)
extern const Kernels kSse2Kernels;
#endif
#if defined(VARDIMOX_BATCH_HAVE_AVX2)
extern const Kernels kAvx2Kernels;
#endif
#if defined(VARDIMOX_BATCH_HAVE_AVX512)
extern const Kernels kAvx512Kernels;
#endif
#if defined(VARDIMOX_BATCH_HAVE_NEON)
extern const Kernels kNeonKernels;
#endif

} // namespace batch
} // namespace vardimox

#endif
