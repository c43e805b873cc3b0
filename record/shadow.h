// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// Shadow mode in a process of its own: the recorder starts a helper once,
// at set-up (Linux: forked; Windows: a program of its own beside the
// recording library, shadow_windows.cpp), which loads the candidate; each
// recorded call goes to it as a copy of its record through shared memory
// (shadow_queue.h), and the helper runs the candidate on the record's
// inputs, in the call's floating-point environment, and writes every record
// whose outputs differ, with both, to a trace of its own. The host never
// waits for it: with the queue full a call is not compared, and counted. A
// candidate that crashes, hangs, exits or changes its floating-point state
// harms the helper alone and is reported in the summary and the trace's end.
// Elsewhere the candidate runs in the host's process, beside the target
// (entry_points.cpp).
#ifndef VARDIMOX_RECORD_SHADOW_H
#define VARDIMOX_RECORD_SHADOW_H

#include <stddef.h>
#include <stdint.h>

namespace vxrec {

#if defined(__linux__) || defined(_WIN32)
#define VXR_SHADOW_HELPER 1
#else
#define VXR_SHADOW_HELPER 0
#endif

// True while a helper runs the candidate.
extern bool g_shadow_helper;

// Starts the helper for the candidate of the settings, whose differences go
// to `trace`; false with one message when it cannot be started (the host
// goes on, recording without a shadow).
bool StartShadowHelper(const char* trace);
// A copy of one recorded call for the helper, or a count when its queue is
// full.
void ShadowSubmit(uint32_t thread, uint32_t env, const unsigned char* record, unsigned size);

// What became of the shadow run, once the helper is stopped.
enum ShadowState : uint32_t {
    kShadowFinished = 0,
    kShadowCrashed = 1,          // the helper died of a signal (the number in `detail`)
    kShadowExited = 2,           // the helper ended before it was told (its status)
    kShadowHung = 3,             // it did not finish the calls queued in time: ended
    kShadowCrashedException = 4, // the helper crashed of an exception (its code)
};
struct ShadowResult {
    uint64_t compared;
    uint64_t skipped; // not compared: the queue was full, or the helper had ended
    uint64_t diffs[16];
    uint64_t fp_changed;
    uint32_t state;
    uint32_t detail;
    char trace[4096]; // the shadow's trace, empty when it has none
};
// Tells the helper to finish the calls queued and end, waits a bounded
// time, and ends it if it has not; fills `r`.
void StopShadowHelper(ShadowResult* r);

} // namespace vxrec

#endif
