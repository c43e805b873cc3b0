// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// The worker on Windows: the tool started again by CreateProcess in worker
// mode, with the shared memory and two events inherited by handle, in a job
// object that ends every worker and every process a library starts when the
// tool ends. An exception in a worker ends it at once through its own
// vectored handler, before any debugger starts (Wine's would write to the
// console).
#if defined(_WIN32)

#include "worker_internal.h"

#include "library.h"
#include "vardimox_arch.h"
#include "vardimox_fp_raw.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <windows.h>

namespace vxcompare {

namespace {

// Where a trapped call continues: out of the exception's dispatch, as if
// the faulting instruction had called it, back to CatchTraps.
void TrapLanding() {
    TrapJump();
}

LONG CALLBACK OnException(EXCEPTION_POINTERS* e) {
    const DWORD code = e->ExceptionRecord->ExceptionCode;
    if (g_trap_armed) {
        CONTEXT* ctx = e->ContextRecord;
        const uint8_t trap = TrapOfException(code, ctx);
        if (trap != 0) {
            g_trap_armed = 0;
            g_trap = trap;
            // The thread resumes in TrapLanding on an aligned stack below
            // the faulting frame, with no exception pending in the saved
            // state (an x87 one would trap again at its next instruction).
#if VXA_X86_64
            ctx->MxCsr &= ~vxfp::kX86Flags;
            ctx->FltSave.StatusWord &= 0x7f00;
            ctx->Rsp = ((ctx->Rsp - 256) & ~static_cast<DWORD64>(15)) - 8;
            ctx->Rip = reinterpret_cast<DWORD64>(&TrapLanding);
#else
            if ((ctx->ContextFlags & CONTEXT_EXTENDED_REGISTERS) == CONTEXT_EXTENDED_REGISTERS) {
                DWORD mxcsr;
                std::memcpy(&mxcsr, ctx->ExtendedRegisters + 24, sizeof mxcsr);
                mxcsr &= ~vxfp::kX86Flags;
                std::memcpy(ctx->ExtendedRegisters + 24, &mxcsr, sizeof mxcsr);
                WORD sw;
                std::memcpy(&sw, ctx->ExtendedRegisters + 2, sizeof sw);
                sw &= 0x7f00;
                std::memcpy(ctx->ExtendedRegisters + 2, &sw, sizeof sw);
            }
            ctx->FloatSave.StatusWord &= 0x7f00;
            ctx->Esp = ((ctx->Esp - 256) & ~static_cast<DWORD>(15)) - 4;
            ctx->Eip = reinterpret_cast<DWORD>(&TrapLanding);
#endif
            return EXCEPTION_CONTINUE_EXECUTION;
        }
    }
    // Only errors end the worker; informational codes (a debug string, a
    // thread's name) and exceptions a library handles itself pass on.
    if ((code & 0xc0000000u) != 0xc0000000u) {
        return EXCEPTION_CONTINUE_SEARCH;
    }
    if (g_worker_shared != nullptr) {
        g_worker_shared->fault_code = code;
        const ULONG_PTR* info = e->ExceptionRecord->ExceptionInformation;
        g_worker_shared->fault_address =
            (code == EXCEPTION_ACCESS_VIOLATION && e->ExceptionRecord->NumberParameters >= 2)
                ? static_cast<uint64_t>(info[1])
                : static_cast<uint64_t>(
                      reinterpret_cast<uintptr_t>(e->ExceptionRecord->ExceptionAddress));
    }
    // Ends here, before any debugger is started: the exit code is the
    // exception code.
    TerminateProcess(GetCurrentProcess(), code);
    return EXCEPTION_CONTINUE_SEARCH;
}

HANDLE g_job = nullptr;

} // namespace

int WorkerProcessMain(int argc, char** argv) {
    if (argc < 5) {
        return 3;
    }
    auto handle = [](const char* s) {
        return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(std::strtoull(s, nullptr, 10)));
    };
    const HANDLE mapping = handle(argv[2]);
    const HANDLE request = handle(argv[3]);
    const HANDLE reply = handle(argv[4]);
    Shared* sh =
        static_cast<Shared*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(Shared)));
    if (sh == nullptr) {
        return 3;
    }
    g_worker_shared = sh;
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    AddVectoredExceptionHandler(1, OnException);
    // None of the tool's handles passes on to a process the library starts.
    for (HANDLE h : {mapping, request, reply}) {
        SetHandleInformation(h, HANDLE_FLAG_INHERIT, 0);
    }
    HANDLE events[2] = {request, reply};
    WorkerLoop(
        sh,
        [](void* c) {
            return WaitForSingleObject(static_cast<HANDLE*>(c)[0], INFINITE) == WAIT_OBJECT_0;
        },
        [](void* c) { SetEvent(static_cast<HANDLE*>(c)[1]); }, events);
    return 0;
}

bool Worker::Start(std::string* error) {
    if (shared_ == nullptr) {
        SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
        mapping_ = CreateFileMappingA(INVALID_HANDLE_VALUE, &sa, PAGE_READWRITE, 0,
                                      static_cast<DWORD>(sizeof(Shared)), nullptr);
        request_ = CreateEventA(&sa, FALSE, FALSE, nullptr);
        reply_ = CreateEventA(&sa, FALSE, FALSE, nullptr);
        if (mapping_ == nullptr || request_ == nullptr || reply_ == nullptr) {
            *error = "cannot set up a worker process (shared memory, events)";
            return false;
        }
        shared_ = static_cast<Shared*>(
            MapViewOfFile(mapping_, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(Shared)));
        if (shared_ == nullptr) {
            *error = "cannot map the memory shared with a worker";
            return false;
        }
        if (g_job == nullptr) {
            // Workers end with the tool, however it ends (a closed console too).
            g_job = CreateJobObjectA(nullptr, nullptr);
            JOBOBJECT_EXTENDED_LIMIT_INFORMATION limit;
            std::memset(&limit, 0, sizeof limit);
            limit.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
            if (g_job != nullptr) {
                SetInformationJobObject(g_job, JobObjectExtendedLimitInformation, &limit,
                                        sizeof limit);
            }
        }
    }
    PrepareShared();
    ResetEvent(request_);
    ResetEvent(reply_);
    char exe[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, exe, sizeof exe);
    if (n == 0 || n >= sizeof exe) {
        *error = "cannot find the tool's own program file to start a worker";
        return false;
    }
    std::string cmd = std::string("\"") + exe + "\" --vardimox-worker " +
                      std::to_string(reinterpret_cast<uintptr_t>(mapping_)) + " " +
                      std::to_string(reinterpret_cast<uintptr_t>(request_)) + " " +
                      std::to_string(reinterpret_cast<uintptr_t>(reply_));
    STARTUPINFOA si;
    std::memset(&si, 0, sizeof si);
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    // A library's own output goes to the tool's stderr, never into its report.
    si.hStdInput = nullptr;
    si.hStdOutput = GetStdHandle(STD_ERROR_HANDLE);
    si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION pi;
    if (!CreateProcessA(exe, &cmd[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
        *error = std::string("cannot start a worker process from '") + exe +
                 "': " + WindowsErrorText(GetLastError(), exe);
        return false;
    }
    if (g_job != nullptr) {
        AssignProcessToJobObject(g_job, pi.hProcess);
    }
    CloseHandle(pi.hThread);
    process_ = pi.hProcess;
    running_ = true;
    return true;
}

void Worker::SignalRequest() {
    SetEvent(request_);
}

Worker::Wait Worker::Poll() {
    if (process_ == nullptr) {
        return kDied;
    }
    HANDLE hs[2] = {reply_, process_};
    const DWORD r = WaitForMultipleObjects(2, hs, FALSE, 200);
    if (r == WAIT_OBJECT_0) {
        return kReplied;
    }
    if (r == WAIT_OBJECT_0 + 1) {
        DWORD code = 0;
        GetExitCodeProcess(process_, &code);
        exit_code_ = code;
        CloseHandle(process_);
        process_ = nullptr;
        running_ = false;
        return kDied;
    }
    return kTimedOut;
}

void Worker::Stop() {
    if (running_ && process_ != nullptr) {
        TerminateProcess(process_, 1);
        WaitForSingleObject(process_, 5000);
        CloseHandle(process_);
        process_ = nullptr;
    }
    running_ = false;
}

std::string Worker::DeathText() const {
    const unsigned long code = shared_->fault_code != 0 ? shared_->fault_code : exit_code_;
    const char* name = nullptr;
    switch (code) {
    case 0xc0000005:
        name = "access violation";
        break;
    case 0xc000001d:
        name = "illegal instruction";
        break;
    case 0xc0000094:
        name = "integer division by zero";
        break;
    case 0xc00000fd:
        name = "stack overflow";
        break;
    case 0xc0000409:
        name = "stack buffer overrun";
        break;
    default:
        break;
    }
    char buf[96];
    if ((code & 0xc0000000u) == 0xc0000000u) {
        std::snprintf(buf, sizeof buf, "exception 0x%08lx%s%s%s", code, name ? " (" : "",
                      name ? name : "", name ? ")" : "");
    } else {
        std::snprintf(buf, sizeof buf, "exited with status %lu", code);
    }
    return buf;
}

bool Worker::Crashed() const {
    const unsigned long code = shared_->fault_code != 0 ? shared_->fault_code : exit_code_;
    return (code & 0xc0000000u) == 0xc0000000u;
}

Worker::~Worker() {
    Stop();
    if (shared_ != nullptr) {
        UnmapViewOfFile(shared_);
    }
    for (void* h : {mapping_, request_, reply_}) {
        if (h != nullptr) {
            CloseHandle(h);
        }
    }
}

} // namespace vxcompare

#endif
