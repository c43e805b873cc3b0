// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// The fourteen names a build of the library exports, as a loader looks them
// up on this platform, in the order of the entry points (vxtrace::Entry), made
// from the one list of entry points (tools/entry/vardimox_entries.h). The
// recording library and the tools' loader both bind by these names. Nothing
// here needs a C or C++ runtime.
#ifndef VARDIMOX_FORMAT_EXPORT_NAMES_H
#define VARDIMOX_FORMAT_EXPORT_NAMES_H

#include "trace_format.h"

namespace vxtrace {

constexpr const char* kExportNames[kEntries] = {
#if defined(_WIN64)
#define VXT_EXPORT(id, shown, dem, ita, m86, m64, ...) m64,
#elif defined(_WIN32)
#define VXT_EXPORT(id, shown, dem, ita, m86, m64, ...) m86,
#else
#define VXT_EXPORT(id, shown, dem, ita, m86, m64, ...) ita,
#endif
    VARDIMOX_ENTRIES(VXT_EXPORT)
#undef VXT_EXPORT
};

} // namespace vxtrace

#endif
