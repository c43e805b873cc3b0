// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// The recording library's set-up and end: the target (and the candidate)
// loaded and checked, the trace opened with its header written, and at the
// end every thread's last block and the shadow summary.
#include "call.h"
#include "export_names.h"
#include "shadow.h"
#include "trace_header.h"

namespace vxrec {

Fns g_target;
void* g_target_handle = nullptr;
void* g_cand_handle = nullptr;
Fns g_cand;
Settings g_settings;
bool g_shadow = false;
bool g_recording = false;
volatile long g_ready = 0;
volatile long g_diffs[kEntries] = {};
volatile long g_cand_fp_changed = 0;
Crc32c g_crc;

namespace {

void Resolve(void* handle, Fns* fns, const char* path) {
    void* p[kEntries];
    for (int i = 0; i < kEntries; ++i) {
        p[i] = FindSymbol(handle, kExportNames[i]);
    }
    for (int i = 0; i < kEntries; ++i) {
        const char* name = kExportNames[i];
        if (p[i] == nullptr) {
            static char m[kPathMax + 256];
            Copy(m, sizeof m, "vardimox-record: ");
            Cat(m, sizeof m, path);
            Cat(m, sizeof m, " does not export ");
            Cat(m, sizeof m, name);
            Cat(m, sizeof m, ": it is not a build of the library\n");
            Fatal(m);
        }
        if (IsOwnCode(p[i])) {
            static char m[kPathMax + 512];
            Copy(m, sizeof m, "vardimox-record: the target ");
            Cat(m, sizeof m, path);
            Cat(m, sizeof m,
                " is this recording library itself (the loader gave back the library already "
                "loaded under that name): name the real build by its path, in another folder or "
                "under another file name\n");
            Fatal(m);
        }
    }
#define VXR_BIND(id, field, ...) VXR_COPY(&fns->field, &p[k##id], sizeof p[0]);
    VARDIMOX_ENTRY_TYPES(VXR_BIND)
#undef VXR_BIND
}

} // namespace

void* LoadInto(const char* path, Fns* fns, const char* role) {
    // Start-up may run on a thread with a small stack: static buffers.
    static char why[1024];
    why[0] = '\0';
    void* h = LoadTarget(path, why, sizeof why);
    if (h == nullptr) {
        static char m[kPathMax + 1400];
        Copy(m, sizeof m, "vardimox-record: cannot load the ");
        Cat(m, sizeof m, role);
        Cat(m, sizeof m, " ");
        Cat(m, sizeof m, path);
        Cat(m, sizeof m, ": ");
        Cat(m, sizeof m, why);
        Cat(m, sizeof m, "\n");
        Fatal(m);
    }
    Resolve(h, fns, path);
    return h;
}

namespace {

// The name to try after `path` was taken: NAME-N.trace for NAME.trace,
// else PATH.N.
bool NumberedName(const char* path, unsigned n, char* out, size_t size) {
    const size_t len = Len(path);
    const char* ext = ".trace";
    const size_t elen = Len(ext);
    bool has_ext = len > elen;
    for (size_t i = 0; has_ext && i < elen; ++i) {
        has_ext = path[len - elen + i] == ext[i];
    }
    const size_t stem = has_ext ? len - elen : len;
    if (stem + 16 + elen >= size) {
        return false;
    }
    for (size_t i = 0; i < stem; ++i) {
        out[i] = path[i];
    }
    out[stem] = '\0';
    Cat(out, size, has_ext ? "-" : ".");
    CatNum(out, size, n);
    if (has_ext) {
        Cat(out, size, ext);
    }
    return true;
}

// Nothing is recorded: "PREFIX PATH SUFFIX" as the one message.
void NotOpened(const char* prefix, const char* path, const char* suffix) {
    static char m[3 * kPathMax];
    Copy(m, sizeof m, prefix);
    Cat(m, sizeof m, path);
    Cat(m, sizeof m, suffix);
    Lock(&g_write_lock);
    StopLocked(kStopWrite, m);
    Unlock(&g_write_lock);
}

// Opens the trace as a new file: an existing file's name is never
// truncated, the trace goes to the first free numbered name beside it
// instead (so that an exec'd child, a second host or a second load of the
// recorder given the same name each write a trace of their own), said in one
// message; a name that is a loaded module or not a regular file is refused,
// and nothing is recorded. Leaves g_settings.trace the file written.
} // namespace

void OpenTrace() {
    static char why[512];
    static char m[3 * kPathMax];
    static char name[kPathMax];
    if (NamesLoadedModule(g_settings.trace)) {
        NotOpened("the trace ", g_settings.trace,
                  " names a module this process has loaded: it is never written");
        return;
    }
    // A FIFO, a device or a folder under the name: nothing is recorded
    // (no numbered file beside /dev/null).
    if (IsSpecialFile(g_settings.trace)) {
        NotOpened("the trace ", g_settings.trace, " is not a regular file: it is never written");
        return;
    }
    Copy(name, sizeof name, g_settings.trace);
    bool exists = false;
    why[0] = '\0';
    g_file = CreateTrace(name, &exists, why, sizeof why);
    for (unsigned n = 1; g_file == -1 && exists && n < 100; ++n) {
        if (!NumberedName(g_settings.trace, n, name, sizeof name)) {
            break;
        }
        g_file = CreateTrace(name, &exists, why, sizeof why);
    }
    if (g_file == -1) {
        Copy(m, sizeof m, ": ");
        Cat(m, sizeof m, why);
        NotOpened("cannot create the trace ", name, m);
        return;
    }
    bool same = Len(name) == Len(g_settings.trace);
    for (size_t i = 0; same && name[i] != '\0'; ++i) {
        same = name[i] == g_settings.trace[i];
    }
    if (!same) {
        Copy(m, sizeof m, "vardimox-record: the trace ");
        Cat(m, sizeof m, g_settings.trace);
        Cat(m, sizeof m, " exists and is left as it is; recording to ");
        Cat(m, sizeof m, name);
        Cat(m, sizeof m, "\n");
        Message(m);
        Copy(g_settings.trace, sizeof g_settings.trace, name);
    }
}

namespace {} // namespace

void InitOnce() {
    MakeCrc32c(&g_crc, true);
    ReadSettings(&g_settings);
    g_target_handle = LoadInto(g_settings.target, &g_target, "target");
    if (g_settings.candidate[0] != '\0' && !VXR_SHADOW_HELPER) {
        // A candidate's start-up code may set the loading thread's
        // floating-point state (flush-to-zero, as fast-math builds do): the
        // host never gets it.
        const uint32_t csr = ReadCsr();
        const uint16_t cw = ReadCw();
        g_cand_handle = LoadInto(g_settings.candidate, &g_cand, "shadow candidate");
#if VXR_FP_STATE
        WriteCsr(csr);
        WriteCw(cw);
#else
        (void)csr;
        (void)cw;
#endif
        g_shadow = true;
    }
    g_limit = g_settings.limit;
    if (g_settings.trace[0] == '\0') {
        Copy(g_settings.trace, sizeof g_settings.trace, "vardimox-");
        CatNum(g_settings.trace, sizeof g_settings.trace, ProcessId());
        Cat(g_settings.trace, sizeof g_settings.trace, ".trace");
    }
    g_making_mark.state = kClosed;
    g_exited_mark.state = kClosed;
    OpenTrace();
    if (g_file != -1) {
        g_recording = true;
        WriteHeader();
        // The helper is forked before the fork hooks are set: it is no
        // child of the host's.
        if (VXR_SHADOW_HELPER && g_settings.candidate[0] != '\0') {
            static char shadow[kPathMax + 16];
            ShadowTraceName(g_settings.trace, shadow, sizeof shadow);
            StartShadowHelper(shadow);
        }
        WatchFork(WriterFork);
        StartTheWriter();
    }
    Store(&g_ready, 1);
}

void Initialise() {
    Ready();
}

void* ThreadExit(void* value) {
    ThreadBuf* b = static_cast<ThreadBuf*>(value);
    if (b != nullptr && b != &g_making_mark && b != &g_exited_mark &&
        CompareExchange(&b->state, kIdle, kBusy)) {
        Flush(b);
        Add(&g_reentered_done, Load(&b->reentered));
        Store(&b->reentered, 0);
        Store(&b->state, kFree);
    }
    return &g_exited_mark;
}

// The end record: written last, at a clean finish or after the size
// limit; after a write error there is no trace to write it to.
void WriteEnd(uint64_t reentered, const ShadowResult* shadow) {
    if (!g_recording || g_file == -1 || (g_stopped && g_stop_reason != kStopLimit)) {
        return;
    }
    unsigned char e[kBlockHeader + kEndPayload] = {};
    Put32(e, kEndMagic);
    Put32(e + 4, kEndPayload);
    unsigned char* p = e + kBlockHeader;
    Put64(p + kEndBlocks, g_blocks_written);
    Put64(p + kEndRecords, g_records_written);
    Put64(p + kEndReentered, reentered);
    Put64(p + kEndAfterExit, static_cast<uint64_t>(Load(&g_after_exit)));
    Put64(p + kEndNoMemory, static_cast<uint64_t>(Load(&g_no_memory)));
    Put64(p + kEndStopped, g_lost_stopped);
    Put64(p + kEndForks, static_cast<uint64_t>(Load(&g_forks)));
    Put64(p + kEndCandidateFp, static_cast<uint64_t>(Load(&g_cand_fp_changed)));
    if (shadow != nullptr) {
        Put64(p + kEndCandidateFp, shadow->fp_changed);
        Put64(p + kEndShadowSkipped, shadow->skipped);
        Put32(p + kEndShadowState, shadow->state);
        Put32(p + kEndShadowState + 4, shadow->detail);
    }
    Put32(e + 20, Crc(Crc(0, e, 20), p, kEndPayload));
    static char err[256];
    if (WriteAll(g_file, e, sizeof e, err, sizeof err)) {
        g_written += sizeof e;
    }
}

namespace {

// The summary of a shadow run in a helper process: the calls compared, the
// differences by entry point, what became of the candidate, the traces.
void ShadowSummary(const ShadowResult& r, bool recorded) {
    static char m[kPathMax * 4 + 1024];
    uint64_t total = 0;
    for (int e = 0; e < kEntries; ++e) {
        total += r.diffs[e];
    }
    Copy(m, sizeof m, "vardimox-record: shadow ");
    Cat(m, sizeof m, BaseName(g_settings.candidate));
    Cat(m, sizeof m, " beside ");
    Cat(m, sizeof m, BaseName(g_settings.target));
    Cat(m, sizeof m, ": ");
    CatNum(m, sizeof m, r.compared);
    Cat(m, sizeof m, " calls, ");
    CatNum(m, sizeof m, total);
    Cat(m, sizeof m, total == 1 ? " difference" : " differences");
    bool first = true;
    for (int e = 0; e < kEntries; ++e) {
        if (r.diffs[e] != 0) {
            Cat(m, sizeof m, first ? " (" : ", ");
            Cat(m, sizeof m, kEntryNames[e]);
            Cat(m, sizeof m, " ");
            CatNum(m, sizeof m, r.diffs[e]);
            first = false;
        }
    }
    Cat(m, sizeof m, first ? "" : ")");
    if (r.skipped != 0) {
        Cat(m, sizeof m, "; ");
        CatNum(m, sizeof m, r.skipped);
        Cat(m, sizeof m, " calls not compared");
    }
    if (r.state == kShadowCrashed) {
        Cat(m, sizeof m, "; the candidate crashed (signal ");
        CatNum(m, sizeof m, r.detail);
        Cat(m, sizeof m, ")");
    } else if (r.state == kShadowCrashedException) {
        Cat(m, sizeof m, "; the candidate crashed (exception 0x");
        for (int shift = 28; shift >= 0; shift -= 4) {
            const char digit[2] = {"0123456789abcdef"[(r.detail >> shift) & 0xfu], '\0'};
            Cat(m, sizeof m, digit);
        }
        Cat(m, sizeof m, ")");
    } else if (r.state == kShadowExited) {
        Cat(m, sizeof m, "; the candidate ended its process");
    } else if (r.state == kShadowHung) {
        Cat(m, sizeof m, "; the candidate hung and was ended");
    }
    if (r.fp_changed != 0) {
        Cat(m, sizeof m, "; the candidate changed the floating-point state in ");
        CatNum(m, sizeof m, r.fp_changed);
        Cat(m, sizeof m, r.fp_changed == 1 ? " call" : " calls");
    }
    Cat(m, sizeof m, "; trace ");
    Cat(m, sizeof m, recorded ? g_settings.trace : "(none: recording stopped)");
    Cat(m, sizeof m, ", differences in ");
    Cat(m, sizeof m, r.trace[0] != '\0' ? r.trace : "(none: its trace was not written)");
    Cat(m, sizeof m, "\n");
    Message(m);
}

} // namespace

void ProcessExit(bool unloading) {
    if (!Load(&g_ready)) {
        return;
    }
    // A child forked without exec: nothing of the parent's is written.
    if (g_stop_reason == kStopForked) {
        return;
    }
    // The queued blocks first, then each thread's last one, in the order its
    // thread filled them.
    StopTheWriter();
    uint64_t calls = 0;
    uint64_t reentered = static_cast<uint64_t>(Load(&g_reentered_done));
    Lock(&g_list_lock);
    for (ThreadBuf* b = g_list; b != nullptr; b = b->next) {
        // A thread inside a call gets a moment to finish it; one that does
        // not (it was stopped mid-call) keeps its last block.
        bool owned = false;
        for (int spin = 0; spin < 100000 && !owned; ++spin) {
            const long s = Load(&b->state);
            if (s == kFree || s == kClosed) {
                break;
            }
            owned = CompareExchange(&b->state, kIdle, kClosed);
            if (!owned) {
                Pause();
            }
        }
        if (owned) {
            Flush(b);
        }
        calls += b->calls;
        reentered += static_cast<uint64_t>(Load(&b->reentered));
    }
    Unlock(&g_list_lock);
    static ShadowResult shadow;
    const bool helper = g_shadow_helper;
    StopShadowHelper(&shadow);
    Lock(&g_write_lock);
    const bool recorded = g_recording && !g_stopped;
    WriteEnd(reentered, helper ? &shadow : nullptr);
    if (!g_stopped) {
        g_stop_reason = kStopUnloaded;
    }
    Store(&g_stopped, 1);
    if (g_file != -1) {
        CloseTrace(g_file);
        g_file = -1;
    }
    Unlock(&g_write_lock);
    if (helper) {
        ShadowSummary(shadow, recorded);
    } else if (g_shadow) {
        uint64_t total = 0;
        for (int e = 0; e < kEntries; ++e) {
            total += static_cast<uint64_t>(Load(&g_diffs[e]));
        }
        static char m[kPathMax * 3 + 1024];
        Copy(m, sizeof m, "vardimox-record: shadow ");
        Cat(m, sizeof m, BaseName(g_settings.candidate));
        Cat(m, sizeof m, " beside ");
        Cat(m, sizeof m, BaseName(g_settings.target));
        Cat(m, sizeof m, ": ");
        CatNum(m, sizeof m, calls);
        Cat(m, sizeof m, " calls, ");
        CatNum(m, sizeof m, total);
        Cat(m, sizeof m, total == 1 ? " difference" : " differences");
        bool first = true;
        for (int e = 0; e < kEntries; ++e) {
            const long n = Load(&g_diffs[e]);
            if (n != 0) {
                Cat(m, sizeof m, first ? " (" : ", ");
                Cat(m, sizeof m, kEntryNames[e]);
                Cat(m, sizeof m, " ");
                CatNum(m, sizeof m, static_cast<uint64_t>(n));
                first = false;
            }
        }
        Cat(m, sizeof m, first ? "" : ")");
        const long changed = Load(&g_cand_fp_changed);
        if (changed != 0) {
            Cat(m, sizeof m, "; the candidate changed the floating-point state in ");
            CatNum(m, sizeof m, static_cast<uint64_t>(changed));
            Cat(m, sizeof m, changed == 1 ? " call (put back)" : " calls (put back)");
        }
        Cat(m, sizeof m, "; trace ");
        Cat(m, sizeof m, recorded ? g_settings.trace : "(none: recording stopped)");
        Cat(m, sizeof m, "\n");
        Message(m);
    }
    // Unloaded: the target and the candidate go too, so that a host that
    // loads the library again gets the recorder again, not the target left
    // loaded under the library's name.
    if (unloading) {
        UnloadModule(g_target_handle);
        UnloadModule(g_cand_handle);
        g_target_handle = nullptr;
        g_cand_handle = nullptr;
    }
}

} // namespace vxrec
