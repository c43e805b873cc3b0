// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// The recording library: the fourteen entry points under their exported
// names, each forwarding to the same entry point of a target build of the
// library and writing what went in and what came out to a trace.
//
// What a host sees is exactly what the target gave: the host's own records
// are passed to the target as they are (the recorder writes none of them),
// and the result is the target's. The recorder reads only what the library
// may read: the object and the argument object of a member, PtOut and the
// line's two slots (which must be writable, so readable), and PtRef when it is
// not null. A constructor's object is not read before the call.
//
// Each thread fills a buffer of its own and writes it as one block when it
// is full, when the thread ends and when the process exits (or the library
// is unloaded), so a call takes no lock. A block is written whole with one
// write, under a lock taken once a block.
#include <Vardimox.h>

#include "crc32c.h"
#include "export_names.h"
#include "platform.h"
#include "sha256.h"
#include "machine.h"
#include "trace_format.h"

using namespace vxtrace;

#if defined(__GNUC__) || defined(__clang__)
#define VXR_COPY(d, s, n) __builtin_memcpy(d, s, n)
#define VXR_INLINE inline __attribute__((always_inline))
#define VXR_NOINLINE __attribute__((noinline))
#define VXR_UNLIKELY(x) __builtin_expect(!!(x), 0)
#else
#define VXR_INLINE __forceinline
#define VXR_NOINLINE __declspec(noinline)
#define VXR_UNLIKELY(x) (x)
extern "C" void* __cdecl memcpy(void*, const void*, size_t);
#pragma intrinsic(memcpy)
#define VXR_COPY(d, s, n) memcpy(d, s, n)
#endif

// The calling conventions of the entry points (tools/entry/vardimox_entries.h).
#define VXR_MEMBER VXE_MEMBER
#define VXR_EDX VXE_EDX
#define VXR_EDX_ARG VXE_EDX_ARG

namespace vxrec {
namespace {

typedef CFloatPoint P;

// The target's entry points, typed as a host calls them
// (tools/entry/vardimox_entries.h).
struct Fns {
#define VXR_FIELD(id, field, ret, conv, params) ret(conv* field) params;
    VARDIMOX_ENTRY_TYPES(VXR_FIELD)
#undef VXR_FIELD
};

// A buffer's states: its thread is between calls, inside one, the buffer
// was flushed at exit (no more recording), or its thread ended.
enum : long { kIdle = 0, kBusy = 1, kClosed = 2, kFree = 3 };

constexpr uint32_t kPayload = 64 * 1024 - kBlockHeader - 64;

// A block as it goes to the trace: the header, then the payload.
struct ThreadBuf;
struct Block {
    Block* next;
    ThreadBuf* owner; // while queued
    uint32_t size;
    unsigned char data[kBlockHeader + kPayload];
};

struct ThreadBuf {
    volatile long state;
    uint32_t env; // the floating-point environment of the block's calls
    uint32_t number;
    uint32_t records;
    uint32_t used;
    uint64_t calls;
    ThreadBuf* next;
    Block* block;    // the block being filled, owned by the buffer's thread
    unsigned queued; // its blocks with the writer (under the queue lock)
    // The fields above are written on every call by the buffer's thread
    // alone: the padding keeps another thread's buffer, which the allocator
    // may place right after this one, off their cache line.
    unsigned char pad[128];
};

Fns g_target;
void* g_target_handle = nullptr;
Fns g_cand;
bool g_shadow = false;
bool g_recording = false;
volatile long g_ready = 0;
volatile long g_stopped = 0;
intptr_t g_file = -1;
SpinLock g_write_lock = {0};
SpinLock g_list_lock = {0};
ThreadBuf* g_list = nullptr;
uint32_t g_threads = 0;
uint64_t g_limit = 0;
uint64_t g_written = 0;

// The trace writer. A thread whose block is full queues it and goes on with
// a spare one; one background thread writes the queue in order, so the
// calling threads pay neither the write nor the file system's cost of taking
// the bytes. A fixed set of blocks is in flight, which bounds the memory and
// the calls a killed host loses; with all of them queued a thread writes its
// block itself or waits (Submit). Without a writer (Windows, a child after
// fork, or once the process exits) each thread writes its own blocks. All of
// it under the queue lock.
constexpr unsigned kInFlight = 8;
bool g_async = false;
bool g_writer_started = false;
bool g_quit = false;
bool g_writer_sleeps = false;
constexpr int kWriterSpin = 20000;
volatile long g_pending = 0; // blocks queued, for the writer to look at unlocked
unsigned g_queued = 0;       // blocks queued or being written
Block* g_queue_head = nullptr;
Block* g_queue_tail = nullptr;
Block* g_spare = nullptr; // kInFlight - g_queued of them
volatile long g_diffs[kEntries] = {};
char g_trace_path[kPathMax];
char g_target_path[kPathMax];
char g_cand_path[kPathMax];
Crc32c g_crc;

// ---- small string helpers (no C library on Windows) ----

size_t Len(const char* s) {
    size_t n = 0;
    while (s[n] != '\0') {
        ++n;
    }
    return n;
}

// Appends `s` to the NUL-terminated `out` of capacity `size`.
void Cat(char* out, size_t size, const char* s) {
    size_t n = Len(out);
    while (*s != '\0' && n + 1 < size) {
        out[n++] = *s++;
    }
    out[n] = '\0';
}

// v / 10, leaving the remainder: in 16-bit steps, since a 64-bit division
// would call a helper of the C runtime on 32-bit x86.
uint32_t DivMod10(uint64_t* v) {
    uint64_t q = 0;
    uint32_t r = 0;
    for (int shift = 48; shift >= 0; shift -= 16) {
        r = (r << 16) | static_cast<uint32_t>((*v >> shift) & 0xffffu);
        q = (q << 16) | (r / 10u);
        r %= 10u;
    }
    *v = q;
    return r;
}

void CatNum(char* out, size_t size, uint64_t v) {
    char buf[24];
    int i = 23;
    buf[i] = '\0';
    do {
        buf[--i] = static_cast<char>('0' + DivMod10(&v));
    } while (v != 0);
    Cat(out, size, buf + i);
}

void Copy(char* out, size_t size, const char* s) {
    out[0] = '\0';
    Cat(out, size, s);
}

bool IsAbsolute(const char* p) {
    return p[0] == '/' || p[0] == '\\' || (p[0] != '\0' && p[1] == ':');
}

const char* BaseName(const char* path) {
    const char* b = path;
    for (const char* p = path; *p != '\0'; ++p) {
        if (*p == '/' || *p == '\\') {
            b = p + 1;
        }
    }
    return b;
}

// ---- the checksum ----

uint32_t Crc(uint32_t crc, const unsigned char* p, size_t n) {
    return Crc32cUpdate(g_crc, crc, p, n);
}

// ---- the floating-point environment ----

uint32_t FpEnv() {
#if (defined(__x86_64__) || defined(__i386__) || defined(_M_X64) || defined(_M_IX86)) &&           \
    (defined(__GNUC__) || defined(__clang__))
    uint16_t cw;
    uint32_t csr;
    __asm__ volatile("fnstcw %0" : "=m"(cw));
    __asm__ volatile("stmxcsr %0" : "=m"(csr));
    return PackFpEnv(cw, csr);
#else
    return 0;
#endif
}

// ---- the trace ----

// Ends the recording for good, with one message (under the write lock).
void StopLocked(const char* why) {
    if (g_stopped) {
        return;
    }
    Store(&g_stopped, 1);
    char m[kPathMax + 512] = "vardimox-record: ";
    Cat(m, sizeof m, why);
    Cat(m, sizeof m, "; recording stopped, the calls still go to ");
    Cat(m, sizeof m, g_target_path);
    Cat(m, sizeof m, "\n");
    Message(m);
}

void WriteBlock(const unsigned char* p, size_t n) {
    if (Load(&g_stopped)) {
        return;
    }
    Lock(&g_write_lock);
    if (!g_stopped) {
        if (g_written + n > g_limit) {
            char why[kPathMax + 128] = "the trace ";
            Cat(why, sizeof why, g_trace_path);
            Cat(why, sizeof why, " reached its size limit of ");
            CatNum(why, sizeof why, g_limit >> 20);
            Cat(why, sizeof why, " MB (VARDIMOX_RECORD_MAX_MB)");
            StopLocked(why);
        } else {
            char err[256];
            if (WriteAll(g_file, p, n, err, sizeof err)) {
                g_written += n;
            } else {
                char why[kPathMax + 300] = "cannot write the trace ";
                Cat(why, sizeof why, g_trace_path);
                Cat(why, sizeof why, ": ");
                Cat(why, sizeof why, err);
                StopLocked(why);
            }
        }
    }
    Unlock(&g_write_lock);
}

// Hands a whole block to the writer, or writes it when there is none;
// gives back the block to fill next.
Block* Submit(ThreadBuf* b, uint32_t size) {
    Block* block = b->block;
    block->size = size;
    QueueLock();
    // With every block in flight, a thread none of whose blocks is queued
    // writes this one itself (its blocks stay in order): when the file is
    // the bottleneck the threads write beside the writer, as they would
    // without one. The others wait for a block to come back.
    while (g_async && g_queued == kInFlight && b->queued != 0) {
        WaitSpare();
    }
    if (!g_async || g_queued == kInFlight) {
        QueueUnlock();
        WriteBlock(block->data, size);
        return block;
    }
    block->next = nullptr;
    block->owner = b;
    if (g_queue_tail != nullptr) {
        g_queue_tail->next = block;
    } else {
        g_queue_head = block;
    }
    g_queue_tail = block;
    Add(&g_pending, 1);
    ++g_queued;
    ++b->queued;
    Block* next = g_spare;
    g_spare = next->next;
    if (g_writer_sleeps) {
        NotifyWork();
    }
    QueueUnlock();
    return next;
}

void WriterMain() {
    QueueLock();
    for (;;) {
        // A writer that has just emptied the queue looks again for a moment
        // before it sleeps: while a host is recording, the next block comes
        // within microseconds, and a wake-up for each block would cost the
        // host's threads more than the write.
        if (g_queue_head == nullptr && !g_quit) {
            QueueUnlock();
            for (int spin = 0; spin < kWriterSpin && Load(&g_pending) == 0; ++spin) {
                Pause();
            }
            QueueLock();
        }
        while (g_queue_head == nullptr && !g_quit) {
            g_writer_sleeps = true;
            WaitWork();
            g_writer_sleeps = false;
        }
        Block* block = g_queue_head;
        if (block == nullptr) {
            break;
        }
        g_queue_head = block->next;
        if (g_queue_head == nullptr) {
            g_queue_tail = nullptr;
        }
        Add(&g_pending, -1);
        QueueUnlock();
        WriteBlock(block->data, block->size);
        QueueLock();
        block->next = g_spare;
        g_spare = block;
        --g_queued;
        --block->owner->queued;
        NotifySpare(false);
    }
    // Drained and told to end: the threads write their own blocks from now.
    g_async = false;
    NotifySpare(true);
    QueueUnlock();
}

// Around a fork: the recorder's locks are taken (in the order the
// recorder nests them) so that the child gets them free. The child has no
// writer, and the parent's queued blocks are the parent's to write.
void WriterFork(ForkPhase phase) {
    if (phase == kForkPrepare) {
        Lock(&g_list_lock);
        Lock(&g_write_lock);
        return;
    }
    if (phase == kForkChild) {
        g_async = false;
        g_writer_started = false;
        g_writer_sleeps = false;
        g_queue_head = nullptr;
        g_queue_tail = nullptr;
        Store(&g_pending, 0);
    }
    Unlock(&g_write_lock);
    Unlock(&g_list_lock);
}

// During set-up, before any call is recorded. The writer waits for work
// from the start and needs no spare block; without the spares the threads
// write their own blocks, as where there is no writer.
void StartTheWriter() {
    g_writer_started = StartWriter(WriterMain, WriterFork);
    if (!g_writer_started) {
        return;
    }
    for (unsigned i = 0; i < kInFlight; ++i) {
        Block* block = static_cast<Block*>(AllocZeroed(sizeof(Block)));
        if (block == nullptr) {
            return;
        }
        block->next = g_spare;
        g_spare = block;
    }
    QueueLock();
    g_async = true;
    QueueUnlock();
}

void StopTheWriter() {
    if (!g_writer_started) {
        return;
    }
    QueueLock();
    g_quit = true;
    NotifyWork();
    QueueUnlock();
    JoinWriter();
    g_writer_started = false;
}

// Writes the buffer's records as one block; the caller owns the buffer.
void Flush(ThreadBuf* b) {
    if (b->records == 0) {
        return;
    }
    if (g_recording) {
        unsigned char* h = b->block->data;
        Put32(h, kBlockMagic);
        Put32(h + 4, b->used);
        Put32(h + 8, b->number);
        Put32(h + 12, b->records);
        Put32(h + 16, b->env);
        Put32(h + 20, Crc(Crc(0, h, 20), h + kBlockHeader, b->used));
        b->block = Submit(b, kBlockHeader + b->used);
    }
    b->used = 0;
    b->records = 0;
}

ThreadBuf* NewBuffer() {
    Lock(&g_list_lock);
    ThreadBuf* b = g_list;
    while (b != nullptr && !CompareExchange(&b->state, kFree, kIdle)) {
        b = b->next;
    }
    if (b == nullptr) {
        b = static_cast<ThreadBuf*>(AllocZeroed(sizeof(ThreadBuf)));
        Block* block = static_cast<Block*>(AllocZeroed(sizeof(Block)));
        if (b != nullptr && block != nullptr) {
            b->block = block;
            b->next = g_list;
            g_list = b;
        } else {
            b = nullptr;
        }
    }
    if (b != nullptr) {
        b->number = ++g_threads;
    }
    Unlock(&g_list_lock);
    return b;
}

// The calling thread's buffer, from its first call on.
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

// The calling thread's buffer, owned until End; null when nothing is
// recorded any more. Room for the largest record is made here; the
// floating-point environment is read here and acted on in End, so that the
// read is done while the target runs.
inline ThreadBuf* Acquire() {
    ThreadBuf* b = static_cast<ThreadBuf*>(ThreadValue());
    if (VXR_UNLIKELY(b == nullptr)) {
        b = FirstBuffer();
        if (b == nullptr) {
            return nullptr;
        }
    }
    if (VXR_UNLIKELY(!CompareExchange(&b->state, kIdle, kBusy))) {
        return nullptr;
    }
    if (VXR_UNLIKELY(b->used + kMaxRecord > kPayload)) {
        FlushFull(b);
    }
    return b;
}

// The record just stored at the end of the buffer ran in another
// floating-point environment than the block's others: they go out as a
// block of their own, and the record starts the next one.
VXR_NOINLINE void NewEnvironment(ThreadBuf* b, unsigned char* r, unsigned size, uint32_t env) {
    if (b->records != 0) {
        unsigned char copy[kMaxRecord];
        VXR_COPY(copy, r, size);
        Flush(b);
        VXR_COPY(b->block->data + kBlockHeader, copy, size);
    }
    b->env = env;
}

// ---- one call ----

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
    uint32_t env = 0;
    Layout l;
};

VXR_INLINE void Begin(Frame* f, uint8_t entry, uint8_t flags) {
    f->entry = entry;
    f->flags = flags;
    f->l = LayoutOf(entry, flags);
    f->b = Acquire();
    if (f->b != nullptr) {
        f->env = FpEnv();
        f->r = f->b->block->data + kBlockHeader + f->b->used;
        f->r[0] = entry;
        f->r[1] = flags;
    }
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

template <typename T> void Gather(Outcome* o, unsigned i, const T* p) {
    o->after[2 * i] = Bits(&p->x);
    o->after[2 * i + 1] = Bits(&p->y);
}

bool Same(const Frame& f, const Outcome& a, const Outcome& b) {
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
    Put16(r + 2, static_cast<uint16_t>(l.size));
    PutOutcome(r, l, 4, l.result, l.after, t);
    if (kShapes[f->entry].result != kResInt) {
        Put32(r + 4, 0);
    }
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

uint8_t RefFlag(const P* out, const P* ref, bool line) {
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

// ---- set-up ----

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
#define VXR_BIND(id, field, ...) VXR_COPY(&fns->field, &p[k##id], sizeof p[0]);
    VARDIMOX_ENTRY_TYPES(VXR_BIND)
#undef VXR_BIND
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

// One setting: the environment first, then the file beside the library.
bool Setting(const char* env, const char* key, const char* ini, const char* folder, char* out,
             size_t size, bool is_path) {
    if (GetEnv(env, out, size) && out[0] != '\0') {
        return true;
    }
    const size_t klen = Len(key);
    const char* p = ini;
    while (p != nullptr && *p != '\0') {
        while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') {
            ++p;
        }
        const char* line = p;
        while (*p != '\0' && *p != '\n') {
            ++p;
        }
        const char* end = p;
        bool match = true;
        for (size_t i = 0; i < klen; ++i) {
            if (line + i >= end || line[i] != key[i]) {
                match = false;
                break;
            }
        }
        if (!match) {
            continue;
        }
        const char* v = line + klen;
        while (v < end && (*v == ' ' || *v == '\t')) {
            ++v;
        }
        if (v >= end || *v != '=') {
            continue;
        }
        ++v;
        while (v < end && (*v == ' ' || *v == '\t')) {
            ++v;
        }
        while (end > v && (end[-1] == ' ' || end[-1] == '\t' || end[-1] == '\r')) {
            --end;
        }
        out[0] = '\0';
        // A relative path in the file is taken from the file's folder.
        if (is_path && v < end && !IsAbsolute(v)) {
            Copy(out, size, folder);
        }
        size_t n = Len(out);
        while (v < end && n + 1 < size) {
            out[n++] = *v++;
        }
        out[n] = '\0';
        return n != 0;
    }
    return false;
}

void Platform(char out[16]) {
#if defined(_WIN32)
    Copy(out, 16, "windows");
#elif defined(__linux__)
    Copy(out, 16, "linux");
#else
    Copy(out, 16, "unix");
#endif
}

void Arch(char out[16]) {
#if defined(__x86_64__) || defined(_M_X64)
    Copy(out, 16, "x86_64");
#elif defined(__i386__) || defined(_M_IX86)
    Copy(out, 16, "x86");
#elif defined(__aarch64__) || defined(_M_ARM64)
    Copy(out, 16, "aarch64");
#elif defined(__powerpc64__) && defined(__LITTLE_ENDIAN__)
    Copy(out, 16, "ppc64le");
#elif defined(__s390x__)
    Copy(out, 16, "s390x");
#else
    Copy(out, 16, "unknown");
#endif
}

// A string field of the header: u16 length, the bytes, at most `max`.
size_t PutString(unsigned char* at, const char* s, size_t max) {
    size_t n = Len(s);
    if (n > max) {
        n = max;
    }
    Put16(at, static_cast<uint16_t>(n));
    VXR_COPY(at + 2, s, n);
    return 2 + n;
}

void WriteHeader() {
    static unsigned char h[kHeaderMax];
    for (size_t i = 0; i < sizeof h; ++i) {
        h[i] = 0;
    }
    for (int i = 0; i < 8; ++i) {
        h[kHdrMagic + i] = kFileMagic[i];
    }
    Put32(h + kHdrVersion, kFormatVersion);
    Put32(h + kHdrFlags, g_shadow ? kFlagShadow : 0);
    Put32(h + kHdrPointer, static_cast<uint32_t>(sizeof(void*)));
    Put64(h + kHdrStartTime, MicrosSinceEpoch());
    uint64_t size = 0;
    unsigned char sha[32] = {};
    HashFile(g_target_path, &size, sha);
    Put64(h + kHdrTargetSize, size);
    for (int i = 0; i < 32; ++i) {
        h[kHdrTargetSha + i] = sha[i];
    }
    Copy(reinterpret_cast<char*>(h + kHdrRecorder), 16, VARDIMOX_RECORDER_VERSION);
    Platform(reinterpret_cast<char*>(h + kHdrPlatform));
    Arch(reinterpret_cast<char*>(h + kHdrArch));
    size_t at = kHeaderFixed;
    const char* names[2] = {BaseName(g_target_path), g_shadow ? BaseName(g_cand_path) : ""};
    for (const char* name : names) {
        at += PutString(h + at, name, kNameMax);
    }
    // The machine and the C runtime the target's atan and cos come from:
    // what a replay elsewhere compares with its own.
    Put32(h + at, CpuFeatures());
    at += 4;
    static char text[kPathMax];
    if (!GetEnv("GLIBC_TUNABLES", text, sizeof text)) {
        text[0] = '\0';
    }
    at += PutString(h + at, text, kTunablesMax);
    static char runtime[kPathMax];
    char version[kVersionMax + 1];
    uint64_t runtime_size = 0;
    unsigned char runtime_sha[32] = {};
    if (MathRuntime(g_target_handle, runtime, sizeof runtime, version, sizeof version)) {
        HashFile(runtime, &runtime_size, runtime_sha);
    }
    at += PutString(h + at, runtime, kRuntimePathMax);
    at += PutString(h + at, version, kVersionMax);
    Put64(h + at, runtime_size);
    at += 8;
    for (int i = 0; i < 32; ++i) {
        h[at + i] = runtime_sha[i];
    }
    at += 32;
    Put32(h + kHdrBytes, static_cast<uint32_t>(at + 4));
    Put32(h + at, Crc(0, h, at));
    at += 4;
    char err[256];
    if (!WriteAll(g_file, h, at, err, sizeof err)) {
        Lock(&g_write_lock);
        char why[kPathMax + 300] = "cannot write the trace ";
        Cat(why, sizeof why, g_trace_path);
        Cat(why, sizeof why, ": ");
        Cat(why, sizeof why, err);
        StopLocked(why);
        Unlock(&g_write_lock);
    }
    g_written = at;
}

void InitOnce() {
    MakeCrc32c(&g_crc, true);
    char folder[kPathMax] = "";
    OwnFolder(folder, sizeof folder);
    static char ini[16384];
    char ini_path[kPathMax];
    Copy(ini_path, sizeof ini_path, folder);
    Cat(ini_path, sizeof ini_path, "Vardimox.record.ini");
    if (!ReadSmallFile(ini_path, ini, sizeof ini)) {
        ini[0] = '\0';
    }
    if (!Setting("VARDIMOX_RECORD_TARGET", "target", ini, folder, g_target_path,
                 sizeof g_target_path, true)) {
        Fatal("vardimox-record: no target: set VARDIMOX_RECORD_TARGET to the path of the build "
              "of the library to record, or write target=PATH into Vardimox.record.ini beside "
              "the recording library\n");
    }
    g_target_handle = LoadInto(g_target_path, &g_target, "target");
    if (Setting("VARDIMOX_SHADOW", "shadow", ini, folder, g_cand_path, sizeof g_cand_path, true)) {
        LoadInto(g_cand_path, &g_cand, "shadow candidate");
        g_shadow = true;
    }
    char mb[32];
    uint64_t limit = 1024;
    if (Setting("VARDIMOX_RECORD_MAX_MB", "max_mb", ini, folder, mb, sizeof mb, false)) {
        uint64_t v = 0;
        bool ok = mb[0] != '\0';
        for (const char* p = mb; *p != '\0'; ++p) {
            if (*p < '0' || *p > '9' || v > (1ull << 40)) {
                ok = false;
                break;
            }
            v = v * 10 + static_cast<uint64_t>(*p - '0');
        }
        if (!ok) {
            char m[128] = "vardimox-record: VARDIMOX_RECORD_MAX_MB / max_mb is not a count of "
                          "megabytes: ";
            Cat(m, sizeof m, mb);
            Cat(m, sizeof m, "\n");
            Fatal(m);
        }
        limit = v;
    }
    g_limit = limit << 20;
    if (!Setting("VARDIMOX_RECORD_FILE", "trace", ini, folder, g_trace_path, sizeof g_trace_path,
                 true)) {
        Copy(g_trace_path, sizeof g_trace_path, "vardimox-");
        CatNum(g_trace_path, sizeof g_trace_path, ProcessId());
        Cat(g_trace_path, sizeof g_trace_path, ".trace");
    }
    char why[512] = "";
    g_file = CreateTrace(g_trace_path, why, sizeof why);
    if (g_file == -1) {
        char m[kPathMax + 700] = "cannot create the trace ";
        Cat(m, sizeof m, g_trace_path);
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

inline void Ready() {
    if (!Load(&g_ready)) {
        CallOnce(InitOnce);
    }
}

} // namespace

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
        Cat(m, sizeof m, BaseName(g_cand_path));
        Cat(m, sizeof m, " beside ");
        Cat(m, sizeof m, BaseName(g_target_path));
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
        Cat(m, sizeof m, recorded ? g_trace_path : "(none: recording stopped)");
        Cat(m, sizeof m, "\n");
        Message(m);
    }
}

} // namespace vxrec

using vxrec::Before;
using vxrec::Begin;
using vxrec::End;
using vxrec::Frame;
using vxrec::g_cand;
using vxrec::g_shadow;
using vxrec::g_target;
using vxrec::Gather;
using vxrec::Outcome;
using vxrec::Ready;

namespace {

// The canary a constructor's shadow copy starts from: a signalling NaN no
// constructor writes.
inline vxrec::Raw Canary() {
    const uint64_t u = 0x7ff4a5a5deadbeefULL;
    vxrec::Raw c;
    VXR_COPY(&c.x, &u, 8);
    VXR_COPY(&c.y, &u, 8);
    return c;
}

} // namespace

// The recorder's own members never construct or assign a CFloatPoint
// through the exported members (those would be recorded calls): copies are
// made byte for byte, results land in raw storage.

CFloatPoint::CFloatPoint(void) {
    Ready();
    Frame f;
    Begin(&f, vxtrace::kCtorVoid, 0);
    g_target.ctor_void(this VXR_EDX_ARG);
    Outcome t, c;
    Gather(&t, 0, this);
    if (g_shadow) {
        vxrec::Raw s = Canary();
        g_cand.ctor_void(vxrec::AsP(&s) VXR_EDX_ARG);
        Gather(&c, 0, &s);
    }
    End(&f, t, g_shadow ? &c : nullptr);
}

CFloatPoint::CFloatPoint(double x_, double y_) {
    Ready();
    Frame f;
    Begin(&f, vxtrace::kCtorDD, 0);
    vxrec::Value(&f, 0, x_);
    vxrec::Value(&f, 1, y_);
    g_target.ctor_dd(this VXR_EDX_ARG, x_, y_);
    Outcome t, c;
    Gather(&t, 0, this);
    if (g_shadow) {
        vxrec::Raw s = Canary();
        g_cand.ctor_dd(vxrec::AsP(&s) VXR_EDX_ARG, x_, y_);
        Gather(&c, 0, &s);
    }
    End(&f, t, g_shadow ? &c : nullptr);
}

CFloatPoint::CFloatPoint(int x_, int unused, int y_) {
    Ready();
    Frame f;
    Begin(&f, vxtrace::kCtorIII, 0);
    vxrec::Ints(&f, x_, unused, y_);
    g_target.ctor_iii(this VXR_EDX_ARG, x_, unused, y_);
    Outcome t, c;
    Gather(&t, 0, this);
    if (g_shadow) {
        vxrec::Raw s = Canary();
        g_cand.ctor_iii(vxrec::AsP(&s) VXR_EDX_ARG, x_, unused, y_);
        Gather(&c, 0, &s);
    }
    End(&f, t, g_shadow ? &c : nullptr);
}

namespace {

// The members that take an argument object: this and it before and after,
// and whether they are one record. The candidate runs on copies arranged the
// same way.
struct Pair {
    vxrec::Raw self;
    vxrec::Raw other;
    CFloatPoint* pself;
    CFloatPoint* pother;
};

uint8_t PairFlags(const CFloatPoint* self, const CFloatPoint* other) {
    return self == other ? vxtrace::kOtherIsSelf : 0;
}

void Copies(Pair* p, const CFloatPoint* self, const CFloatPoint* other) {
    p->self = vxrec::CopyOf(self);
    p->other = vxrec::CopyOf(other);
    p->pself = vxrec::AsP(&p->self);
    p->pother = self == other ? vxrec::AsP(&p->self) : vxrec::AsP(&p->other);
}

void BeginPair(Frame* f, uint8_t entry, const CFloatPoint* self, const CFloatPoint* other,
               Pair* p) {
    Begin(f, entry, PairFlags(self, other));
    Before(f, 0, self);
    Before(f, 1, other);
    if (g_shadow) {
        Copies(p, self, other);
    }
}

} // namespace

CFloatPoint& CFloatPoint::operator=(CFloatPoint const& other) {
    Ready();
    Frame f;
    Pair p;
    BeginPair(&f, vxtrace::kAssign, this, &other, &p);
    CFloatPoint* r = g_target.assign(this VXR_EDX_ARG, &other);
    Outcome t, c;
    t.ret = r == this ? 1 : 0;
    Gather(&t, 0, this);
    Gather(&t, 1, &other);
    if (g_shadow) {
        CFloatPoint* cr = g_cand.assign(p.pself VXR_EDX_ARG, p.pother);
        c.ret = cr == p.pself ? 1 : 0;
        Gather(&c, 0, p.pself);
        Gather(&c, 1, p.pother);
    }
    End(&f, t, g_shadow ? &c : nullptr);
    return *r;
}

int CFloatPoint::operator==(CFloatPoint& other) {
    Ready();
    Frame f;
    Pair p;
    BeginPair(&f, vxtrace::kEqual, this, &other, &p);
    const int r = g_target.equal(this VXR_EDX_ARG, &other);
    Outcome t, c;
    t.ret = r;
    Gather(&t, 0, this);
    Gather(&t, 1, &other);
    if (g_shadow) {
        c.ret = g_cand.equal(p.pself VXR_EDX_ARG, p.pother);
        Gather(&c, 0, p.pself);
        Gather(&c, 1, p.pother);
    }
    End(&f, t, g_shadow ? &c : nullptr);
    return r;
}

namespace {
// Raw storage for a returned point: no constructor of ours runs on it.
union PointStore {
    CFloatPoint p;
    unsigned char raw[sizeof(CFloatPoint)];
    PointStore() {}
};

void SubOf(const vxrec::Fns& fns, CFloatPoint* self, CFloatPoint* other, PointStore* out) {
#if defined(_WIN32)
    fns.sub(self VXR_EDX_ARG, &out->p, other);
#else
    CFloatPoint v = fns.sub(self, other);
    VXR_COPY(out->raw, &v, sizeof v);
#endif
}
} // namespace

CFloatPoint CFloatPoint::operator-(CFloatPoint& other) {
    Ready();
    Frame f;
    Pair p;
    BeginPair(&f, vxtrace::kSub, this, &other, &p);
    PointStore r;
    SubOf(g_target, this, &other, &r);
    Outcome t, c;
    t.res[0] = vxrec::Bits(&r.p.x);
    t.res[1] = vxrec::Bits(&r.p.y);
    Gather(&t, 0, this);
    Gather(&t, 1, &other);
    if (g_shadow) {
        PointStore s;
        SubOf(g_cand, p.pself, p.pother, &s);
        c.res[0] = vxrec::Bits(&s.p.x);
        c.res[1] = vxrec::Bits(&s.p.y);
        Gather(&c, 0, p.pself);
        Gather(&c, 1, p.pother);
    }
    End(&f, t, g_shadow ? &c : nullptr);
    return r.p;
}

double CFloatPoint::Distance(CFloatPoint& other) {
    Ready();
    Frame f;
    Pair p;
    BeginPair(&f, vxtrace::kDistance, this, &other, &p);
    const double r = g_target.distance(this VXR_EDX_ARG, &other);
    Outcome t, c;
    t.res[0] = vxrec::Bits(&r);
    Gather(&t, 0, this);
    Gather(&t, 1, &other);
    if (g_shadow) {
        const double s = g_cand.distance(p.pself VXR_EDX_ARG, p.pother);
        c.res[0] = vxrec::Bits(&s);
        Gather(&c, 0, p.pself);
        Gather(&c, 1, p.pother);
    }
    End(&f, t, g_shadow ? &c : nullptr);
    return r;
}

namespace {
double Unary(CFloatPoint* self, uint8_t entry,
             double (VXR_MEMBER* vxrec::Fns::*fn)(CFloatPoint* VXR_EDX)) {
    Ready();
    Frame f;
    Begin(&f, entry, 0);
    Before(&f, 0, self);
    vxrec::Raw s;
    if (g_shadow) {
        s = vxrec::CopyOf(self);
    }
    const double r = (g_target.*fn)(self VXR_EDX_ARG);
    Outcome t, c;
    t.res[0] = vxrec::Bits(&r);
    Gather(&t, 0, self);
    if (g_shadow) {
        const double cr = (g_cand.*fn)(vxrec::AsP(&s) VXR_EDX_ARG);
        c.res[0] = vxrec::Bits(&cr);
        Gather(&c, 0, &s);
    }
    End(&f, t, g_shadow ? &c : nullptr);
    return r;
}
} // namespace

double CFloatPoint::GetModulo(void) {
    return Unary(this, vxtrace::kModulo, &vxrec::Fns::modulo);
}

double CFloatPoint::GetModuloSquare(void) {
    return Unary(this, vxtrace::kModuloSquare, &vxrec::Fns::modulo_square);
}

void CFloatPoint::SetPoint(double x_, double y_) {
    Ready();
    Frame f;
    Begin(&f, vxtrace::kSetPoint, 0);
    vxrec::Value(&f, 0, x_);
    vxrec::Value(&f, 1, y_);
    Before(&f, 0, this);
    vxrec::Raw s;
    if (g_shadow) {
        s = vxrec::CopyOf(this);
    }
    g_target.set_point(this VXR_EDX_ARG, x_, y_);
    Outcome t, c;
    Gather(&t, 0, this);
    if (g_shadow) {
        g_cand.set_point(vxrec::AsP(&s) VXR_EDX_ARG, x_, y_);
        Gather(&c, 0, &s);
    }
    End(&f, t, g_shadow ? &c : nullptr);
}

int VARDIMOX_CALL ValidPoints(double x1, double y1, double r1, double x2, double y2, double r2) {
    Ready();
    Frame f;
    Begin(&f, vxtrace::kValidPoints, 0);
    const double v[6] = {x1, y1, r1, x2, y2, r2};
    for (unsigned i = 0; i < 6; ++i) {
        vxrec::Value(&f, i, v[i]);
    }
    Outcome t, c;
    t.ret = g_target.valid(x1, y1, r1, x2, y2, r2);
    if (g_shadow) {
        c.ret = g_cand.valid(x1, y1, r1, x2, y2, r2);
    }
    End(&f, t, g_shadow ? &c : nullptr);
    return t.ret;
}

int VARDIMOX_CALL TypeIntersectCircles(CFloatPoint center1, double r1, CFloatPoint center2,
                                       double r2) {
    Ready();
    Frame f;
    Begin(&f, vxtrace::kTypeIntersectCircles, 0);
    const double v[6] = {center1.x, center1.y, r1, center2.x, center2.y, r2};
    for (unsigned i = 0; i < 6; ++i) {
        vxrec::Value(&f, i, v[i]);
    }
    Outcome t, c;
    t.ret = g_target.type(center1, r1, center2, r2);
    if (g_shadow) {
        c.ret = g_cand.type(center1, r1, center2, r2);
    }
    End(&f, t, g_shadow ? &c : nullptr);
    return t.ret;
}

int VARDIMOX_CALL IntersectCircles(CFloatPoint center1, double r1, CFloatPoint center2, double r2,
                                   CFloatPoint* PtOut, CFloatPoint* PtRef) {
    Ready();
    Frame f;
    const uint8_t ref = vxrec::RefFlag(PtOut, PtRef, false);
    Begin(&f, vxtrace::kIntersectCircles, ref);
    const double v[6] = {center1.x, center1.y, r1, center2.x, center2.y, r2};
    for (unsigned i = 0; i < 6; ++i) {
        vxrec::Value(&f, i, v[i]);
    }
    Before(&f, 0, PtOut);
    if (ref == vxtrace::kRefSeparate) {
        Before(&f, 1, PtRef);
    }
    vxrec::Raw so, sr;
    CFloatPoint* sref = nullptr;
    if (g_shadow) {
        so = vxrec::CopyOf(PtOut);
        if (ref == vxtrace::kRefSeparate) {
            sr = vxrec::CopyOf(PtRef);
            sref = vxrec::AsP(&sr);
        } else if (ref == vxtrace::kRefIsOut) {
            sref = vxrec::AsP(&so);
        }
    }
    Outcome t, c;
    t.ret = g_target.circles(center1, r1, center2, r2, PtOut, PtRef);
    Gather(&t, 0, PtOut);
    if (ref == vxtrace::kRefSeparate) {
        Gather(&t, 1, PtRef);
    }
    if (g_shadow) {
        c.ret = g_cand.circles(center1, r1, center2, r2, vxrec::AsP(&so), sref);
        Gather(&c, 0, &so);
        if (ref == vxtrace::kRefSeparate) {
            Gather(&c, 1, &sr);
        }
    }
    End(&f, t, g_shadow ? &c : nullptr);
    return t.ret;
}

int VARDIMOX_CALL IntersectCircleLine(double cx, double cy, double r, double x1, double y1,
                                      double x2, double y2, CFloatPoint* PtOut,
                                      CFloatPoint* PtRef) {
    Ready();
    Frame f;
    const uint8_t ref = vxrec::RefFlag(PtOut, PtRef, true);
    Begin(&f, vxtrace::kIntersectCircleLine, ref);
    const double v[7] = {cx, cy, r, x1, y1, x2, y2};
    for (unsigned i = 0; i < 7; ++i) {
        vxrec::Value(&f, i, v[i]);
    }
    Before(&f, 0, PtOut);
    Before(&f, 1, PtOut + 1);
    if (ref == vxtrace::kRefSeparate) {
        Before(&f, 2, PtRef);
    }
    vxrec::Raw ss[2], sr;
    CFloatPoint* sref = nullptr;
    if (g_shadow) {
        ss[0] = vxrec::CopyOf(PtOut);
        ss[1] = vxrec::CopyOf(PtOut + 1);
        if (ref == vxtrace::kRefSeparate) {
            sr = vxrec::CopyOf(PtRef);
            sref = vxrec::AsP(&sr);
        } else if (ref == vxtrace::kRefIsOut) {
            sref = vxrec::AsP(&ss[0]);
        } else if (ref == vxtrace::kRefIsSlot1) {
            sref = vxrec::AsP(&ss[1]);
        }
    }
    Outcome t, c;
    t.ret = g_target.line(cx, cy, r, x1, y1, x2, y2, PtOut, PtRef);
    Gather(&t, 0, PtOut);
    Gather(&t, 1, PtOut + 1);
    if (ref == vxtrace::kRefSeparate) {
        Gather(&t, 2, PtRef);
    }
    if (g_shadow) {
        c.ret = g_cand.line(cx, cy, r, x1, y1, x2, y2, vxrec::AsP(ss), sref);
        Gather(&c, 0, &ss[0]);
        Gather(&c, 1, &ss[1]);
        if (ref == vxtrace::kRefSeparate) {
            Gather(&c, 2, &sr);
        }
    }
    End(&f, t, g_shadow ? &c : nullptr);
    return t.ret;
}
