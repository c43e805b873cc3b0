// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// Hosts that do what production hosts do to a library loaded into them,
// one mode each; run with the recording library in the library's place:
//
//   hostile_host closefds FILE CALLS   close descriptors 3..1023 after the
//                                      first calls, open FILE and write to it
//                                      while the calls go on
//   hostile_host fsize CALLS           a file size limit of 64 KiB
//   hostile_host signal CALLS          a timer signal whose handler calls the
//                                      library while the main thread does
//   hostile_host keydtor CALLS         a thread-exit destructor that calls the
//                                      library after the recorder's own
//   hostile_host fork CALLS            a child forked without exec that calls
//                                      and exits normally
//   hostile_host dlclose LIB CALLS     load LIB, call, unload it while a
//                                      thread that called it still runs, load
//                                      it again by its soname and call
//   hostile_host smallstack LIB        load LIB from a thread with a 16 KiB stack
//   hostile_host fpflags               sticky flags of its own around a call
//   hostile_host denormal CALLS        its own 1e-310 * 2 after the calls
//   hostile_host fpstate               x86-64: its whole floating-point state
//                                      after each kind of call, in states of
//                                      its own
//
// Each prints "calls N", the calls it made, and what its mode checks. Built
// twice: linked against the library (VXH_LINKED), and linked against nothing
// for the modes that load it themselves (dlclose, smallstack), where a
// library loaded at start-up would stay loaded.
#include <Vardimox.h>

#include <cfenv>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#if VXH_LINKED
#include "host_work.h"
#endif

namespace {

volatile int g_sink = 0;

#if VXH_LINKED
volatile sig_atomic_t g_handler_calls = 0;

int Call(uint64_t i) {
    const double d = static_cast<double>(i % 17) / 4.0;
    return ValidPoints(0.0, 0.0, 1.0 + d, d, 0.5, 1.0);
}

void Calls(uint64_t n) {
    for (uint64_t i = 0; i < n; ++i) {
        g_sink += Call(i);
    }
}

void OnTimer(int) {
    g_sink += Call(3);
    g_handler_calls = g_handler_calls + 1;
}

pthread_key_t g_key;
constexpr int kDestructorCalls = 100;

void LateCalls(void*) {
    Calls(kDestructorCalls);
}

void* KeyThread(void*) {
    // The recorder's key is made by the thread's first call, so this one,
    // made after it, has its destructor run after the recorder's.
    Calls(10);
    pthread_key_create(&g_key, LateCalls);
    pthread_setspecific(g_key, &g_key);
    return nullptr;
}

#else

typedef int (*ValidFn)(double, double, double, double, double, double);

ValidFn Bind(void* h) {
    ValidFn f = nullptr;
    void* p = h != nullptr ? dlsym(h, "ValidPoints") : nullptr;
    std::memcpy(&f, &p, sizeof p);
    return f;
}

volatile int g_release = 0;

void* CallAndWait(void* fn) {
    ValidFn f = nullptr;
    std::memcpy(&f, &fn, sizeof fn);
    g_sink += f(0, 0, 1, 1, 0, 1);
    while (!__atomic_load_n(&g_release, __ATOMIC_ACQUIRE)) {
        usleep(1000);
    }
    return nullptr;
}

void* LoadAndCall(void* lib) {
    void* h = dlopen(static_cast<const char*>(lib), RTLD_NOW);
    ValidFn f = Bind(h);
    if (f == nullptr) {
        std::printf("cannot load: %s\n", dlerror());
        return nullptr;
    }
    for (int i = 0; i < 100; ++i) {
        g_sink += f(0, 0, 1, i, 0, 1);
    }
    return h;
}

#endif

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: hostile_host MODE ...\n");
        return 2;
    }
    const char* mode = argv[1];
    const uint64_t calls = std::strtoull(argv[argc - 1], nullptr, 10);
    if (false) {
#if VXH_LINKED
    } else if (std::strcmp(mode, "closefds") == 0) {
        Calls(calls);
        for (int fd = 3; fd < 1024; ++fd) {
            close(fd);
        }
        const int own = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
        Calls(calls);
        const char text[] = "the host's own file\n";
        if (own < 0 || write(own, text, sizeof text - 1) != sizeof text - 1) {
            std::perror(argv[2]);
            return 2;
        }
        Calls(calls);
        close(own);
        std::printf("calls %" PRIu64 "\n", 3 * calls);
    } else if (std::strcmp(mode, "fsize") == 0) {
        struct rlimit rl = {64 * 1024, 64 * 1024};
        setrlimit(RLIMIT_FSIZE, &rl);
        Calls(calls);
        std::printf("calls %" PRIu64 "\n", calls);
    } else if (std::strcmp(mode, "signal") == 0) {
        struct sigaction sa;
        std::memset(&sa, 0, sizeof sa);
        sa.sa_handler = OnTimer;
        sigaction(SIGALRM, &sa, nullptr);
        struct itimerval t = {{0, 50}, {0, 50}};
        setitimer(ITIMER_REAL, &t, nullptr);
        Calls(calls);
        struct itimerval off = {{0, 0}, {0, 0}};
        setitimer(ITIMER_REAL, &off, nullptr);
        std::printf("calls %" PRIu64 "\n", calls + static_cast<uint64_t>(g_handler_calls));
    } else if (std::strcmp(mode, "keydtor") == 0) {
        pthread_t t;
        pthread_create(&t, nullptr, KeyThread, nullptr);
        pthread_join(t, nullptr);
        std::printf("calls %d\n", 10 + kDestructorCalls);
    } else if (std::strcmp(mode, "fork") == 0) {
        Calls(calls);
        const pid_t child = fork();
        if (child == 0) {
            Calls(calls);
            std::exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        Calls(calls);
        std::printf("calls %" PRIu64 " child status %d\n", 2 * calls, status);
    } else if (std::strcmp(mode, "fpflags") == 0) {
        // The host's own underflow, then a call that is inexact and nothing
        // else: the host must see both, the trace the call's alone.
        std::feclearexcept(FE_ALL_EXCEPT);
        volatile double tiny = 1e-300;
        volatile double u = tiny * tiny;
        (void)u;
        CFloatPoint p(1.0, 1.0);
        volatile double m = p.GetModulo();
        (void)m;
        const int f = std::fetestexcept(FE_ALL_EXCEPT);
        std::printf("calls 2 host flags%s%s%s%s%s\n", (f & FE_INVALID) ? " invalid" : "",
                    (f & FE_DIVBYZERO) ? " divide-by-zero" : "",
                    (f & FE_OVERFLOW) ? " overflow" : "", (f & FE_UNDERFLOW) ? " underflow" : "",
                    (f & FE_INEXACT) ? " inexact" : "");
    } else if (std::strcmp(mode, "fpstate") == 0) {
        uint64_t n = 0;
#if defined(__x86_64__)
        for (const vxrecordhost::HostFp& s : vxrecordhost::kHostStates) {
            std::printf("host MXCSR %#06x x87 control %#06x\n", s.mxcsr, s.cw);
            vxrecordhost::EveryKind(s, [&](const char* name, const vxrecordhost::FpState& f) {
                std::printf("  after %-20s MXCSR %#06x x87 control %#06x x87 flags %#04x\n", name,
                            f.mxcsr, f.cw, f.flags);
                ++n;
            });
        }
#endif
        std::printf("calls %" PRIu64 "\n", n);
    } else if (std::strcmp(mode, "denormal") == 0) {
        Calls(calls);
        volatile double d = 1e-310;
        volatile double twice = d * 2;
        std::printf("calls %" PRIu64 " host 1e-310*2 = %a\n", calls, twice);
#else
    } else if (std::strcmp(mode, "dlclose") == 0) {
        void* h = dlopen(argv[2], RTLD_NOW);
        ValidFn f = Bind(h);
        if (f == nullptr) {
            std::printf("cannot load: %s\n", dlerror());
            return 2;
        }
        for (uint64_t i = 0; i < calls; ++i) {
            g_sink += f(0, 0, 1, static_cast<double>(i % 3), 0, 1);
        }
        void* fn = nullptr;
        std::memcpy(&fn, &f, sizeof f);
        pthread_t t;
        pthread_create(&t, nullptr, CallAndWait, fn);
        usleep(20000);
        dlclose(h);
        // The thread that called ends after the unload.
        __atomic_store_n(&g_release, 1, __ATOMIC_RELEASE);
        pthread_join(t, nullptr);
        // Again by the soname the host asks for: the recorder, not the
        // target it had loaded.
        const char* base = std::strrchr(argv[2], '/');
        h = dlopen(base != nullptr ? base + 1 : argv[2], RTLD_NOW);
        f = Bind(h);
        if (f == nullptr) {
            std::printf("cannot load again: %s\n", dlerror());
            return 2;
        }
        for (uint64_t i = 0; i < calls; ++i) {
            g_sink += f(0, 0, 1, static_cast<double>(i % 3), 0, 1);
        }
        dlclose(h);
        std::printf("calls %" PRIu64 "\n", 2 * calls + 1);
    } else if (std::strcmp(mode, "smallstack") == 0) {
        pthread_attr_t attr;
        pthread_attr_init(&attr);
        pthread_attr_setstacksize(&attr, 16 * 1024);
        pthread_t t;
        if (pthread_create(&t, &attr, LoadAndCall, argv[2]) != 0) {
            std::printf("no thread with a 16 KiB stack\n");
            return 2;
        }
        void* h = nullptr;
        pthread_join(t, &h);
        std::printf("calls %d%s\n", 100, h != nullptr ? "" : " (not loaded)");
#endif
    } else {
        std::fprintf(stderr, "unknown mode %s\n", mode);
        return 2;
    }
    return 0;
}
