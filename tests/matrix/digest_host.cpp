// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// The shared case tables and the digest of the shared random stream, in a
// host that needs nothing but the library and the C library: every build of
// the matrix (each compiler, optimisation level and flag set, 32-bit too)
// runs it and must print the digest every platform prints.
#include "check.h"
#include "random_run.h"

#include <cstdio>

int main() {
    vxcheck::Report report;
    const int failed = vxcheck::RunAll(report);
    const unsigned long long digest = vxrandom::Run(vxrandom::kSeed, vxrandom::kRounds);
    std::printf("%s", report.text);
    std::printf("digest 0x%016llx (expected 0x%016llx)\n", digest, vxrandom::kDigest);
    if (failed != 0 || digest != vxrandom::kDigest) {
        std::printf("FAILED: %s\n", failed != 0 ? "case tables" : "digest");
        return 1;
    }
    std::printf("case tables and digest as on every platform\n");
    return 0;
}
