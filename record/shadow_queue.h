// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// The shadow's queue and its helper's work, one for every platform
// (shadow.h): the layout of the memory the host shares with the helper, the
// host's side (a call queued, the helper's outcome collected) and the
// helper's (each queued call run on the candidate and compared). The queue
// is a ring of slots, each with a sequence number (a bounded queue for many
// producers and one consumer): a host thread takes a slot with one
// compare-and-swap, copies its record in and publishes it; a full ring drops
// the call and counts it. How the helper is started, watched and ended is
// the platform's (shadow_linux.cpp, shadow_windows.cpp).
#ifndef VARDIMOX_RECORD_SHADOW_QUEUE_H
#define VARDIMOX_RECORD_SHADOW_QUEUE_H

#include "recorder.h"
#include "shadow.h"

namespace vxrec {

constexpr long kShadowSlots = 8192;
constexpr int kShadowWaitMs = 3000; // for the helper to finish at the end

// Each slot on cache lines of its own, so that the helper reading one does
// not take the line a host thread is writing the next one into.
struct alignas(64) ShadowSlot {
    volatile long seq;
    uint32_t thread;
    uint32_t env;
    uint32_t size;
    unsigned char record[kMaxRecord];
};

struct ShadowShared {
    volatile long head; // the next ticket for a producer
    unsigned char pad1[60];
    volatile long tail;   // the helper's next slot
    volatile long quit;   // set by the host at its end
    volatile long done;   // set by the helper when it has finished
    volatile long signal; // what the helper crashed of: a signal, an exception code
    volatile long compared;
    volatile long fp_changed;
    volatile long diffs[kEntries];
    volatile long skipped; // by the host
    char trace[kPathMax];  // the shadow's trace, as the helper opened it
    // The host's settings, for a helper that is a program of its own
    // (Windows); a forked one has them already.
    Settings settings;
    unsigned char pad2[64];
    ShadowSlot slots[kShadowSlots];
};

// The memory shared with the helper: set by the platform's start.
extern ShadowShared* g_shadow_shared;

// Fills a new shared area's slots.
void InitShadowShared(ShadowShared* s);

// The helper's work, once its platform set it up (the host's trace closed,
// its crashes caught): the candidate loaded, its trace opened beside the
// host's as `trace`, then every call queued until the host says it is done.
// True when the helper has finished (its trace ended), false when the host
// is gone or nothing could be compared.
bool ServeShadowQueue(const char* trace);

// What the platform gives the shared parts. In the helper: true once the
// host is gone (killed), when the helper ends too. In the host: whether the
// helper still runs, and ending it.
bool ShadowHostGone();
bool ShadowHelperRunning();
void EndShadowHelper();
void ShadowNap(long ns);
// How a crash the helper reported is told: a signal (Linux), an exception
// (Windows).
constexpr uint32_t kShadowCrashState =
#if defined(_WIN32)
    kShadowCrashedException;
#else
    kShadowCrashed;
#endif

} // namespace vxrec

#endif
