// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// The recording library's set-up and end: the target (and the candidate)
// loaded and checked, the trace opened with its header written, and at the
// end every thread's last block and the shadow summary.
#include "call.h"
#include "export_names.h"
#include "trace_header.h"

namespace vxrec {

Fns g_target;
void* g_target_handle = nullptr;
Fns g_cand;
Settings g_settings;
bool g_shadow = false;
bool g_recording = false;
volatile long g_ready = 0;
volatile long g_diffs[kEntries] = {};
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
            char m[kPathMax + 256] = "vardimox-record: ";
            Cat(m, sizeof m, path);
            Cat(m, sizeof m, " does not export ");
            Cat(m, sizeof m, name);
            Cat(m, sizeof m, ": it is not a build of the library\n");
            Fatal(m);
        }
        if (IsOwnCode(p[i])) {
            char m[kPathMax + 512] = "vardimox-record: the target ";
            Cat(m, sizeof m, path);
            Cat(m, sizeof m,
                " is this recording library itself (the loader gave back the library already "
                "loaded under that name): name the real build by its path, in another folder or "
                "under another file name\n");
            Fatal(m);
        }
    }
    VXR_COPY(&fns->ctor_void, &p[0], sizeof p[0]);
    VXR_COPY(&fns->ctor_dd, &p[1], sizeof p[0]);
    VXR_COPY(&fns->ctor_iii, &p[2], sizeof p[0]);
    VXR_COPY(&fns->assign, &p[3], sizeof p[0]);
    VXR_COPY(&fns->equal, &p[4], sizeof p[0]);
    VXR_COPY(&fns->sub, &p[5], sizeof p[0]);
    VXR_COPY(&fns->distance, &p[6], sizeof p[0]);
    VXR_COPY(&fns->modulo, &p[7], sizeof p[0]);
    VXR_COPY(&fns->modulo_square, &p[8], sizeof p[0]);
    VXR_COPY(&fns->set_point, &p[9], sizeof p[0]);
    VXR_COPY(&fns->valid, &p[10], sizeof p[0]);
    VXR_COPY(&fns->type, &p[11], sizeof p[0]);
    VXR_COPY(&fns->circles, &p[12], sizeof p[0]);
    VXR_COPY(&fns->line, &p[13], sizeof p[0]);
}

void* LoadInto(const char* path, Fns* fns, const char* role) {
    char why[1024] = "";
    void* h = LoadTarget(path, why, sizeof why);
    if (h == nullptr) {
        char m[kPathMax + 1400] = "vardimox-record: cannot load the ";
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

} // namespace

void InitOnce() {
    MakeCrc32c(&g_crc, true);
    ReadSettings(&g_settings);
    g_target_handle = LoadInto(g_settings.target, &g_target, "target");
    if (g_settings.candidate[0] != '\0') {
        LoadInto(g_settings.candidate, &g_cand, "shadow candidate");
        g_shadow = true;
    }
    g_limit = g_settings.limit;
    if (g_settings.trace[0] == '\0') {
        Copy(g_settings.trace, sizeof g_settings.trace, "vardimox-");
        CatNum(g_settings.trace, sizeof g_settings.trace, ProcessId());
        Cat(g_settings.trace, sizeof g_settings.trace, ".trace");
    }
    static char why[512];
    why[0] = '\0';
    g_file = CreateTrace(g_settings.trace, why, sizeof why);
    if (g_file == -1) {
        static char m[kPathMax + 700];
        Copy(m, sizeof m, "cannot create the trace ");
        Cat(m, sizeof m, g_settings.trace);
        Cat(m, sizeof m, ": ");
        Cat(m, sizeof m, why);
        Lock(&g_write_lock);
        StopLocked(m);
        Unlock(&g_write_lock);
    } else {
        g_recording = true;
        WriteHeader();
        StartTheWriter();
    }
    Store(&g_ready, 1);
}

void Initialise() {
    Ready();
}

void ThreadExit(void* value) {
    ThreadBuf* b = static_cast<ThreadBuf*>(value);
    if (b != nullptr && CompareExchange(&b->state, kIdle, kBusy)) {
        Flush(b);
        Store(&b->state, kFree);
    }
}

void ProcessExit() {
    if (!Load(&g_ready)) {
        return;
    }
    // The queued blocks first, then each thread's last one, in the order its
    // thread filled them.
    StopTheWriter();
    uint64_t calls = 0;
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
    }
    Unlock(&g_list_lock);
    Lock(&g_write_lock);
    const bool recorded = g_recording && !g_stopped;
    Store(&g_stopped, 1);
    if (g_file != -1) {
        CloseTrace(g_file);
        g_file = -1;
    }
    Unlock(&g_write_lock);
    if (g_shadow) {
        uint64_t total = 0;
        for (int e = 0; e < kEntries; ++e) {
            total += static_cast<uint64_t>(Load(&g_diffs[e]));
        }
        char m[kPathMax * 3 + 1024] = "vardimox-record: shadow ";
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
        Cat(m, sizeof m, "; trace ");
        Cat(m, sizeof m, recorded ? g_settings.trace : "(none: recording stopped)");
        Cat(m, sizeof m, "\n");
        Message(m);
    }
}

} // namespace vxrec