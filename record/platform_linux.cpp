// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// The recording library's operating-system layer on Linux (and other
// POSIX systems with glibc-style dlopen): the C library only. dlopen and
// pthread_key_create make the library need GLIBC_2.34 on Debian 12 and later
// (the library itself needs 2.2.5).
#include "platform.h"

#include <dlfcn.h>
#if defined(__GLIBC__)
#include <gnu/libc-version.h>
#endif
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

namespace vxrec {

namespace {
pthread_key_t g_key;
pthread_once_t g_key_once = PTHREAD_ONCE_INIT;
__thread void* tl_value = nullptr;

void KeyExit(void* v) {
    ThreadExit(v);
}
void MakeKey() {
    pthread_key_create(&g_key, KeyExit);
}

void CopyOut(char* out, size_t size, const char* s) {
    size_t n = strlen(s);
    if (n + 1 > size) {
        n = size - 1;
    }
    memcpy(out, s, n);
    out[n] = '\0';
}
} // namespace

void* LoadTarget(const char* path, char* why, size_t why_size) {
    void* h = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (h == nullptr) {
        const char* e = dlerror();
        CopyOut(why, why_size, e != nullptr ? e : "unknown error");
    }
    return h;
}

void* FindSymbol(void* handle, const char* name) {
    return dlsym(handle, name);
}

bool MathRuntime(void* target, char* path, size_t path_size, char* version, size_t version_size) {
    // The atan the target's own lookup scope gives: its libm.
    Dl_info info;
    void* f = dlsym(target, "atan");
    version[0] = '\0';
    if (f == nullptr || dladdr(f, &info) == 0 || info.dli_fname == nullptr) {
        path[0] = '\0';
        return false;
    }
    CopyOut(path, path_size, info.dli_fname);
#if defined(__GLIBC__)
    // libm comes with the C library: one version for both.
    CopyOut(version, version_size, gnu_get_libc_version());
#else
    (void)version_size;
#endif
    return true;
}

bool IsOwnCode(const void* address) {
    Dl_info mine, theirs;
    if (dladdr(reinterpret_cast<void*>(&IsOwnCode), &mine) == 0 || dladdr(address, &theirs) == 0) {
        return false;
    }
    return mine.dli_fbase == theirs.dli_fbase;
}

bool OwnFolder(char* out, size_t size) {
    Dl_info info;
    if (dladdr(reinterpret_cast<void*>(&OwnFolder), &info) == 0 || info.dli_fname == nullptr) {
        out[0] = '\0';
        return false;
    }
    CopyOut(out, size, info.dli_fname);
    char* slash = strrchr(out, '/');
    if (slash == nullptr) {
        out[0] = '\0';
        return false;
    }
    slash[1] = '\0';
    return true;
}

int GetEnv(const char* name, char* out, size_t size) {
    out[0] = '\0';
    const char* v = getenv(name);
    if (v == nullptr) {
        return kEnvAbsent;
    }
    if (strlen(v) + 1 > size) {
        return kEnvTooLong;
    }
    CopyOut(out, size, v);
    return kEnvSet;
}

uint64_t EnvLength(const char* name) {
    const char* v = getenv(name);
    return v != nullptr ? strlen(v) : 0;
}

bool ReadWholeFile(const char* path, char* out, size_t size, size_t* length) {
    *length = 0;
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return false;
    }
    size_t n = 0;
    while (n < size) {
        const ssize_t r = read(fd, out + n, size - n);
        if (r < 0 && errno == EINTR) {
            continue;
        }
        if (r <= 0) {
            break;
        }
        n += static_cast<size_t>(r);
    }
    close(fd);
    *length = n;
    return true;
}

intptr_t CreateTrace(const char* path, char* why, size_t why_size) {
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        CopyOut(why, why_size, strerror(errno));
        return -1;
    }
    return fd;
}

bool WriteAll(intptr_t file, const void* p, size_t n, char* why, size_t why_size) {
    const char* c = static_cast<const char*>(p);
    while (n > 0) {
        const ssize_t w = write(static_cast<int>(file), c, n);
        if (w < 0 && errno == EINTR) {
            continue;
        }
        if (w <= 0) {
            CopyOut(why, why_size, w < 0 ? strerror(errno) : "nothing written");
            return false;
        }
        c += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

void CloseTrace(intptr_t file) {
    close(static_cast<int>(file));
}

uint64_t MicrosSinceEpoch() {
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}

uint32_t ProcessId() {
    return static_cast<uint32_t>(getpid());
}

void Message(const char* text) {
    size_t n = strlen(text);
    while (n > 0) {
        const ssize_t w = write(2, text, n);
        if (w <= 0) {
            return;
        }
        text += w;
        n -= static_cast<size_t>(w);
    }
}

void Fatal(const char* text) {
    Message(text);
    _exit(70);
}

void* AllocZeroed(size_t n) {
    return calloc(1, n);
}

void FreeMem(void* p, size_t) {
    free(p);
}

void* ThreadValue() {
    return tl_value;
}

void SetThreadValue(void* v) {
    pthread_once(&g_key_once, MakeKey);
    tl_value = v;
    pthread_setspecific(g_key, v);
}

namespace {
pthread_once_t g_init_once = PTHREAD_ONCE_INIT;

pthread_mutex_t g_queue = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t g_work = PTHREAD_COND_INITIALIZER;
pthread_cond_t g_spare = PTHREAD_COND_INITIALIZER;
pthread_t g_writer;
void (*g_writer_main)() = nullptr;
void (*g_fork_hook)(ForkPhase) = nullptr;

void* WriterThread(void*) {
    g_writer_main();
    return nullptr;
}

// The recorder's locks and the queue lock are held across fork, so that no
// other thread (the writer in the middle of a block) holds one in the
// child, where it would never be released.
void BeforeFork() {
    g_fork_hook(kForkPrepare);
    pthread_mutex_lock(&g_queue);
}
void AfterForkParent() {
    pthread_mutex_unlock(&g_queue);
    g_fork_hook(kForkParent);
}
void AfterForkChild() {
    pthread_mutex_init(&g_queue, nullptr);
    pthread_cond_init(&g_work, nullptr);
    pthread_cond_init(&g_spare, nullptr);
    g_fork_hook(kForkChild);
}
} // namespace

bool StartWriter(void (*main)(), void (*fork_hook)(ForkPhase)) {
    g_writer_main = main;
    g_fork_hook = fork_hook;
    // Blocks the host's signals in the writer, so that they go to the host's
    // own threads as before.
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    const bool ok = pthread_create(&g_writer, nullptr, WriterThread, nullptr) == 0;
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    if (ok) {
        pthread_atfork(BeforeFork, AfterForkParent, AfterForkChild);
    }
    return ok;
}

void JoinWriter() {
    pthread_join(g_writer, nullptr);
}

void QueueLock() {
    pthread_mutex_lock(&g_queue);
}
void QueueUnlock() {
    pthread_mutex_unlock(&g_queue);
}
void WaitWork() {
    pthread_cond_wait(&g_work, &g_queue);
}
void NotifyWork() {
    pthread_cond_signal(&g_work);
}
void WaitSpare() {
    pthread_cond_wait(&g_spare, &g_queue);
}
void NotifySpare(bool all) {
    if (all) {
        pthread_cond_broadcast(&g_spare);
    } else {
        pthread_cond_signal(&g_spare);
    }
}

void CallOnce(void (*init)()) {
    pthread_once(&g_init_once, init);
}

void Yield() {
    sched_yield();
}

void Pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Set up when the host loads the library, before its first call: a target
// that cannot be used ends the process before the host starts its work.
// Flushed when the library is unloaded or the process exits.
__attribute__((constructor)) static void OnLoad() {
    Initialise();
}

__attribute__((destructor)) static void OnUnload() {
    ProcessExit();
}

} // namespace vxrec
