// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// One recorded call, as the entry points make it: the thread's buffer is
// taken (Begin), the arguments and the records before the call are stored
// in it while the target runs, and the outcome closes the record (End).
// Inline, so that the path of a call stays inside its entry point.
#ifndef VARDIMOX_RECORD_CALL_H
#define VARDIMOX_RECORD_CALL_H

#include "shadow.h"
#include "writer.h"

namespace vxrec {

// The calling thread's buffer, from its first call on.
ThreadBuf* FirstBuffer();
// Writes a full buffer out.
void FlushFull(ThreadBuf* b);
// The record just stored at the end of the buffer ran in another
// floating-point environment than the block's others: they go out as a
// block of their own, and the record starts the next one.
void NewEnvironment(ThreadBuf* b, unsigned char* r, unsigned size, uint32_t env);
// Counts a call that cannot be recorded on the buffer `b` the thread holds.
void NotRecorded(ThreadBuf* b);

// The calling thread's buffer, owned until End; null when the call is not
// recorded (then it is counted, unless the recording has ended). Room for
// the largest record is made here.
inline ThreadBuf* Acquire() {
    ThreadBuf* b = static_cast<ThreadBuf*>(ThreadValue());
    if (VXR_UNLIKELY(b == nullptr)) {
        b = FirstBuffer();
        if (b == nullptr) {
            return nullptr;
        }
    }
    if (VXR_UNLIKELY(!CompareExchange(&b->state, kIdle, kBusy))) {
        NotRecorded(b);
        return nullptr;
    }
    if (VXR_UNLIKELY(b->used + kMaxRecord > kPayload)) {
        FlushFull(b);
    }
    return b;
}

inline uint64_t Bits(const double* d) {
    uint64_t u;
    VXR_COPY(&u, d, 8);
    return u;
}

// What a call produced: its int result, result doubles and the records after.
struct Outcome {
    int ret = 0;
    uint64_t res[2] = {};
    uint64_t after[6] = {};
};

struct Frame {
    ThreadBuf* b = nullptr;
    unsigned char* r = nullptr;
    uint8_t entry = 0;
    uint8_t flags = 0;
    uint8_t fp = 0;      // the sticky flags the target's call raised (FpFlag)
    uint32_t env = 0;    // the environment the call ran in (PackFpEnv)
    uint32_t sticky = 0; // the host's own sticky flags, cleared for the call
    uint32_t csr = 0;    // MXCSR after the target's call
    uint16_t cw = 0;     // the x87 control word after it (shadow runs)
    Layout l;
};

// The floating-point environment is read here and the host's sticky flags
// are put aside, so that the flags MXCSR holds after the target's call are
// the call's own; End gives the host back its flags with the call's added,
// which is what the host would see with the target alone.
VXR_INLINE void Begin(Frame* f, uint8_t entry, uint8_t flags) {
    f->entry = entry;
    f->flags = flags;
    f->l = LayoutOf(entry, flags);
    f->b = Acquire();
    if (f->b != nullptr) {
        const uint32_t csr = ReadCsr();
        f->env = PackFpEnv(ReadCw(), csr);
        f->sticky = csr & kCsrSticky;
#if VXR_FP_STATE
        // Each MXCSR write costs about as much as the rest of the record:
        // none when there is nothing to clear.
        if (f->sticky != 0) {
            WriteCsr(csr & ~kCsrSticky);
        }
#endif
        f->r = f->b->block->data + kBlockHeader + f->b->used;
        f->r[0] = entry;
        f->r[1] = flags;
    }
}

// Right after the target's call, before the candidate's: what the call
// raised, and the state the target left, which the candidate must not
// change for the host.
VXR_INLINE void AfterTarget(Frame* f) {
#if VXR_FP_STATE
    if (f->b != nullptr || g_shadow) {
        f->csr = ReadCsr();
        f->fp = FpFlagsOfMxcsr(f->csr);
        if (g_shadow) {
            f->cw = ReadCw();
        }
    }
#else
    (void)f;
#endif
}

VXR_INLINE void Ints(Frame* f, int a, int b, int c) {
    if (f->r != nullptr) {
        Put32(f->r + f->l.ints, static_cast<uint32_t>(a));
        Put32(f->r + f->l.ints + 4, static_cast<uint32_t>(b));
        Put32(f->r + f->l.ints + 8, static_cast<uint32_t>(c));
        Put32(f->r + f->l.ints + 12, 0);
    }
}

VXR_INLINE void Value(Frame* f, unsigned i, double v) {
    if (f->r != nullptr) {
        Put64(f->r + f->l.values + 8 * i, Bits(&v));
    }
}

// Point number i of the records before the call.
VXR_INLINE void Before(Frame* f, unsigned i, const P* p) {
    if (f->r != nullptr) {
        Put64(f->r + f->l.before + 16 * i, Bits(&p->x));
        Put64(f->r + f->l.before + 16 * i + 8, Bits(&p->y));
    }
}

template <typename T> inline void Gather(Outcome* o, unsigned i, const T* p) {
    o->after[2 * i] = Bits(&p->x);
    o->after[2 * i + 1] = Bits(&p->y);
}

inline bool Same(const Frame& f, const Outcome& a, const Outcome& b) {
    if (kShapes[f.entry].result == kResInt && a.ret != b.ret) {
        return false;
    }
    for (unsigned i = 0; i < f.l.nresult; ++i) {
        if (a.res[i] != b.res[i]) {
            return false;
        }
    }
    for (unsigned i = 0; i < f.l.nafter; ++i) {
        if (a.after[i] != b.after[i]) {
            return false;
        }
    }
    return true;
}

VXR_INLINE void PutOutcome(unsigned char* r, const Layout& l, unsigned at_int, unsigned at_res,
                           unsigned at_after, const Outcome& o) {
    Put32(r + at_int, static_cast<uint32_t>(o.ret));
    for (unsigned i = 0; i < l.nresult; ++i) {
        Put64(r + at_res + 8 * i, o.res[i]);
    }
    for (unsigned i = 0; i < l.nafter; ++i) {
        Put64(r + at_after + 8 * i, o.after[i]);
    }
}

// Stores the target's outcome (and the candidate's, when it differs) and
// hands the buffer back.
VXR_INLINE void End(Frame* f, const Outcome& t, const Outcome* c) {
#if VXR_FP_STATE
    if (c != nullptr) {
        // A candidate that changed the floating-point control state: put
        // back, and counted for the summary.
        const uint16_t cw = ReadCw();
        if (((ReadCsr() ^ f->csr) & ~kCsrSticky) != 0 || cw != f->cw) {
            Add(&g_cand_fp_changed, 1);
            WriteCw(f->cw);
        }
    }
    // The host's flags back, where the call did not raise them again (a
    // host that has seen inexact once, and calls that are inexact, need no
    // write); after a candidate, whatever it left.
    if (c != nullptr ? ReadCsr() != (f->csr | f->sticky) : (f->sticky & ~f->csr) != 0) {
        WriteCsr(f->csr | f->sticky);
    }
#endif
    bool differs = false;
    if (c != nullptr && !Same(*f, t, *c)) {
        differs = true;
        Add(&g_diffs[f->entry], 1);
    }
    ThreadBuf* b = f->b;
    if (b == nullptr) {
        return;
    }
    unsigned char* r = f->r;
    Layout l = f->l;
    if (differs) {
        r[1] = static_cast<uint8_t>(f->flags | kShadowDiffers);
        l = LayoutOf(f->entry, r[1]);
        Put32(r + l.shadow + 4, 0);
        PutOutcome(r, l, l.shadow, l.shadow + 8, l.shadow + 8 + 8 * l.nresult, *c);
    }
    r[2] = static_cast<uint8_t>(l.size);
    r[3] = f->fp;
    PutOutcome(r, l, 4, l.result, l.after, t);
    if (kShapes[f->entry].result != kResInt) {
        Put32(r + 4, 0);
    }
#if VXR_SHADOW_HELPER
    if (g_shadow_helper) {
        ShadowSubmit(b->number, f->env, r, l.size);
    }
#endif
    if (VXR_UNLIKELY(f->env != b->env)) {
        NewEnvironment(b, r, l.size, f->env);
    }
    b->used += l.size;
    b->records += 1;
    b->calls += 1;
    Store(&b->state, kIdle);
}

// A record for the candidate: the same two doubles without a constructor
// or an assignment of ours.
struct Raw {
    double x;
    double y;
};

inline Raw CopyOf(const P* p) {
    Raw c;
    VXR_COPY(&c, p, sizeof c);
    return c;
}

inline P* AsP(Raw* r) {
    return reinterpret_cast<P*>(r);
}

inline uint8_t RefFlag(const P* out, const P* ref, bool line) {
    if (ref == nullptr) {
        return kRefNone;
    }
    if (ref == out) {
        return kRefIsOut;
    }
    if (line && ref == out + 1) {
        return kRefIsSlot1;
    }
    return kRefSeparate;
}

} // namespace vxrec

#endif
