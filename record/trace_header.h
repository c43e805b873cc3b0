// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// The trace's header: what made the trace (the recorder, the target's file
// and hash, the platform, the machine and the C runtime of the target's
// math), written once when the trace is opened.
#ifndef VARDIMOX_RECORD_TRACE_HEADER_H
#define VARDIMOX_RECORD_TRACE_HEADER_H

namespace vxrec {

// Writes the header to the open trace; a failed write stops the recording.
void WriteHeader();

} // namespace vxrec

#endif
