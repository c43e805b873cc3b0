// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// Each library runs in a worker process of its own, which loads it alone
// into a fresh process with the platform's default floating-point
// environment and runs the cases the tool asks for, in batches, writing the
// outcomes into memory the two processes share. What a library does to its
// process (a crash, a hang, a write outside its records, a changed
// floating-point environment) then stays in its worker, and the tool reports
// it. Linux: fork without exec (under qemu-user a program cannot re-execute
// itself), before any thread starts, and before the tool loads anything; the
// two sides meet in shared memory alone, with no descriptor a library could
// close or hand to a process of its own, and the worker's death is told by
// the process (worker_posix.cpp). Windows: the tool started again by
// CreateProcess in worker mode, in a job object (worker_windows.cpp).
#ifndef VARDIMOX_TOOLS_COMPARE_WORKER_H
#define VARDIMOX_TOOLS_COMPARE_WORKER_H

#include "records.h"
#include "outcome.h"
#include "trace_reader.h"

#include <cstdint>
#include <string>

namespace vxcompare {

constexpr uint32_t kBatch = 4096;
constexpr uint64_t kLoading = ~0ULL; // Shared::at while the library loads

enum Reply : uint32_t {
    kReplyNone,
    kReplyLoaded,
    kReplyLoadFailed,  // message says why
    kReplyEnvAtLoad,   // env_before -> env_after when the library was loaded
    kReplyBatchDone,   // done outcomes
    kReplyEnvChanged,  // by the call of case `at`; done outcomes, that case included
    kReplySetupFailed, // message says why
    kReplyForked,      // the library started a process in case fork_at; done outcomes
};

// What a worker does with a batch: generated cases (the shared table, then
// the seed's stream), or recorded calls the tool hands over in `records`.
enum Mode : uint32_t { kModeCases, kModeTrace };

// One replayed call: its outputs in the record's layout, the first guard
// record it overwrote (Outcome::guard), the exception flags it raised and the
// exception it trapped on (Outcome::fp_flags, Outcome::trap).
struct Replayed {
    vxtrace::Record::Out out;
    uint32_t guard;
    uint8_t fp_flags;
    uint8_t trap;
};

struct Shared {
    // Written by the tool.
    uint64_t seed;
    uint64_t first;
    uint32_t count;
    uint32_t slot; // which half of `out` the batch goes to
    uint32_t mode;
    // Trace mode: each call runs in the floating-point control state the
    // host's call ran in (the record's env), unless this is 0; the worker's
    // own is put back after it.
    uint32_t apply_env;
    // Generated cases: the environment every call runs in (FpSpec::Pack),
    // set once the library has loaded.
    uint32_t spec;
    // 1: `path` is a batch library (batch_side.h).
    uint32_t batch;

    char path[4096];
    // POSIX: the requests the tool made and the replies the worker gave,
    // counted (worker_posix.cpp); each side waits for the other's count to move.
    uint32_t requests;
    uint32_t replies;
    // Written by the worker.
    volatile uint64_t at; // the case being run, or kLoading
    uint64_t fork_at;     // kReplyForked: the case the library started a process in
    uint32_t reply;
    uint32_t done;
    FpEnv env_before;
    FpEnv env_after;
    // A crash, as the worker saw it: a signal (Linux) or an exception code
    // (Windows), and the address the fault was at.
    int32_t fault_signal;
    uint32_t fault_code;
    uint64_t fault_address;
    char message[2048];
    // Written by the worker once its library has loaded: the machine as the
    // library sees it (machine.h's CPU features, GLIBC_TUNABLES) and the
    // file its atan comes from, with that C runtime's version.
    uint32_t cpu;
    char tunables[1100];
    char runtime_path[1100];
    char runtime_version[64];
    // A batch library's kernel set (vardimox_batch_isa), else empty.
    char batch_isa[32];
    // Two halves: the tool compares one batch while the workers run the next.
    Outcome out[2][kBatch];
    // Trace mode: the calls of the batch (written by the tool) and what
    // became of them.
    vxtrace::Record records[2][kBatch];
    Replayed replayed[2][kBatch];
};

class Worker {
  public:
    explicit Worker(const std::string& path);
    ~Worker();
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // What the worker runs (Mode) and whether a recorded call runs in its
    // recorded floating-point state; kept across restarts.
    void SetMode(uint32_t mode, bool apply_env) {
        mode_ = mode;
        apply_env_ = apply_env ? 1 : 0;
    }
    // The environment generated cases run in, from the next Start on.
    void SetEnvironment(const FpSpec& spec) { spec_ = spec.Pack(); }
    // Whether the path is a batch library, from the next Start on.
    void SetBatch(bool batch) { batch_ = batch ? 1 : 0; }
    // Starts the worker process; it loads the library and replies.
    bool Start(std::string* error);
    // Asks for cases first .. first + count - 1.
    void Request(uint64_t seed, uint64_t first, uint32_t count, uint32_t slot);

    enum Wait { kReplied, kDied, kTimedOut };
    // Waits for the reply; kTimedOut once the worker has stayed on one case
    // (or on loading) for `seconds`.
    Wait Await(double seconds);
    // Ends the process, if it still runs, and waits for it.
    void Stop();
    // After kDied: "SIGSEGV", "exception 0xc0000005 (access violation)",
    // "exited with status 3"; and whether that was a crash (a signal, an
    // exception) rather than an exit.
    std::string DeathText() const;
    bool Crashed() const;

    Shared* shared() const { return shared_; }

  private:
    // One look for a reply or the process's end: kReplied, kDied, or
    // kTimedOut for neither yet (after a short wait).
    Wait Poll();
    // Hands the request written into the shared memory to the worker.
    void SignalRequest();
    // Before a start: the shared memory's header cleared (the outcomes stay)
    // and what the new worker is to load and run written into it.
    void PrepareShared();

    std::string path_;
    uint32_t mode_ = kModeCases;
    uint32_t apply_env_ = 0;
    uint32_t spec_ = 0;
    uint32_t batch_ = 0;
    Shared* shared_ = nullptr;
    bool running_ = false;
#if defined(_WIN32)
    void* mapping_ = nullptr;
    void* request_ = nullptr;
    void* reply_ = nullptr;
    void* process_ = nullptr;
    unsigned long exit_code_ = 0;
#else
    int pid_ = -1;
    int status_ = 0;
    uint32_t replies_seen_ = 0;
#endif
};

// How long a worker may take to load its library: the first process in a
// fresh Wine prefix spends seconds setting the prefix up.
constexpr double kLoadSeconds = 60;

// A library's side of a run: its name in the report ('A' or 'B'), its path
// and its worker.
struct Side {
    char name;
    std::string path;
    Worker worker;
    Side(char n, const std::string& p) : name(n), path(p), worker(p) {}
};

// Starts a side's worker and waits until it has loaded its library:
// 0 loaded, the worker waits for work; 1 loading changed the floating-point
// control bits, a difference (*load_failure says how); 2 the library cannot
// be used, said on stderr. The worker is stopped unless 0.
int StartSide(Side& side, std::string* load_failure);

// The sentence for what stopped worker `w` (side `name`) short of its batch
// after Await gave `r`, in `entry` on case or record (`unit`) `at`; *own is
// set when the side's own outcome of that call stands (a changed
// floating-point environment, a process started). Stops the worker where it
// still runs.
std::string StopText(Worker& w, Worker::Wait r, char name, const char* entry, const char* unit,
                     uint64_t at, uint64_t timeout, bool* own);

// The worker mode of the tool on Windows: `--vardimox-worker M Q R`, the
// inherited handles of the shared memory and of the two events.
int WorkerProcessMain(int argc, char** argv);

} // namespace vxcompare

#endif
