// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// The names of a record's parts, as the replay of a trace shows them.
// vardimox-compare --trace runs the calls in its workers and compares them
// by the rules it compares generated cases by (tools/compare/outcome.h).
#ifndef VARDIMOX_TOOLS_TRACE_REPLAY_H
#define VARDIMOX_TOOLS_TRACE_REPLAY_H

#include "trace_reader.h"

#include <string>

namespace vxtrace {

// The labels of a record's by-value doubles, of its records (before and
// after the call) and of its result doubles.
const char* ValueName(uint8_t entry, unsigned i);
const char* RecordName(const Record& r, unsigned i);
const char* ResultName(uint8_t entry, unsigned i);
const char* RefText(const Record& r);

} // namespace vxtrace

#endif
