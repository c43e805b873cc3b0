// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// The rare paths of a recorded call (call.h), kept out of line so that the
// entry points stay small.
#include "call.h"

namespace vxrec {

VXR_NOINLINE ThreadBuf* FirstBuffer() {
    ThreadBuf* b = NewBuffer();
    if (b != nullptr) {
        SetThreadValue(b);
    }
    return b;
}

VXR_NOINLINE void FlushFull(ThreadBuf* b) {
    Flush(b);
}

VXR_NOINLINE void NewEnvironment(ThreadBuf* b, unsigned char* r, unsigned size, uint32_t env) {
    if (b->records != 0) {
        unsigned char copy[kMaxRecord];
        VXR_COPY(copy, r, size);
        Flush(b);
        VXR_COPY(b->block->data + kBlockHeader, copy, size);
    }
    b->env = env;
}

} // namespace vxrec
