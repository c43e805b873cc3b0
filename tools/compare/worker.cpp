// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
#include "worker.h"

#include "library.h"
#include "machine.h"

#include <cerrno>
#include <csetjmp>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif
#endif

namespace vxcompare {

namespace {

void SetMessage(Shared* sh, const std::string& text) {
    std::snprintf(sh->message, sizeof sh->message, "%s", text.c_str());
}

// A call run with an exception unmasked may trap. The trap ends the call,
// not the worker: the platform's handler (OnFault, OnException) finds the
// exception, and the worker goes on at the point CatchTraps set before the
// call, with the exception as the call's outcome. Only a trap taken while
// armed lands here; any other fault still ends the worker as a crash.
volatile int g_trap_armed = 0;
volatile uint8_t g_trap = 0;
#if defined(_WIN32) && defined(__GNUC__)
// GCC's own setjmp: no C runtime state, no unwinding of Windows frames.
void* g_trap_jmp[5];
#define VXC_SETJMP() __builtin_setjmp(g_trap_jmp)
#define VXC_LONGJMP() __builtin_longjmp(g_trap_jmp, 1)
#elif defined(_WIN32)
// Without GCC's setjmp (a Visual Studio build) a trap is not caught: the
// environments that unmask an exception are refused (fp_state.cpp).
#define VXC_SETJMP() 0
#define VXC_LONGJMP() TerminateProcess(GetCurrentProcess(), 3)
#else
// Without the signal mask: SIGFPE's handler runs with SA_NODEFER, so
// nothing is left blocked when it jumps out.
sigjmp_buf g_trap_jmp;
#define VXC_SETJMP() sigsetjmp(g_trap_jmp, 0)
#define VXC_LONGJMP() siglongjmp(g_trap_jmp, 1)
#endif

// Runs `call`; 0, or the exception it trapped on (vxtrace::FpFlag bits).
template <typename F> uint8_t CatchTraps(F&& call) {
#if defined(_WIN32) && defined(__i386__)
    // The head of the SEH chain, as it is again after a trap.
    void* seh = nullptr;
    __asm__ __volatile__("movl %%fs:0, %0" : "=r"(seh));
#endif
    if (VXC_SETJMP() != 0) {
#if defined(_WIN32) && defined(__i386__)
        __asm__ __volatile__("movl %0, %%fs:0" : : "r"(seh));
#endif
        return g_trap;
    }
    g_trap_armed = 1;
    call();
#if defined(__GNUC__) && (defined(__i386__) || defined(__x86_64__))
    // An unmasked x87 exception traps at the next waiting x87 instruction,
    // which a host meets as soon as it uses the unit again: the call's own
    // is taken here, as the call's.
    __asm__ __volatile__("fwait");
#endif
    g_trap_armed = 0;
    return 0;
}

// The worker's life: load, report, then run batches until the tool closes
// the channel or ends the process. `wait` blocks for a request (false: the
// tool is gone); `reply` wakes the tool.
template <typename WaitFn, typename ReplyFn>
void WorkerLoop(Shared* sh, WaitFn wait, ReplyFn reply) {
    SetDefaultFpEnv();
    const FpEnv env = ReadFpEnv();
    // The whole state, to put back after a call run in a recorded one.
    const SavedFpEnv saved = SaveFpEnv();
    Arena arena;
    if (!arena.Init()) {
        SetMessage(sh, "cannot set up the guarded records");
        sh->reply = kReplySetupFailed;
        reply();
        return;
    }
    const std::vector<Case> table = TableCases();
    sh->at = kLoading;
    Library lib(sh->path);
    if (!lib.ok()) {
        SetMessage(sh, lib.error());
        sh->reply = kReplyLoadFailed;
        reply();
        return;
    }
    sh->env_before = env;
    sh->env_after = ReadFpEnv();
    {
        std::string version;
        const std::string runtime = lib.MathRuntime(&version);
        std::snprintf(sh->runtime_path, sizeof sh->runtime_path, "%s", runtime.c_str());
        std::snprintf(sh->runtime_version, sizeof sh->runtime_version, "%s", version.c_str());
        const char* tunables = std::getenv("GLIBC_TUNABLES");
        std::snprintf(sh->tunables, sizeof sh->tunables, "%s", tunables ? tunables : "");
        sh->cpu = vxtrace::CpuFeatures();
    }
    if (sh->env_after != env) {
        sh->reply = kReplyEnvAtLoad;
        reply();
        return;
    }
    // Generated cases run in the environment the tool names, set now that
    // the library is loaded, as a host sets its own.
    const FpSpec spec = FpSpec::Unpack(sh->spec);
    FpEnv run_env = env;
    if (sh->mode == kModeCases) {
        run_env = SetSpec(spec);
        const std::string why = SpecKept(spec, run_env);
        if (!why.empty()) {
            SetDefaultFpEnv();
            SetMessage(sh, why);
            sh->reply = kReplySetupFailed;
            reply();
            return;
        }
    }
    const SavedFpEnv run_saved = SaveFpEnv();
    sh->reply = kReplyLoaded;
    reply();
    while (wait()) {
        const uint64_t first = sh->first;
        const uint32_t count = sh->count;
        const uint64_t seed = sh->seed;
        Outcome* const out = sh->out[sh->slot & 1];
        uint32_t outcome = kReplyBatchDone;
        sh->done = count;
        for (uint32_t i = 0; i < count; ++i) {
            const uint64_t index = first + i;
            sh->at = index;
            FpEnv want = run_env;
            FpEnv now;
            if (sh->mode == kModeTrace) {
                const vxtrace::Record& rec = sh->records[sh->slot & 1][i];
                Replayed* rep = &sh->replayed[sh->slot & 1][i];
                const bool apply = sh->apply_env != 0 && rec.env != 0;
                if (apply) {
                    want = ApplyPackedFpEnv(rec.env);
                }
                uint8_t trap = 0;
                if (TrapsUnmasked(want)) {
                    trap = CatchTraps([&] { RunRecord(lib, arena, rec, rep); });
                } else {
                    RunRecord(lib, arena, rec, rep);
                }
                if (trap != 0) {
                    ClearAfterTrap();
                    RestoreFpEnv(saved);
                    if (apply) {
                        ApplyPackedFpEnv(rec.env);
                    }
                    *rep = Replayed();
                    rep->trap = trap;
                }
                now = ReadFpEnv();
                if (apply) {
                    RestoreFpEnv(saved);
                }
            } else {
                // The generator computes in the default state: the same cases
                // in every environment, and none of its own traps.
                RestoreFpEnv(saved);
                const Case c =
                    index < table.size() ? table[index] : Generate(seed, index - table.size());
                RestoreFpEnv(run_saved);
                uint8_t trap = 0;
                if (spec.traps != 0) {
                    trap = CatchTraps([&] { RunCase(lib, arena, c, index, &out[i]); });
                } else {
                    RunCase(lib, arena, c, index, &out[i]);
                }
                if (trap != 0) {
                    ClearAfterTrap();
                    RestoreFpEnv(run_saved);
                    std::memset(&out[i], 0, sizeof out[i]);
                    out[i].kind = static_cast<uint8_t>(c.kind);
                    out[i].trap = trap;
                }
                now = ReadFpEnv();
            }
            if (now != want) {
                sh->env_before = want;
                sh->env_after = now;
                outcome = kReplyEnvChanged;
                sh->done = i + 1;
                break;
            }
        }
        // Read back by the tool only after the reply; once it has it, it may
        // write the next request at once, so the worker keeps its own copy.
        sh->reply = outcome;
        reply();
        if (outcome != kReplyBatchDone) {
            return;
        }
    }
}

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

#if !defined(_WIN32)
Shared* g_worker_shared = nullptr;

void OnFault(int sig, siginfo_t* info, void* context) {
    if (sig == SIGFPE && g_trap_armed) {
        const uint8_t trap = TrapOfSignal(info->si_code, context);
        if (trap != 0) {
            g_trap_armed = 0;
            g_trap = trap;
            VXC_LONGJMP();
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
#endif

} // namespace

Worker::Worker(const std::string& path) : path_(path) {}

Worker::~Worker() {
    Stop();
#if defined(_WIN32)
    if (shared_ != nullptr) {
        UnmapViewOfFile(shared_);
    }
    for (void* h : {mapping_, request_, reply_}) {
        if (h != nullptr) {
            CloseHandle(h);
        }
    }
#else
    if (shared_ != nullptr) {
        munmap(shared_, sizeof(Shared));
    }
#endif
}

#if defined(_WIN32)

namespace {

Shared* g_worker_shared = nullptr;

// Where a trapped call continues: out of the exception's dispatch, as if
// the faulting instruction had called it, back to CatchTraps.
void TrapLanding() {
    VXC_LONGJMP();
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
#if defined(__x86_64__)
            ctx->MxCsr &= ~0x3fu;
            ctx->FltSave.StatusWord &= 0x7f00;
            ctx->Rsp = ((ctx->Rsp - 256) & ~static_cast<DWORD64>(15)) - 8;
            ctx->Rip = reinterpret_cast<DWORD64>(&TrapLanding);
#else
            if ((ctx->ContextFlags & CONTEXT_EXTENDED_REGISTERS) == CONTEXT_EXTENDED_REGISTERS) {
                DWORD mxcsr;
                std::memcpy(&mxcsr, ctx->ExtendedRegisters + 24, sizeof mxcsr);
                mxcsr &= ~0x3fu;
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
    WorkerLoop(
        sh, [&] { return WaitForSingleObject(request, INFINITE) == WAIT_OBJECT_0; },
        [&] { SetEvent(reply); });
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
    std::memset(static_cast<void*>(shared_), 0, offsetof(Shared, out));
    std::snprintf(shared_->path, sizeof shared_->path, "%s", path_.c_str());
    shared_->mode = mode_;
    shared_->apply_env = apply_env_;
    shared_->spec = spec_;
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

void Worker::Request(uint64_t seed, uint64_t first, uint32_t count, uint32_t slot) {
    shared_->slot = slot;
    shared_->seed = seed;
    shared_->first = first;
    shared_->count = count;
    shared_->at = first;
    shared_->reply = kReplyNone;
    SetEvent(request_);
}

Worker::Wait Worker::Await(double seconds) {
    uint64_t last_at = shared_->at;
    double last_change = Now();
    for (;;) {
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
        const uint64_t at = shared_->at;
        const double now = Now();
        if (at != last_at) {
            last_at = at;
            last_change = now;
        } else if (now - last_change >= seconds) {
            return kTimedOut;
        }
    }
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
        std::snprintf(buf, sizeof buf, "ended with exit code %lu", code);
    }
    return buf;
}

#else

int WorkerProcessMain(int, char**) {
    return 3; // Linux workers are forked, never started by name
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
    std::memset(static_cast<void*>(shared_), 0, offsetof(Shared, out));
    std::snprintf(shared_->path, sizeof shared_->path, "%s", path_.c_str());
    shared_->mode = mode_;
    shared_->apply_env = apply_env_;
    shared_->spec = spec_;
    int req[2], rep[2];
    if (pipe(req) != 0) {
        *error = std::string("cannot start a worker: ") + std::strerror(errno);
        return false;
    }
    if (pipe(rep) != 0) {
        close(req[0]);
        close(req[1]);
        *error = std::string("cannot start a worker: ") + std::strerror(errno);
        return false;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid < 0) {
        *error = std::string("cannot start a worker: ") + std::strerror(errno);
        return false;
    }
    if (pid == 0) {
        close(req[1]);
        close(rep[0]);
        if (request_fd_ >= 0) {
            close(request_fd_); // an earlier worker's, when this one restarts it
            close(reply_fd_);
        }
#if defined(__linux__)
        prctl(PR_SET_PDEATHSIG, SIGKILL); // ends with the tool, however it ends
#endif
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
        const int in = req[0];
        const int out = rep[1];
        WorkerLoop(
            shared_,
            [&] {
                char b;
                for (;;) {
                    const ssize_t n = read(in, &b, 1);
                    if (n == 1) {
                        return true;
                    }
                    if (n < 0 && errno == EINTR) {
                        continue;
                    }
                    return false;
                }
            },
            [&] {
                const char b = 1;
                while (write(out, &b, 1) < 0 && errno == EINTR) {
                }
            });
        _exit(0);
    }
    close(req[0]);
    close(rep[1]);
    fcntl(req[1], F_SETFD, FD_CLOEXEC);
    fcntl(rep[0], F_SETFD, FD_CLOEXEC);
    pid_ = pid;
    request_fd_ = req[1];
    reply_fd_ = rep[0];
    running_ = true;
    return true;
}

void Worker::Request(uint64_t seed, uint64_t first, uint32_t count, uint32_t slot) {
    shared_->slot = slot;
    shared_->seed = seed;
    shared_->first = first;
    shared_->count = count;
    shared_->at = first;
    shared_->reply = kReplyNone;
    const char b = 1;
    while (write(request_fd_, &b, 1) < 0 && errno == EINTR) {
    }
}

Worker::Wait Worker::Await(double seconds) {
    uint64_t last_at = shared_->at;
    double last_change = Now();
    for (;;) {
        struct pollfd p = {reply_fd_, POLLIN, 0};
        const int r = poll(&p, 1, 200);
        if (r > 0) {
            char b;
            const ssize_t n = read(reply_fd_, &b, 1);
            if (n == 1) {
                return kReplied;
            }
            if (n < 0 && errno == EINTR) {
                continue;
            }
            // The channel closed: the worker is gone.
            while (waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
            }
            running_ = false;
            close(request_fd_);
            close(reply_fd_);
            request_fd_ = reply_fd_ = -1;
            return kDied;
        }
        const uint64_t at = shared_->at;
        const double now = Now();
        if (at != last_at) {
            last_at = at;
            last_change = now;
        } else if (now - last_change >= seconds) {
            return kTimedOut;
        }
    }
}

void Worker::Stop() {
    if (running_) {
        kill(pid_, SIGKILL);
        while (waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
        }
        running_ = false;
    }
    if (request_fd_ >= 0) {
        close(request_fd_);
        close(reply_fd_);
        request_fd_ = reply_fd_ = -1;
    }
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

#endif

namespace {

enum class Loaded { kYes, kRefused, kEnvChanged };

Loaded StartAndLoad(Worker& worker, char name, const std::string& path, std::string* message) {
    const std::string side(1, name);
    if (!worker.Start(message)) {
        return Loaded::kRefused;
    }
    const Worker::Wait w = worker.Await(kLoadSeconds);
    const Shared* sh = worker.shared();
    if (w == Worker::kTimedOut) {
        worker.Stop();
        *message = side + " ('" + path + "') did not finish loading within " +
                   std::to_string(static_cast<int>(kLoadSeconds)) + " s";
        return Loaded::kRefused;
    }
    if (w == Worker::kDied) {
        const std::string death = worker.DeathText();
        if (death.compare(0, 6, "exited") == 0) {
            *message = side + " ended the process (" + death + ") while loading '" + path +
                       "': its start-up code exits";
        } else {
            *message = side + " crashed (" + death + ") while loading '" + path +
                       "': the file may be cut short or damaged, or its start-up code fails";
        }
        return Loaded::kRefused;
    }
    if (sh->reply == kReplyLoadFailed || sh->reply == kReplySetupFailed) {
        *message = sh->message;
        worker.Stop();
        return Loaded::kRefused;
    }
    if (sh->reply == kReplyEnvAtLoad) {
        const std::string what = DescribeFpChange(sh->env_before, sh->env_after);
        *message = side + " " + what.substr(0, what.find(" (")) + " when it is loaded" +
                   what.substr(what.find(" ("));
        worker.Stop();
        return Loaded::kEnvChanged;
    }
    return Loaded::kYes;
}

} // namespace

int StartSide(Side& side, std::string* load_failure) {
    std::string message;
    switch (StartAndLoad(side.worker, side.name, side.path, &message)) {
    case Loaded::kYes:
        return 0;
    case Loaded::kEnvChanged:
        *load_failure = message;
        return 1;
    case Loaded::kRefused:
        break;
    }
    std::fprintf(stderr, "vardimox-compare: %s\n", message.c_str());
    return 2;
}

} // namespace vxcompare
