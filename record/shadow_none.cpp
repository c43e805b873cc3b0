// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// Where there is no helper process for the shadow (shadow.h): the candidate
// runs beside the target in the host's process.
#include "shadow.h"

namespace vxrec {

bool g_shadow_helper = false;

void ShadowTraceName(const char*, char* out, size_t size) {
    if (size != 0) {
        out[0] = '\0';
    }
}

bool StartShadowHelper(const char*) {
    return false;
}

void ShadowSubmit(uint32_t, uint32_t, const unsigned char*, unsigned) {}

void StopShadowHelper(ShadowResult* r) {
    r->compared = r->skipped = r->fp_changed = 0;
    r->state = kShadowFinished;
    r->detail = 0;
    r->trace[0] = '\0';
}

} // namespace vxrec
