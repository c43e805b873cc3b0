// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// What a replayed call's outputs are against the recorded ones or another
// build's, bit for bit, and the names of a record's parts. vardimox-compare
// --trace runs the calls in its workers (tools/compare/trace_run.h).
#ifndef VARDIMOX_TOOLS_TRACE_REPLAY_H
#define VARDIMOX_TOOLS_TRACE_REPLAY_H

#include "trace_reader.h"

#include <string>

namespace vxtrace {

// The same bits; NaN on both sides that differ only in sign or payload; or
// a real difference.
enum Verdict { kSame, kNaNOnly, kDifferent };
Verdict Compare(const Record& r, const Record::Out& a, const Record::Out& b);

// The labels of a record's by-value doubles, of its records (before and
// after the call) and of its result doubles.
const char* ValueName(uint8_t entry, unsigned i);
const char* RecordName(const Record& r, unsigned i);
const char* ResultName(uint8_t entry, unsigned i);
const char* RefText(const Record& r);

} // namespace vxtrace

#endif
