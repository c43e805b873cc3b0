// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// The worker's common part: its loop, the start-up of a side and the words
// for what stopped a worker. The processes themselves, their shared memory
// and their faults are the platform's: worker_posix.cpp, worker_windows.cpp.
#include "worker_internal.h"

#include "batch_side.h"
#include "library.h"
#include "machine.h"
#include "vardimox_arch.h"

#include <chrono>
#include <cstddef>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#define VXC_EXIT(code) ExitProcess(code)
#else
#include <unistd.h>
#define VXC_EXIT(code) _exit(code)
#endif

namespace vxcompare {

Shared* g_worker_shared = nullptr;
volatile int g_trap_armed = 0;
volatile uint8_t g_trap = 0;
volatile int g_library_forked = 0;
volatile uint64_t g_fork_at = 0;
volatile int g_in_forked_child = 0;

namespace {

void SetMessage(Shared* sh, const std::string& text) {
    std::snprintf(sh->message, sizeof sh->message, "%s", text.c_str());
}

// Where a trapped call goes on (worker_internal.h).
#if defined(_WIN32) && defined(__GNUC__)
// GCC's own setjmp: no C runtime state, no unwinding of Windows frames.
void* g_trap_jmp[5];
#define VXC_SETJMP() __builtin_setjmp(g_trap_jmp)
#elif defined(_WIN32)
// Without GCC's setjmp (a Visual Studio build) a trap is not caught: the
// environments that unmask an exception are refused (fp_state.cpp).
#define VXC_SETJMP() 0
#else
// Without the signal mask: SIGFPE's handler runs with SA_NODEFER, so
// nothing is left blocked when it jumps out.
sigjmp_buf g_trap_jmp;
#define VXC_SETJMP() sigsetjmp(g_trap_jmp, 0)
#endif

// Runs `call`; 0, or the exception it trapped on (vxtrace::FpFlag bits).
template <typename F> uint8_t CatchTraps(F&& call) {
#if defined(_WIN32) && VXA_X86_32
    // The head of the SEH chain, as it is again after a trap.
    void* seh = nullptr;
    __asm__ __volatile__("movl %%fs:0, %0" : "=r"(seh));
#endif
    if (VXC_SETJMP() != 0) {
#if defined(_WIN32) && VXA_X86_32
        __asm__ __volatile__("movl %0, %%fs:0" : : "r"(seh));
#endif
        return g_trap;
    }
    g_trap_armed = 1;
    call();
#if VXA_X86 && VXA_GNU_ASM
    // An unmasked x87 exception traps at the next waiting x87 instruction,
    // which a host meets as soon as it uses the unit again: the call's own
    // is taken here, as the call's.
    __asm__ __volatile__("fwait");
#endif
    g_trap_armed = 0;
    return 0;
}

} // namespace

void TrapJump() {
#if defined(_WIN32) && defined(__GNUC__)
    __builtin_longjmp(g_trap_jmp, 1);
#elif defined(_WIN32)
    TerminateProcess(GetCurrentProcess(), 3);
    for (;;) {
    }
#else
    siglongjmp(g_trap_jmp, 1);
#endif
}

void WorkerLoop(Shared* sh, bool (*wait_fn)(void*), void (*reply_fn)(void*), void* context) {
    auto wait = [&] { return wait_fn(context); };
    auto reply = [&] { reply_fn(context); };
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
    // A batch side: the batch library, and for what it has no form for the
    // Vardimox library it loaded with it.
    std::unique_ptr<BatchLibrary> batch;
    std::string scalar_path = sh->path;
    if (sh->batch != 0) {
        batch.reset(new BatchLibrary(sh->path));
        if (!batch->ok()) {
            SetMessage(sh, batch->error());
            sh->reply = kReplyLoadFailed;
            reply();
            return;
        }
        scalar_path = batch->scalar_path();
        std::snprintf(sh->batch_isa, sizeof sh->batch_isa, "%s", batch->Isa().c_str());
    }
    Library lib(scalar_path);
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
    const FpSpec named = FpSpec::Unpack(sh->spec);
    FpEnv run_env = env;
    if (sh->mode == kModeCases) {
        run_env = SetSpec(named);
        const std::string why = SpecKept(named, run_env);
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
        // A batch side's records: what the batch library takes as array calls.
        BatchRecords arrays;
        if (batch && sh->mode == kModeTrace) {
            arrays.Start(sh->records[sh->slot & 1], count, sh->apply_env != 0);
        }
        if (batch && sh->mode == kModeCases && named.traps == 0) {
            // The whole batch as arrays. (With an exception unmasked each
            // case is its own call of n = 1 below, so that a trap stops at
            // its case; the batch library then runs element by element
            // anyway.)
            RestoreFpEnv(saved);
            std::vector<Case> cases(count);
            for (uint32_t i = 0; i < count; ++i) {
                const uint64_t index = first + i;
                cases[i] =
                    index < table.size() ? table[index] : Generate(seed, index - table.size());
            }
            RestoreFpEnv(run_saved);
            sh->at = first;
            RunBatchCases(*batch, lib, arena, cases.data(), first, count, out);
            const FpEnv now = ReadFpEnv();
            if (g_in_forked_child) {
                VXC_EXIT(0);
            }
            if (g_library_forked) {
                sh->fork_at = g_fork_at;
                outcome = kReplyForked;
            } else if (now != run_env) {
                sh->env_before = run_env;
                sh->env_after = now;
                outcome = kReplyEnvChanged;
            }
            sh->reply = outcome;
            reply();
            if (outcome != kReplyBatchDone) {
                return;
            }
            continue;
        }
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
                const bool unmasked = TrapsUnmasked(want);
                auto run = [&] {
                    if (batch && RecordInBatch(rec)) {
                        arrays.Run(*batch, i, unmasked, sh->replayed[sh->slot & 1]);
                    } else {
                        RunRecord(lib, arena, rec, rep);
                    }
                };
                uint8_t trap = 0;
                if (unmasked) {
                    trap = CatchTraps(run);
                } else {
                    run();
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
                auto run = [&] {
                    if (batch) {
                        RunBatchCases(*batch, lib, arena, &c, index, 1, &out[i]);
                    } else {
                        RunCase(lib, arena, c, index, &out[i]);
                    }
                };
                uint8_t trap = 0;
                if (named.traps != 0) {
                    trap = CatchTraps(run);
                } else {
                    run();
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
            if (g_in_forked_child) {
                // A process the library started, back in the worker's code:
                // it leaves at once, touching nothing of the worker's.
                VXC_EXIT(0);
            }
            if (g_library_forked) {
                // The case ran to its end in the worker; its outcome stands.
                sh->fork_at = g_fork_at;
                outcome = kReplyForked;
                sh->done = i + 1;
                break;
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

Worker::Worker(const std::string& path) : path_(path) {}

void Worker::PrepareShared() {
    std::memset(static_cast<void*>(shared_), 0, offsetof(Shared, out));
    std::snprintf(shared_->path, sizeof shared_->path, "%s", path_.c_str());
    shared_->mode = mode_;
    shared_->apply_env = apply_env_;
    shared_->spec = spec_;
    shared_->batch = batch_;
}

void Worker::Request(uint64_t seed, uint64_t first, uint32_t count, uint32_t slot) {
    shared_->slot = slot;
    shared_->seed = seed;
    shared_->first = first;
    shared_->count = count;
    shared_->at = first;
    shared_->reply = kReplyNone;
    SignalRequest();
}

Worker::Wait Worker::Await(double seconds) {
    uint64_t last_at = shared_->at;
    double last_change = Now();
    for (;;) {
        const Wait r = Poll();
        if (r != kTimedOut) {
            return r;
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

std::string StopText(Worker& w, Worker::Wait r, char name, const char* entry, const char* unit,
                     uint64_t at, uint64_t timeout, bool* own) {
    const Shared* sh = w.shared();
    const std::string side(1, name);
    const std::string where =
        std::string(" in ") + entry + " on " + unit + " " + std::to_string(at);
    *own = false;
    if (r == Worker::kTimedOut) {
        w.Stop();
        return side + " did not return from " + entry + " on " + unit + " " + std::to_string(at) +
               " within " + std::to_string(timeout) + " s";
    }
    if (r == Worker::kDied) {
        const std::string death = w.DeathText();
        if (!w.Crashed()) {
            return side + " ended (" + death + ")" + where;
        }
        std::string text = side + " crashed (" + death + ")" + where;
        if (sh->fault_signal != 0 || sh->fault_code != 0) {
            char addr[32];
            std::snprintf(addr, sizeof addr, "0x%016llx",
                          static_cast<unsigned long long>(sh->fault_address));
            text += std::string(", at address ") + addr;
        }
        return text;
    }
    *own = true;
    w.Stop();
    if (sh->reply == kReplyEnvChanged) {
        return side + " " + DescribeFpChange(sh->env_before, sh->env_after) + where;
    }
    if (sh->reply == kReplyForked) {
        return side + " started a process (fork)" + where +
               ": a host's process would be copied, its code run twice";
    }
    *own = false;
    return side + " gave no answer for " + unit + " " + std::to_string(at);
}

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
        if (!worker.Crashed()) {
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
