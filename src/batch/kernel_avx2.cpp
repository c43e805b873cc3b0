// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// The batch kernels for AVX2, compiled in a file of their own with that
// instruction set enabled and contraction off (src/batch/CMakeLists.txt); the
// dispatcher calls them only on a processor that has it.
#define VARDIMOX_BATCH_KERNEL 2
#include "kernel.h"

VARDIMOX_BATCH_DEFINE_KERNELS(kAvx2Kernels, "avx2")
