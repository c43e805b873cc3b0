// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// vardimox-trace FILE [--dump]: what a trace of the recording library holds.
#include "trace_info.h"

#include <cstdio>
#include <string>

// Takes one trace path and an optional --dump in either order, hands both to vxtrace::InfoMain and
// returns its status as the exit status. Arguments are judged from left to right, so the first
// help request or bad argument ends the run before the trace is opened.
int main(int argc, char** argv) {
    const char usage[] = "usage: vardimox-trace FILE [--dump]\n"
                         "  FILE    a trace written by the recording library\n"
                         "  --dump  every record as one JSON line on stdout\n"
                         "Prints the header, the calls per entry point and per thread, the shadow\n"
                         "differences and a torn tail. Exit status: 0 readable (a torn last block\n"
                         "included), 2 usage error or a trace that cannot be read.\n";
    std::string path;
    bool dump = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "-h" || a == "--help") {
            std::fputs(usage, stdout);
            return 0;
        } else if (a == "--dump") {
            dump = true;
        } else if (a.size() > 1 && a[0] == '-' && a[1] == '-') {
            // Two dashes make an option: "--x" and a bare "--" are refused, while "-x" is taken as
            // a path.
            std::fprintf(stderr, "vardimox-trace: unknown option '%s'\n%s", a.c_str(), usage);
            return 2;
        } else if (path.empty()) {
            path = a;
        } else {
            std::fprintf(stderr, "vardimox-trace: one trace at a time\n%s", usage);
            return 2;
        }
    }
    // Also reached when the only argument was an empty string, since that leaves path empty.
    if (path.empty()) {
        std::fprintf(stderr, "vardimox-trace: no trace given\n%s", usage);
        return 2;
    }
    return vxtrace::InfoMain(path, dump, "vardimox-trace");
}
