// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// The shadow's helper process on Linux (shadow.h, shadow_queue.h): forked
// at set-up, with the host's settings and the candidate's path already in
// it. The helper is the grandchild of the host (the child between them ends
// at once and is reaped here), so that no wait() of the host's for its own
// children ever sees it.
#include "shadow_queue.h"

#include "writer.h"

#include <errno.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace vxrec {

namespace {

pid_t g_helper = 0;
pid_t g_host = 0;

void OnFatal(int sig) {
    Store(&g_shadow_shared->signal, sig);
    _exit(128 + sig);
}

// The helper's life: its crashes caught, the host's trace let go (the
// helper writes its own), then the queue served until the host is done.
[[noreturn]] void HelperMain(const char* trace) {
    const int fatal[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS};
    for (int sig : fatal) {
        signal(sig, OnFatal);
    }
    if (g_file != -1) {
        CloseTrace(g_file);
        g_file = -1;
    }
    if (ServeShadowQueue(trace)) {
        Store(&g_shadow_shared->done, 1);
    }
    _exit(0);
}

} // namespace

void ShadowNap(long ns) {
    struct timespec ts = {0, ns};
    nanosleep(&ts, nullptr);
}

bool ShadowHostGone() {
    return kill(g_host, 0) != 0 && errno == ESRCH;
}

bool ShadowHelperRunning() {
    return !(kill(g_helper, 0) != 0 && errno == ESRCH);
}

void EndShadowHelper() {
    kill(g_helper, SIGKILL);
}

bool StartShadowHelper(const char* trace) {
    void* m = mmap(nullptr, sizeof(ShadowShared), PROT_READ | PROT_WRITE,
                   MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) {
        Message("vardimox-record: no memory to share with the shadow's helper: no shadow\n");
        return false;
    }
    g_shadow_shared = static_cast<ShadowShared*>(m);
    InitShadowShared(g_shadow_shared);
    g_host = getpid();
    // The helper's pid, handed up through the shared memory.
    Store(&g_shadow_shared->signal, 0);
    const pid_t middle = fork();
    if (middle < 0) {
        Message("vardimox-record: cannot start the shadow's helper: no shadow\n");
        return false;
    }
    if (middle == 0) {
        const pid_t helper = fork();
        if (helper == 0) {
            HelperMain(trace);
        }
        Store(&g_shadow_shared->done, helper > 0 ? helper : -1);
        _exit(0);
    }
    int status = 0;
    while (waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    g_helper = static_cast<pid_t>(Load(&g_shadow_shared->done));
    Store(&g_shadow_shared->done, 0);
    if (g_helper <= 0) {
        Message("vardimox-record: cannot start the shadow's helper: no shadow\n");
        return false;
    }
    g_shadow_helper = true;
    return true;
}

} // namespace vxrec
