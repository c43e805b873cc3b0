// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// The trace writer: each thread fills a buffer of its own and hands it on as
// one block when it is full, when the thread ends and when the process exits
// (or the library is unloaded), so a call takes no lock. A block is written
// whole with one write, under a lock taken once a block.
#ifndef VARDIMOX_RECORD_WRITER_H
#define VARDIMOX_RECORD_WRITER_H

#include "recorder.h"

namespace vxrec {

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
    // Calls its thread made while one of its records was in progress (a
    // signal handler's), not recorded.
    volatile long reentered;
    // The fields above are written on every call by the buffer's thread
    // alone: the padding keeps another thread's buffer, which the allocator
    // may place right after this one, off their cache line.
    unsigned char pad[128];
};

extern volatile long g_stopped;
// Why the recording stopped, when it did: a stop the end record can still
// be written after (the size limit), or one it cannot.
enum StopReason { kRunning, kStopLimit, kStopWrite, kStopForked, kStopUnloaded };
extern StopReason g_stop_reason;
// What the end record counts (docs/trace-format.md): blocks and records
// written, and the calls not recorded, by reason.
extern uint64_t g_blocks_written;
extern uint64_t g_records_written;
extern uint64_t g_lost_stopped;
extern volatile long g_after_exit;
extern volatile long g_no_memory;
// Reentered calls of buffers whose threads have ended (their buffers are
// used again by other threads).
extern volatile long g_reentered_done;
extern volatile long g_forks;
// The values a thread's slot holds while its buffer is being made and after
// its thread-exit work: a call then is counted, not recorded.
extern ThreadBuf g_making_mark;
extern ThreadBuf g_exited_mark;
extern intptr_t g_file;
extern SpinLock g_write_lock;
extern SpinLock g_list_lock;
extern ThreadBuf* g_list;
extern uint64_t g_limit;
extern uint64_t g_written;

// Ends the recording for good, with one message (under the write lock).
void StopLocked(StopReason reason, const char* why);
// Writes bytes to the trace, or stops the recording with a message.
void WriteBlock(const unsigned char* p, size_t n);
// Writes the buffer's records as one block; the caller owns the buffer.
void Flush(ThreadBuf* b);
// A buffer for the calling thread: a free one, or a new one.
ThreadBuf* NewBuffer();
void StartTheWriter();
void StopTheWriter();
// Around a fork (registered at set-up): the child records nothing.
void WriterFork(ForkPhase phase);

} // namespace vxrec

#endif
