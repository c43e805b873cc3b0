// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// A host that uses every entry point from several threads at once, as a
// real host does, linked against the library in the ordinary way; run with
// the recording library in its place, it is what gets recorded.
//
//   record_host THREADS CALLS [SEED]
//
// Each thread makes CALLS calls (0: until the process is killed); the host
// prints one digest of every bit the library gave back, so two runs with the
// same arguments got the same results exactly when their digests agree.
#include "host_work.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: record_host THREADS CALLS [SEED]\n");
        return 2;
    }
    const int threads = std::atoi(argv[1]);
    const uint64_t calls = std::strtoull(argv[2], nullptr, 10);
    const uint64_t seed = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 1;
    std::vector<uint64_t> digests(static_cast<size_t>(threads));
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&, t] {
            digests[static_cast<size_t>(t)] = vxrecordhost::Work(seed * 1000 + t, calls);
        });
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
