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
#include <link.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace vxrec {

namespace {
pthread_key_t g_key;
pthread_once_t g_key_once = PTHREAD_ONCE_INIT;
__thread void* tl_value = nullptr;

bool g_key_made = false;

// After the recorder's thread-exit work the thread's slot holds what
// ThreadExit gives back (not the key: setting that again would run this once
// more), so that a call from a later key destructor is counted.
void KeyExit(void* v) {
    tl_value = ThreadExit(v);
}
void MakeKey() {
    g_key_made = pthread_key_create(&g_key, KeyExit) == 0;
}

// The trace's file, as created: every write checks that the descriptor
// still refers to it.
dev_t g_trace_dev = 0;
ino_t g_trace_ino = 0;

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

bool NamesLoadedModule(const char* path) {
    struct stat want;
    if (stat(path, &want) != 0) {
        return false;
    }
    struct Search {
        struct stat want;
        bool found;
    } search = {want, false};
    struct stat exe;
    if (stat("/proc/self/exe", &exe) == 0 && exe.st_dev == want.st_dev &&
        exe.st_ino == want.st_ino) {
        return true;
    }
    dl_iterate_phdr(
        [](struct dl_phdr_info* info, size_t, void* data) {
            Search* s = static_cast<Search*>(data);
            struct stat st;
            if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0' &&
                stat(info->dlpi_name, &st) == 0 && st.st_dev == s->want.st_dev &&
                st.st_ino == s->want.st_ino) {
                s->found = true;
                return 1;
            }
            return 0;
        },
        &search);
    return search.found;
}

bool IsSpecialFile(const char* path) {
    struct stat st;
    return lstat(path, &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode);
}

intptr_t CreateTrace(const char* path, bool* exists, char* why, size_t why_size) {
    *exists = false;
    // O_EXCL: never an existing file (nor a FIFO, which would block the
    // host here); O_NOFOLLOW: never through a link planted in its place.
    const int fd =
        open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd < 0) {
        *exists = errno == EEXIST;
        CopyOut(why, why_size, strerror(errno));
        return -1;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        CopyOut(why, why_size, "not a regular file");
        return -1;
    }
    // Out of the low numbers a host hands out and reuses: daemons close
    // every descriptor they do not know and open their own files, which
    // would then take the trace's number.
    int high = -1;
    struct rlimit rl;
    if (getrlimit(RLIMIT_NOFILE, &rl) == 0) {
        const rlim_t cap =
            rl.rlim_cur == RLIM_INFINITY || rl.rlim_cur > 65536 ? 65536 : rl.rlim_cur;
        for (rlim_t floor = cap > 64 ? cap - 64 : 3; high < 0 && floor >= 3; floor /= 2) {
            high = fcntl(fd, F_DUPFD_CLOEXEC, static_cast<int>(floor));
        }
    }
    if (high >= 0) {
        close(fd);
    } else {
        high = fd;
    }
    g_trace_dev = st.st_dev;
    g_trace_ino = st.st_ino;
    return high;
}

bool WriteAll(intptr_t file, const void* p, size_t n, char* why, size_t why_size) {
    const int fd = static_cast<int>(file);
    struct stat st;
    if (fstat(fd, &st) != 0 || st.st_dev != g_trace_dev || st.st_ino != g_trace_ino) {
        CopyOut(why, why_size,
                "its descriptor no longer refers to it (the host closed or reused it)");
        return false;
    }
    // SIGPIPE and SIGXFSZ (a pipe whose reader left, the file size limit)
    // are blocked around the write, so that the write fails instead of
    // ending the host; one it raised is taken back before they are
    // unblocked, unless the host had one pending already.
    sigset_t quiet, old, before;
    sigemptyset(&quiet);
    sigaddset(&quiet, SIGPIPE);
    sigaddset(&quiet, SIGXFSZ);
    pthread_sigmask(SIG_BLOCK, &quiet, &old);
    sigpending(&before);
    const char* c = static_cast<const char*>(p);
    bool ok = true;
    while (n > 0) {
        const ssize_t w = write(fd, c, n);
        if (w < 0 && errno == EINTR) {
            continue;
        }
        if (w <= 0) {
            const int e = errno;
            CopyOut(why, why_size, w < 0 ? strerror(e) : "nothing written");
            const int sig = e == EPIPE ? SIGPIPE : (e == EFBIG ? SIGXFSZ : 0);
            if (sig != 0 && !sigismember(&before, sig) && !sigismember(&old, sig)) {
                sigset_t one;
                sigemptyset(&one);
                sigaddset(&one, sig);
                const struct timespec zero = {0, 0};
                sigtimedwait(&one, nullptr, &zero);
            }
            ok = false;
            break;
        }
        c += w;
        n -= static_cast<size_t>(w);
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return ok;
}

void CloseTrace(intptr_t file) {
    close(static_cast<int>(file));
}

void UnloadModule(void* handle) {
    if (handle != nullptr) {
        dlclose(handle);
    }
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

void WatchFork(void (*fork_hook)(ForkPhase)) {
    g_fork_hook = fork_hook;
    pthread_atfork(BeforeFork, AfterForkParent, AfterForkChild);
}

bool StartWriter(void (*main)()) {
    g_writer_main = main;
    // Blocks the host's signals in the writer, so that they go to the host's
    // own threads as before.
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    const bool ok = pthread_create(&g_writer, nullptr, WriterThread, nullptr) == 0;
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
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
#if VXA_X86
    __builtin_ia32_pause();
#endif
}

// Set up when the host loads the library, before its first call: a target
// that cannot be used ends the process before the host starts its work.
// Flushed when the library is unloaded or the process exits; either way the
// thread-exit destructor goes with it, so that a thread ending after an
// unload does not run code that is no longer there. (At exit the loader
// keeps every module mapped until the end, so the target's unload in
// ProcessExit is harmless there.)
__attribute__((constructor)) static void OnLoad() {
    Initialise();
}

__attribute__((destructor)) static void OnUnload() {
    ProcessExit(true);
    if (g_key_made) {
        pthread_key_delete(g_key);
        g_key_made = false;
    }
}

} // namespace vxrec
