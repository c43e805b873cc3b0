// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// The worker on POSIX systems: a process forked from the tool (never
// started by name: under qemu-user a program cannot re-execute itself), in a
// process group of its own, which the tool ends whole, so that a process the
// library starts and leaves behind ends with its worker and holds none of
// the tool's pipes. The two sides meet in shared memory alone: the tool
// counts its requests there and the worker its replies, so no descriptor of
// theirs is there for a library to close or to hand on, and whether the
// worker still lives is asked of the process itself (waitpid), never read
// from the end of a pipe.
#if !defined(_WIN32)

#include "worker_internal.h"

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include <pthread.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif

namespace vxcompare {

namespace {

void OnFault(int sig, siginfo_t* info, void* context) {
    if (sig == SIGFPE && g_trap_armed) {
        const uint8_t trap = TrapOfSignal(info->si_code, context);
        if (trap != 0) {
            g_trap_armed = 0;
            g_trap = trap;
            TrapJump();
        }
    }
    if (g_worker_shared != nullptr) {
        g_worker_shared->fault_signal = sig;
        g_worker_shared->fault_address =
            static_cast<uint64_t>(reinterpret_cast<uintptr_t>(info->si_addr));
    }
    // Die of the signal itself, so the tool sees it in the exit status.
    signal(sig, SIG_DFL);
    raise(sig);
}

const char* SignalName(int sig) {
    switch (sig) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGFPE:
        return "SIGFPE";
    case SIGILL:
        return "SIGILL";
    case SIGABRT:
        return "SIGABRT";
    case SIGTRAP:
        return "SIGTRAP";
    case SIGKILL:
        return "SIGKILL";
    case SIGTERM:
        return "SIGTERM";
    case SIGSYS:
        return "SIGSYS";
    default:
        return nullptr;
    }
}

// A short sleep between two looks at the shared memory.
void Pause(long microseconds) {
    struct timespec t = {0, microseconds * 1000};
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

// The worker's side of the counters: it waits for the tool's next request
// (spinning briefly, then sleeping between looks) and leaves when the tool
// is gone.
struct Channel {
    Shared* sh;
    uint32_t seen;
    pid_t parent;
};

bool WaitForRequest(void* context) {
    Channel* c = static_cast<Channel*>(context);
    for (unsigned spin = 0;; ++spin) {
        const uint32_t n = __atomic_load_n(&c->sh->requests, __ATOMIC_ACQUIRE);
        if (n != c->seen) {
            c->seen = n;
            return true;
        }
        if (spin < 2000) {
            continue;
        }
        if (getppid() != c->parent) {
            return false; // the tool is gone
        }
        Pause(20);
    }
}

void SendReply(void* context) {
    Channel* c = static_cast<Channel*>(context);
    __atomic_add_fetch(&c->sh->replies, 1u, __ATOMIC_RELEASE);
}

// pthread_atfork: a fork during a call of the library. In the worker, before
// the fork, the case it happens in; in the child, which returns into the
// worker's code, the mark that makes it leave.
void BeforeFork() {
    g_library_forked = 1;
    if (g_worker_shared != nullptr) {
        g_fork_at = g_worker_shared->at;
    }
}
void InForkedChild() {
    g_in_forked_child = 1;
}

} // namespace

Worker::~Worker() {
    Stop();
    if (shared_ != nullptr) {
        munmap(shared_, sizeof(Shared));
    }
}

int WorkerProcessMain(int, char**) {
    return 3; // POSIX workers are forked, never started by name
}

bool Worker::Start(std::string* error) {
    if (shared_ == nullptr) {
        void* p = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS,
                       -1, 0);
        if (p == MAP_FAILED) {
            *error =
                std::string("cannot map memory to share with a worker: ") + std::strerror(errno);
            return false;
        }
        shared_ = static_cast<Shared*>(p);
    }
    PrepareShared();
    replies_seen_ = 0;
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        *error = std::string("cannot start a worker: ") + std::strerror(errno);
        return false;
    }
    if (pid == 0) {
        // A group of its own, which the tool ends whole (Stop).
        setpgid(0, 0);
#if defined(__linux__)
        prctl(PR_SET_PDEATHSIG, SIGKILL); // ends with the tool, however it ends
#endif
#if defined(MADV_DONTFORK)
        // A process the library forks gets none of the shared memory.
        madvise(shared_, sizeof(Shared), MADV_DONTFORK);
#endif
        pthread_atfork(BeforeFork, nullptr, InForkedChild);
        // A library's own output goes to the tool's stderr, never into its report.
        dup2(2, 1);
        g_worker_shared = shared_;
        static char alt[1 << 16];
        stack_t ss;
        ss.ss_sp = alt;
        ss.ss_size = sizeof alt;
        ss.ss_flags = 0;
        sigaltstack(&ss, nullptr);
        struct sigaction sa;
        std::memset(&sa, 0, sizeof sa);
        sa.sa_sigaction = OnFault;
        sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
        for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGABRT, SIGTRAP, SIGSYS}) {
            sigaction(sig, &sa, nullptr);
        }
        // A trap jumps out of the handler: SIGFPE must not stay blocked.
        sa.sa_flags |= SA_NODEFER;
        sigaction(SIGFPE, &sa, nullptr);
        signal(SIGINT, SIG_IGN); // the tool reports an interruption, not its workers
        signal(SIGPIPE, SIG_DFL);
        // Out of the terminal's foreground group: its output must not stop it.
        signal(SIGTTOU, SIG_IGN);
        signal(SIGTTIN, SIG_IGN);
        Channel channel{shared_, 0, parent};
        WorkerLoop(shared_, WaitForRequest, SendReply, &channel);
        _exit(0);
    }
    setpgid(pid, pid); // as the child does, whichever runs first
    pid_ = pid;
    running_ = true;
    return true;
}

void Worker::SignalRequest() {
    __atomic_add_fetch(&shared_->requests, 1u, __ATOMIC_RELEASE);
}

Worker::Wait Worker::Poll() {
    const uint32_t n = __atomic_load_n(&shared_->replies, __ATOMIC_ACQUIRE);
    if (n != replies_seen_) {
        replies_seen_ = n;
        return kReplied;
    }
    if (!running_) {
        return kDied;
    }
    int status = 0;
    const pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
        status_ = status;
        running_ = false;
        // What the library left behind in the worker's group ends with it.
        killpg(pid_, SIGKILL);
        // Ended, or ended after a last reply: the reply first.
        const uint32_t last = __atomic_load_n(&shared_->replies, __ATOMIC_ACQUIRE);
        if (last != replies_seen_) {
            replies_seen_ = last;
            return kReplied;
        }
        return kDied;
    }
    Pause(50);
    return kTimedOut;
}

void Worker::Stop() {
    if (running_) {
        // The worker and every process of its group.
        killpg(pid_, SIGKILL);
        kill(pid_, SIGKILL);
        while (waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
        }
        running_ = false;
    }
}

bool Worker::Crashed() const {
    return WIFSIGNALED(status_) || shared_->fault_signal != 0;
}

std::string Worker::DeathText() const {
    int sig = 0;
    if (WIFSIGNALED(status_)) {
        sig = WTERMSIG(status_);
    } else if (shared_->fault_signal != 0) {
        sig = shared_->fault_signal;
    }
    if (sig != 0) {
        const char* name = SignalName(sig);
        return name != nullptr ? name : "signal " + std::to_string(sig);
    }
    if (WIFEXITED(status_)) {
        return "exited with status " + std::to_string(WEXITSTATUS(status_));
    }
    return "ended";
}

} // namespace vxcompare

#endif
