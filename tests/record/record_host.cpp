// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// A host that uses every entry point from several threads at once, as a
// real host does, linked against the library in the ordinary way; run with
// the recording library in its place, it is what gets recorded.
//
//   record_host THREADS CALLS [SEED [runs|rounding|fork]]
//
// Each thread makes CALLS calls (0: until the process is killed); the host
// prints one digest of every bit the library gave back, so two runs with the
// same arguments got the same results exactly when their digests agree.
// With "rounding" each thread changes the rounding mode between short runs
// of calls (upward, to nearest, toward zero), as a host that sets it for a
// stretch of its own work does; "runs" makes the same calls to nearest.
// With "fork" the main thread forks children while the threads call, each of
// which makes calls of its own and exits; the digest is the threads' alone.
#include "host_work.h"

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cfenv>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: record_host THREADS CALLS [SEED]\n");
        return 2;
    }
    const int threads = std::atoi(argv[1]);
    const uint64_t calls = std::strtoull(argv[2], nullptr, 10);
    const uint64_t seed = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 1;
    const bool runs = argc > 4;
    const bool forks = runs && std::strcmp(argv[4], "fork") == 0;
    const bool rounding = runs && std::strcmp(argv[4], "rounding") == 0;
    std::vector<uint64_t> digests(static_cast<size_t>(threads));
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&, t] {
            if (!runs || forks) {
                digests[static_cast<size_t>(t)] = vxrecordhost::Work(seed * 1000 + t, calls);
                return;
            }
            // Runs of 1 to 40 calls, so that a mode often lasts less than a
            // block and sometimes a single call.
            static const int kModes[3] = {FE_UPWARD, FE_TONEAREST, FE_TOWARDZERO};
            vxrecordhost::Digest d;
            uint64_t done = 0;
            for (uint64_t run = 0; done < calls; ++run) {
                const uint64_t n = std::min<uint64_t>(calls - done, 1 + (run * 7) % 40);
                std::fesetround(rounding ? kModes[run % 3] : FE_TONEAREST);
                d.Add(vxrecordhost::Work(seed * 1000000 + t * 10000 + run, n));
                done += n;
            }
            std::fesetround(FE_TONEAREST);
            digests[static_cast<size_t>(t)] = d.h;
        });
    }
    for (int i = 0; forks && i < 20; ++i) {
        const pid_t child = fork();
        if (child < 0) {
            std::perror("fork");
            return 2;
        }
        if (child == 0) {
            vxrecordhost::Work(seed * 7000 + i, 500);
            std::exit(0);
        }
        int status = 0;
        if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "child %d ended with status 0x%x\n", i, status);
            return 2;
        }
    }
    for (std::thread& t : pool) {
        t.join();
    }
    vxrecordhost::Digest all;
    for (uint64_t d : digests) {
        all.Add(d);
    }
    std::printf("digest 0x%016" PRIx64 "\n", all.h);
    return 0;
}
