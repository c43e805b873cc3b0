// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// Replaying recorded calls: each record's inputs set up exactly as the host
// had them (the records before the call, the same aliasing of PtRef and
// PtOut or of a member's argument and its object), run through one build of
// the library, and the outputs compared bit for bit with the recorded ones
// or with another build's. Used by vardimox-compare --trace.
#ifndef VARDIMOX_TOOLS_TRACE_REPLAY_H
#define VARDIMOX_TOOLS_TRACE_REPLAY_H

#include "trace_reader.h"

#include <string>

namespace vxcompare {
class Library;
}

namespace vxtrace {

// Runs the record's call on `lib`; the outcome in the record's layout.
void Replay(const vxcompare::Library& lib, const Record& r, Record::Out* out);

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

// vardimox-compare --trace FILE LIB | --trace FILE A B, and --trace-info:
// the whole command line is handed over.
int CompareMain(int argc, char** argv);

} // namespace vxtrace

#endif
