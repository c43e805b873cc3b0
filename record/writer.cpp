// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// The trace writer (writer.h): the blocks in flight, the background thread
// that writes them and the fallback where there is none.
#include "writer.h"

#include "shadow.h"

namespace vxrec {

volatile long g_stopped = 0;
intptr_t g_file = -1;
SpinLock g_write_lock = {0};
SpinLock g_list_lock = {0};
ThreadBuf* g_list = nullptr;
uint64_t g_limit = 0;
uint64_t g_written = 0;
StopReason g_stop_reason = kRunning;
uint64_t g_blocks_written = 0;
uint64_t g_records_written = 0;
uint64_t g_lost_stopped = 0;
volatile long g_after_exit = 0;
volatile long g_no_memory = 0;
volatile long g_reentered_done = 0;
volatile long g_forks = 0;
ThreadBuf g_making_mark;
ThreadBuf g_exited_mark;

namespace {

uint32_t g_threads = 0;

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

} // namespace

void StopLocked(StopReason reason, const char* why) {
    if (g_stopped) {
        return;
    }
    g_stop_reason = reason;
    Store(&g_stopped, 1);
    // Under the write lock: static, so that a thread with a small stack can
    // stop the recording.
    static char m[kPathMax + 512];
    Copy(m, sizeof m, "vardimox-record: ");
    Cat(m, sizeof m, why);
    Cat(m, sizeof m, "; recording stopped, the calls still go to ");
    Cat(m, sizeof m, g_settings.target);
    Cat(m, sizeof m, "\n");
    Message(m);
}

// A block's records count as lost once the recording has stopped.
void WriteBlock(const unsigned char* p, size_t n) {
    Lock(&g_write_lock);
    if (!g_stopped) {
        static char why[kPathMax + 300];
        if (g_written + n > g_limit) {
            Copy(why, sizeof why, "the trace ");
            Cat(why, sizeof why, g_settings.trace);
            Cat(why, sizeof why, " reached its size limit of ");
            CatNum(why, sizeof why, g_limit >> 20);
            Cat(why, sizeof why, " MB (VARDIMOX_RECORD_MAX_MB)");
            StopLocked(kStopLimit, why);
        } else {
            static char err[256];
            if (WriteAll(g_file, p, n, err, sizeof err)) {
                g_written += n;
                g_blocks_written += 1;
                g_records_written += Get32(p + 12);
            } else {
                Copy(why, sizeof why, "cannot write the trace ");
                Cat(why, sizeof why, g_settings.trace);
                Cat(why, sizeof why, ": ");
                Cat(why, sizeof why, err);
                StopLocked(kStopWrite, why);
            }
        }
    }
    if (g_stopped) {
        g_lost_stopped += Get32(p + 12);
    }
    Unlock(&g_write_lock);
}

namespace {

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

} // namespace

// During set-up, before any call is recorded. The writer waits for work
// from the start and needs no spare block; without the spares the threads
// write their own blocks, as where there is no writer.
void StartTheWriter() {
    g_writer_started = StartWriter(WriterMain);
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

// Around a fork: the recorder's locks are taken (in the order the
// recorder nests them) so that the child gets them free. The child records
// nothing: its copies of the parent's buffers and queued blocks are the
// parent's to write, and the trace is the parent's alone. The parent counts
// the child in its end record.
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
        // The shadow's helper is the parent's: a child never queues to it.
        g_shadow_helper = false;
        if (!g_stopped) {
            g_stop_reason = kStopForked;
            Store(&g_stopped, 1);
        }
        if (g_file != -1) {
            CloseTrace(g_file);
            g_file = -1;
        }
    } else if (g_recording) {
        Add(&g_forks, 1);
    }
    Unlock(&g_write_lock);
    Unlock(&g_list_lock);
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

} // namespace vxrec
