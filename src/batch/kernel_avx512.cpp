// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// The batch kernels for AVX-512F, compiled in a file of their own with that
// instruction set enabled and contraction off (src/batch/CMakeLists.txt); the
// dispatcher calls them only on a processor that has it.
#define VARDIMOX_BATCH_KERNEL 3
#if defined(__GNUC__) && !defined(__clang__)
// GCC 12's own AVX-512 intrinsics (_mm512_sqrt_pd, the conversions) start
// from an undefined vector, which its flow analysis reports as read
// uninitialised wherever they are inlined.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
#include "kernel.h"

VARDIMOX_BATCH_DEFINE_KERNELS(kAvx512Kernels, "avx512")
