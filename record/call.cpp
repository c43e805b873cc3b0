// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// The rare paths of a recorded call (call.h), kept out of line so that the
// entry points stay small.
#include "call.h"

namespace vxrec {

// While the buffer is made the slot holds a mark, so that a signal
// handler's call in the meantime is counted, not a second buffer made under
// the list lock the thread holds.
VXR_NOINLINE ThreadBuf* FirstBuffer() {
    SetThreadValue(&g_making_mark);
    ThreadBuf* b = NewBuffer();
    SetThreadValue(b);
    if (b == nullptr) {
        Add(&g_no_memory, 1);
    }
    return b;
}

VXR_NOINLINE void NotRecorded(ThreadBuf* b) {
    if (b == &g_exited_mark) {
        Add(&g_after_exit, 1);
    } else if (b == &g_making_mark) {
        Add(&g_reentered_done, 1);
    } else if (Load(&b->state) == kBusy) {
        Add(&b->reentered, 1);
    }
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
