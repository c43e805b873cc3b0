// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// What a trace holds: its header, the calls per entry point and per thread,
// the shadow differences and a torn tail; or every record as a JSON line
// (--dump) for a host team's own scripts.
#ifndef VARDIMOX_TOOLS_TRACE_INFO_H
#define VARDIMOX_TOOLS_TRACE_INFO_H

#include "trace_reader.h"

#include <string>

namespace vxtrace {

// Exit status: 0 the trace reads to its end (an incomplete trace or a torn
// tail included: what was written reads), 2 it cannot be read. `program` prefixes the messages.
int InfoMain(const std::string& path, bool dump, const char* program);

// A record's inputs as a JSON object.
std::string RecordInputsJson(const Record& r);

} // namespace vxtrace

#endif
