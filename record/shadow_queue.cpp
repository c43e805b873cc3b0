// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// The shadow's queue and the helper's comparison, shared by the platforms
// (shadow_queue.h).
#include "shadow_queue.h"

#include "call.h"
#include "trace_header.h"

namespace vxrec {

// Host threads and the helper process meet here over one ring in shared memory. On the host's side
// each recorded call is copied into a slot, or counted as skipped when the ring is full. The
// helper takes the slots in ticket order, runs each call on the candidate, compares the outcome
// bit for bit with the recorded one and writes the differing records to its own trace. At the end
// the host asks it to quit, waits, and turns the shared counters into a result. The slots must be
// numbered, and g_shadow_shared set, before either side touches the ring.
bool g_shadow_helper = false;
ShadowShared* g_shadow_shared = nullptr;

namespace {

inline uint64_t Get(const unsigned char* r, unsigned at) {
    return Get64(r + at);
}

struct RawPoint {
    double x, y;
};
// The empty constructor initialises neither member: coordinates go in and out as bits through
// `raw`, while the candidate gets `p`.
union Pt {
    CFloatPoint p;
    RawPoint raw;
    Pt() {}
};

// The coordinates are moved as 64-bit integers, because loading a signalling NaN as a double on
// the x87 would quiet it and change the input.
void SetPoint(Pt* s, const unsigned char* r, unsigned at) {
    const uint64_t x = Get(r, at), y = Get(r, at + 8);
    VXR_COPY(&s->raw.x, &x, 8);
    VXR_COPY(&s->raw.y, &y, 8);
}

void Out(Outcome* o, unsigned i, const Pt& s) {
    VXR_COPY(&o->after[2 * i], &s.raw.x, 8);
    VXR_COPY(&o->after[2 * i + 1], &s.raw.y, 8);
}

double Value(const unsigned char* r, const Layout& l, unsigned i) {
    const uint64_t u = Get(r, l.values + 8 * i);
    double d;
    VXR_COPY(&d, &u, 8);
    return d;
}

// Runs the call of record `r` on the candidate, on copies of its records
// before the call, as the host's call ran on the target.
void RunCandidate(const Fns& c, const unsigned char* r, Outcome* o) {
    const uint8_t entry = r[0], flags = r[1];
    // Where each part of the record lies is not stored in it but derived from these two bytes.
    const Layout l = LayoutOf(entry, flags);
    Pt s[3];
    const uint64_t canary = 0x7ff4a5a5deadbeefULL;
    // A point the record gives no value for starts with the same bits at every call, so an output
    // the candidate leaves unwritten does not show leftover stack bytes.
    for (Pt& p : s) {
        VXR_COPY(&p.raw.x, &canary, 8);
        VXR_COPY(&p.raw.y, &canary, 8);
    }
    // nbefore counts doubles, two to a point: 4 fills s[0] and s[1], the second from 16 bytes
    // further on.
    for (unsigned i = 0; i < l.nbefore / 2; ++i) {
        SetPoint(&s[i], r, l.before + 16 * i);
    }
    CFloatPoint* self = &s[0].p;
    // When the host passed the object itself as the argument, the candidate gets one address twice
    // too, so that a write through one is seen through the other.
    CFloatPoint* other = (flags & kOtherIsSelf) ? &s[0].p : &s[1].p;
    double d[7];
    for (unsigned i = 0; i < kShapes[entry].values; ++i) {
        d[i] = Value(r, l, i);
    }
    switch (entry) {
    case kCtorVoid:
        c.ctor_void(self VXA_EDX_ARG);
        break;
    case kCtorDD:
        c.ctor_dd(self VXA_EDX_ARG, d[0], d[1]);
        break;
    case kCtorIII:
        c.ctor_iii(self VXA_EDX_ARG, static_cast<int>(Get32(r + l.ints)),
                   static_cast<int>(Get32(r + l.ints + 4)),
                   static_cast<int>(Get32(r + l.ints + 8)));
        break;
    case kAssign:
        // An address means nothing in another process, so the returned reference is reduced to
        // whether it is the object itself.
        o->ret = c.assign(self VXA_EDX_ARG, other) == self ? 1 : 0;
        break;
    case kEqual:
        o->ret = c.equal(self VXA_EDX_ARG, other);
        break;
    case kSub: {
        // On Windows the address for the returned point is passed explicitly after the object;
        // elsewhere the compiler arranges the return by value.
        Pt p;
#if defined(_WIN32)
        c.sub(self VXA_EDX_ARG, &p.p, other);
#else
        const CFloatPoint v = c.sub(self, other);
        VXR_COPY(&p.raw, &v, sizeof v);
#endif
        VXR_COPY(&o->res[0], &p.raw.x, 8);
        VXR_COPY(&o->res[1], &p.raw.y, 8);
        break;
    }
    case kDistance: {
        const double v = c.distance(self VXA_EDX_ARG, other);
        VXR_COPY(&o->res[0], &v, 8);
        break;
    }
    case kModulo:
    case kModuloSquare: {
        const double v =
            entry == kModulo ? c.modulo(self VXA_EDX_ARG) : c.modulo_square(self VXA_EDX_ARG);
        VXR_COPY(&o->res[0], &v, 8);
        break;
    }
    case kSetPoint:
        c.set_point(self VXA_EDX_ARG, d[0], d[1]);
        break;
    case kValidPoints:
        o->ret = c.valid(d[0], d[1], d[2], d[3], d[4], d[5]);
        break;
    case kTypeIntersectCircles:
    case kIntersectCircles: {
        Pt c1, c2;
        VXR_COPY(&c1.raw.x, &d[0], 8);
        VXR_COPY(&c1.raw.y, &d[1], 8);
        VXR_COPY(&c2.raw.x, &d[3], 8);
        VXR_COPY(&c2.raw.y, &d[4], 8);
        if (entry == kTypeIntersectCircles) {
            o->ret = c.type(c1.p, d[2], c2.p, d[5]);
        } else {
            const uint8_t ref = flags & kRefMask;
            // The last pointer repeats the host's choice: a point of its own, the output point
            // itself, or null.
            CFloatPoint* pref = ref == kRefSeparate ? &s[1].p : (ref == kRefIsOut ? self : nullptr);
            o->ret = c.circles(c1.p, d[2], c2.p, d[5], self, pref);
        }
        break;
    }
    case kIntersectCircleLine: {
        // The line's two slots must be adjacent, as the host's were: raw
        // storage, which no constructor of the recorder's own touches.
        union Line {
            CFloatPoint p[2];
            RawPoint raw[2];
            Line() {}
        } line;
        line.raw[0] = s[0].raw;
        line.raw[1] = s[1].raw;
        const uint8_t ref = flags & kRefMask;
        // s[0] and s[1] stand for the line's two slots here, so a separate point is s[2]; the
        // other choices point into the line itself.
        CFloatPoint* pref = ref == kRefSeparate  ? &s[2].p
                            : ref == kRefIsOut   ? &line.p[0]
                            : ref == kRefIsSlot1 ? &line.p[1]
                                                 : nullptr;
        o->ret = c.line(d[0], d[1], d[2], d[3], d[4], d[5], d[6], line.p, pref);
        // Copied back because the loop below collects the points after the call from `s`.
        s[0].raw = line.raw[0];
        s[1].raw = line.raw[1];
        break;
    }
    default:
        break;
    }
    for (unsigned i = 0; i < l.nafter / 2; ++i) {
        // With the argument being the object itself, s[1] was never handed over, so its state
        // after the call is that of s[0].
        Out(o, i, i == 1 && (flags & kOtherIsSelf) ? s[0] : s[i]);
    }
}

// Doubles are compared as bits: 0.0 and -0.0 differ, and a NaN equals only a NaN with the same
// bits. The integer counts only for entries whose result is one.
bool SameOutcome(const unsigned char* r, const Outcome& c) {
    const uint8_t entry = r[0];
    const Layout l = LayoutOf(entry, r[1]);
    if (kShapes[entry].result == kResInt && static_cast<int>(Get32(r + 4)) != c.ret) {
        return false;
    }
    for (unsigned i = 0; i < l.nresult; ++i) {
        if (Get(r, l.result + 8 * i) != c.res[i]) {
            return false;
        }
    }
    for (unsigned i = 0; i < l.nafter; ++i) {
        if (Get(r, l.after + 8 * i) != c.after[i]) {
            return false;
        }
    }
    return true;
}

} // namespace

void InitShadowShared(ShadowShared* s) {
    for (long i = 0; i < kShadowSlots; ++i) {
        // A slot's number tells its state. Slot 5 starts at 5, free for ticket 5; 6 means filled;
        // 8197 means free again, for ticket 8197 one round later.
        s->slots[i].seq = i;
    }
}

bool ServeShadowQueue(const char* trace) {
    ShadowShared* s = g_shadow_shared;
    Fns cand;
    LoadInto(g_settings.candidate, &cand, "shadow candidate");
    Copy(g_settings.trace, sizeof g_settings.trace, trace);
    g_shadow = true;
    // A forked helper inherits the host's values; its own trace starts afresh.
    g_stopped = 0;
    g_written = 0;
    OpenTrace();
    // Without a trace the loop below still compares and counts.
    if (g_file != -1) {
        g_recording = true;
        WriteHeader();
        Copy(s->trace, sizeof s->trace, g_settings.trace);
    }
    ThreadBuf* b = static_cast<ThreadBuf*>(AllocZeroed(sizeof(ThreadBuf)));
    Block* block = static_cast<Block*>(AllocZeroed(sizeof(Block)));
    if (b == nullptr || block == nullptr) {
        Message("vardimox-record: the shadow's helper has no memory for its trace\n");
        return false;
    }
    b->block = block;
    long tail = 0;
    unsigned idle = 0;
    uint32_t current = 0; // the environment set for the candidate
    long compared = 0;
    for (;;) {
        ShadowSlot* slot = &s->slots[static_cast<unsigned long>(tail) % kShadowSlots];
        // Either no call has taken this ticket, or a host thread is still copying its record in.
        // Quit is looked at only here, so calls already published ahead of this point are finished
        // first.
        if (Load(&slot->seq) != tail + 1) {
            Store(&s->compared, compared);
            if (Load(&s->quit)) {
                break;
            }
            // While the host calls, the next call comes within microseconds:
            // the helper looks again for a moment before it sleeps. The host
            // gone (killed): so is the helper.
            // Between looks the host's threads fill slots undisturbed: a
            // look at the slot they write pulls its cache line away from them.
            ++idle;
            if (idle < 2000) {
                for (int i = 0; i < 64; ++i) {
                    Pause();
                }
            } else {
                // Asked at every 64th nap, about every 13 ms with naps of 0.2 ms. Returning here
                // leaves `done` unset and the trace without its end.
                if (idle % 64 == 0 && ShadowHostGone()) {
                    return false;
                }
                ShadowNap(200000);
            }
            continue;
        }
        idle = 0;
        unsigned char r[kMaxRecord];
        const uint32_t size = slot->size;
        const uint32_t thread = slot->thread;
        const uint32_t env = slot->env;
        VXR_COPY(r, slot->record, size);
        // This hands the slot back to the host's threads, so everything needed from it must have
        // been copied out before.
        Store(&slot->seq, tail + kShadowSlots);
        ++tail;
        // The call's environment: its control bits, no sticky flag; set
        // only when it changes (or the candidate changed it), since each
        // write costs as much as a call.
        const uint32_t csr = (env >> 16) & vxfp::kMxcsrControl;
        const uint16_t cw = static_cast<uint16_t>(env & 0xffffu);
        if (env != 0 && env != current) {
            WriteCsr(csr);
            WriteCw(cw);
            current = env;
        }
        Outcome c;
        RunCandidate(cand, r, &c);
        if (env != 0 && ((ReadCsr() & vxfp::kMxcsrControl) != csr || ReadCw() != cw)) {
            Add(&s->fp_changed, 1);
            // Forces the environment to be set again before the next call that has one.
            current = 0;
        }
        // Published now and then: a locked add a call would cost the helper
        // a tenth of its speed.
        if (++compared % 64 == 0) {
            Store(&s->compared, compared);
        }
        if (SameOutcome(r, c)) {
            continue;
        }
        Add(&s->diffs[r[0]], 1);
        // The buffer holds one thread number and one environment for all its records, so a change
        // of either starts a new block.
        if (b->records != 0 && (b->number != thread || b->env != env)) {
            Flush(b);
        }
        // Room is checked for the largest record, since the size with the candidate's outcome
        // added is known only further down.
        if (b->used + kMaxRecord > kPayload) {
            Flush(b);
        }
        b->number = thread;
        b->env = env;
        unsigned char* out = b->block->data + kBlockHeader + b->used;
        VXR_COPY(out, r, size);
        out[1] = static_cast<uint8_t>(r[1] | kShadowDiffers);
        // The flag just set changes the layout: it now has a place for the candidate's outcome,
        // and a new size to store.
        const Layout l = LayoutOf(r[0], out[1]);
        out[2] = static_cast<uint8_t>(l.size);
        // The integer comes first, then four zero bytes, the results from offset 8 and the points
        // after them. With 2 results and 4 point values, the results are at 8 and 16 and the
        // values at 24 to 48.
        Put32(out + l.shadow, static_cast<uint32_t>(c.ret));
        Put32(out + l.shadow + 4, 0);
        for (unsigned i = 0; i < l.nresult; ++i) {
            Put64(out + l.shadow + 8 + 8 * i, c.res[i]);
        }
        for (unsigned i = 0; i < l.nafter; ++i) {
            Put64(out + l.shadow + 8 + 8 * l.nresult + 8 * i, c.after[i]);
        }
        b->used += l.size;
        b->records += 1;
    }
    Flush(b);
    Lock(&g_write_lock);
    WriteEnd(0, nullptr);
    Unlock(&g_write_lock);
    return true;
}

void ShadowTraceName(const char* trace, char* out, size_t size) {
    const size_t len = Len(trace);
    // "run.trace" becomes "run-shadow.trace", "run.log" becomes "run.log-shadow.trace"; a name
    // that is only ".trace" is not cut.
    const bool ext = len > 6 && trace[len - 6] == '.' && trace[len - 5] == 't' &&
                     trace[len - 4] == 'r' && trace[len - 3] == 'a' && trace[len - 2] == 'c' &&
                     trace[len - 1] == 'e';
    Copy(out, size, trace);
    if (ext && len - 6 < size) {
        out[len - 6] = '\0';
    }
    Cat(out, size, "-shadow.trace");
}

void ShadowSubmit(uint32_t thread, uint32_t env, const unsigned char* record, unsigned size) {
    ShadowShared* s = g_shadow_shared;
    long pos = Load(&s->head);
    for (;;) {
        ShadowSlot* slot = &s->slots[static_cast<unsigned long>(pos) % kShadowSlots];
        // Zero means free for this ticket. Negative means the slot still holds the call of a round
        // ago, so the ring is full: ticket 8197 finding 6 gives -8191. Positive means another
        // thread took the ticket, so the head is read again.
        const long dif = Load(&slot->seq) - pos;
        if (dif == 0) {
            if (CompareExchange(&s->head, pos, pos + 1)) {
                slot->thread = thread;
                slot->env = env;
                slot->size = size;
                VXR_COPY(slot->record, record, size);
                // Must come last: the helper reads the other fields once it sees this number.
                // Until then it waits at this slot, even if later ones are filled.
                Store(&slot->seq, pos + 1);
                return;
            }
            pos = Load(&s->head);
        } else if (dif < 0) {
            Add(&s->skipped, 1);
            return;
        } else {
            pos = Load(&s->head);
        }
    }
}

void StopShadowHelper(ShadowResult* r) {
    for (int e = 0; e < 16; ++e) {
        r->diffs[e] = 0;
    }
    r->compared = r->skipped = r->fp_changed = 0;
    r->state = kShadowFinished;
    r->detail = 0;
    r->trace[0] = '\0';
    if (!g_shadow_helper) {
        return;
    }
    // A second call thus returns the zeroed result.
    g_shadow_helper = false;
    ShadowShared* s = g_shadow_shared;
    Store(&s->quit, 1);
    bool alive = true;
    for (int ms = 0; ms < kShadowWaitMs && !Load(&s->done); ++ms) {
        if (!ShadowHelperRunning()) {
            alive = false;
            break;
        }
        ShadowNap(1000000);
    }
    // Looked at again because the helper may finish and exit between the loop's check of `done`
    // and its check of the process.
    if (!Load(&s->done)) {
        // Checked before the process, since a crashed helper is no longer running either.
        if (Load(&s->signal) != 0) {
            r->state = kShadowCrashState;
            r->detail = static_cast<uint32_t>(Load(&s->signal));
        } else if (!alive || !ShadowHelperRunning()) {
            r->state = kShadowExited;
        } else {
            r->state = kShadowHung;
            EndShadowHelper();
        }
    }
    r->compared = static_cast<uint64_t>(Load(&s->compared));
    // Every call queued and not compared, and every call dropped.
    const uint64_t queued = static_cast<uint64_t>(Load(&s->head));
    // With 1000 calls queued, 990 compared and 5 dropped this gives 15. The helper publishes its
    // count at every 64th call or when idle, so after a crash up to 63 compared calls may be
    // counted here.
    r->skipped = static_cast<uint64_t>(Load(&s->skipped)) +
                 (queued > r->compared ? queued - r->compared : 0);
    r->fp_changed = static_cast<uint64_t>(Load(&s->fp_changed));
    Copy(r->trace, sizeof r->trace, s->trace);
    for (int e = 0; e < kEntries; ++e) {
        r->diffs[e] = static_cast<uint64_t>(Load(&s->diffs[e]));
    }
    // The shared memory stays: a host thread still inside a call may queue
    // one more copy into it, which no one reads.
}

} // namespace vxrec
