// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// vardimox-compare --trace FILE LIB | --trace FILE A B, and --trace-info:
// a recorded trace replayed in the tool's worker processes, call by call,
// with the same isolation and verdicts as generated cases.
#ifndef VARDIMOX_TOOLS_COMPARE_TRACE_RUN_H
#define VARDIMOX_TOOLS_COMPARE_TRACE_RUN_H

namespace vxcompare {

// The whole command line is handed over.
int TraceMain(int argc, char** argv);

} // namespace vxcompare

#endif
