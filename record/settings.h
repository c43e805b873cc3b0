// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// The recording library's settings, read once at start-up into one
// structure: each from the environment first, then from the file
// Vardimox.record.ini beside the recording library.
#ifndef VARDIMOX_RECORD_SETTINGS_H
#define VARDIMOX_RECORD_SETTINGS_H

#include <stdint.h>

#include "platform.h"

namespace vxrec {

struct Settings {
    char target[kPathMax];    // the build every call goes to
    char candidate[kPathMax]; // the shadow candidate, or empty
    char trace[kPathMax];     // the trace's path, or empty for the default name
    uint64_t limit;           // the trace's size limit in bytes
};

// The largest settings file read; a larger one is refused.
constexpr size_t kIniMax = 1u << 20;

// Reads every setting. A setting that cannot be used (a target missing, a
// file or a value too long, a NUL in the file, a size limit that is not a
// number) ends the host with status 70 and one message, before it computes
// anything; unknown keys are named in one message and ignored.
void ReadSettings(Settings* s);

} // namespace vxrec

#endif
