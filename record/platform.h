// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// What the recording library needs of the operating system, in one small
// interface: loading the target, the trace file, per-thread storage, one-time
// initialisation, messages and ending the process. platform_linux.cpp and
// platform_windows.cpp implement it; the Windows one uses kernel32 alone.
#ifndef VARDIMOX_RECORD_PLATFORM_H
#define VARDIMOX_RECORD_PLATFORM_H

#include <stddef.h>
#include <stdint.h>

#include <vardimox_arch.h>

namespace vxrec {

constexpr size_t kPathMax = 4096;

// Loads the library at `path`; null with `why` filled on failure.
void* LoadTarget(const char* path, char* why, size_t why_size);
void* FindSymbol(void* handle, const char* name);
// The file the loaded target takes its atan from (the C runtime of its math)
// and that runtime's version where it can be told (empty otherwise); false
// when the file cannot be told.
bool MathRuntime(void* target, char* path, size_t path_size, char* version, size_t version_size);
// True when `address` lies in the recording library itself.
bool IsOwnCode(const void* address);
// The folder this library was loaded from, with a trailing separator.
bool OwnFolder(char* out, size_t size);

// The value of an environment variable: absent, set (in `out`, NUL
// terminated), or longer than `size` - 1 bytes (`out` is then empty).
enum EnvStatus { kEnvAbsent = 0, kEnvSet = 1, kEnvTooLong = 2 };
int GetEnv(const char* name, char* out, size_t size);
// The length of an environment variable's value (0 when absent).
uint64_t EnvLength(const char* name);
// Reads up to `size` bytes of a file into `out`, `*length` of them; false if
// it cannot be opened.
bool ReadWholeFile(const char* path, char* out, size_t size, size_t* length);
// The size and SHA-256 of a file; false if it cannot be read.
bool HashFile(const char* path, uint64_t* size, unsigned char sha[32]);

// True when `path` names a file the process has loaded as a module (the
// target, the recorder, any library): a trace must never be written there.
bool NamesLoadedModule(const char* path);
// True when `path` exists and is neither a regular file nor a symbolic
// link (a FIFO, a device, a folder).
bool IsSpecialFile(const char* path);
// The trace file, created new: never an existing file, never through a
// symbolic link, never anything but a regular file; -1 with `why` (and
// `*exists` when the name was taken) on failure. On Linux its descriptor is
// moved out of the numbers a host reuses, and every write first checks that
// it still refers to the file created.
intptr_t CreateTrace(const char* path, bool* exists, char* why, size_t why_size);
// Writes all of `n` bytes; false with `why` on failure (a full disk, the
// file size limit, a descriptor the host closed or reused). A write never
// raises a signal in the host (SIGPIPE, SIGXFSZ).
bool WriteAll(intptr_t file, const void* p, size_t n, char* why, size_t why_size);
void CloseTrace(intptr_t file);
// Lets go of a module the recorder loaded, when the recorder is unloaded.
void UnloadModule(void* handle);

uint64_t MicrosSinceEpoch();
uint32_t ProcessId();

// A message on the host's standard error (and the debugger, on Windows).
void Message(const char* text);
// A message, then the process ends with status 70.
[[noreturn]] void Fatal(const char* text);

void* AllocZeroed(size_t n);
void FreeMem(void* p, size_t n);

// Per-thread storage of one pointer; Exit runs when a thread ends while its
// value is set (its buffer is flushed then).
void* ThreadValue();
void SetThreadValue(void* v);

// The trace writer's thread, running `main` until it returns; false where
// there is none (the calling threads write then). Around a fork `fork_hook`
// runs with kForkPrepare in the forking thread, then kForkParent in the
// parent or kForkChild in the child, which has no writer (WatchFork).
enum ForkPhase { kForkPrepare, kForkParent, kForkChild };
bool StartWriter(void (*main)());
void WatchFork(void (*fork_hook)(ForkPhase));
void JoinWriter();
// The writer's queue: one lock, a wait for work (the writer's) and a wait
// for a spare block (the calling threads'), both under the lock.
void QueueLock();
void QueueUnlock();
void WaitWork();
void NotifyWork();
void WaitSpare();
// Wakes one waiting thread (one block came back), or all of them.
void NotifySpare(bool all);

// Runs Init once, whichever thread gets there first.
void CallOnce(void (*init)());

// Atomics on 32-bit words, sequentially consistent: the compilers' builtins
// (GCC, clang, clang-cl), or cl.exe's interlocked intrinsics.
#if defined(__GNUC__) || defined(__clang__)
inline bool CompareExchange(volatile long* p, long expected, long desired) {
    return __atomic_compare_exchange_n(p, &expected, desired, false, __ATOMIC_SEQ_CST,
                                       __ATOMIC_SEQ_CST);
}
inline void Store(volatile long* p, long v) {
    __atomic_store_n(p, v, __ATOMIC_RELEASE);
}
inline long Load(volatile long* p) {
    return __atomic_load_n(p, __ATOMIC_ACQUIRE);
}
inline long Add(volatile long* p, long v) {
    return __atomic_add_fetch(p, v, __ATOMIC_SEQ_CST);
}
#else
extern "C" long _InterlockedCompareExchange(long volatile*, long, long);
extern "C" long _InterlockedExchangeAdd(long volatile*, long);
extern "C" long _InterlockedExchange(long volatile*, long);
#pragma intrinsic(_InterlockedCompareExchange, _InterlockedExchangeAdd, _InterlockedExchange)
inline bool CompareExchange(volatile long* p, long expected, long desired) {
    return _InterlockedCompareExchange(p, desired, expected) == expected;
}
inline void Store(volatile long* p, long v) {
    _InterlockedExchange(p, v);
}
inline long Load(volatile long* p) {
    return _InterlockedExchangeAdd(p, 0);
}
inline long Add(volatile long* p, long v) {
    return _InterlockedExchangeAdd(p, v) + v;
}
#endif

// A tiny spin lock for the rare paths (a block write, a new thread).
struct SpinLock {
    volatile long word;
};
void Yield();
void Pause();
inline void Lock(SpinLock* l) {
    while (!CompareExchange(&l->word, 0, 1)) {
        Yield();
    }
}
inline void Unlock(SpinLock* l) {
    Store(&l->word, 0);
}

// Implemented by the recorder, called by the platform layer. ThreadExit
// gives back the value the thread's slot holds from then on. Unload runs
// when the library is unloaded or the process exits (`unloading` false
// when it is known to be the exit).
void Initialise();
void* ThreadExit(void* value);
void ProcessExit(bool unloading);

} // namespace vxrec

#endif
