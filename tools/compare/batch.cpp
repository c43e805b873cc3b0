// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
#include "batch.h"

namespace vxcompare {

RunEnd RunBatches(CallSource& source, const std::vector<Side*>& sides, const VerdictOptions& o,
                  const char* unit, std::string* load_failure) {
    const size_t count = sides.size();
    uint32_t slot = 0;
    Batch b = source.Fill(slot);
    bool asked = false;
    while (b.count != 0) {
        if (!asked) {
            for (Side* s : sides) {
                s->worker.Request(b.seed, b.first, b.count, slot);
            }
        }
        asked = false;
        const uint32_t n = b.count;
        // Each side: how many outcomes it has, and what stopped it short.
        uint32_t have[2] = {n, n};
        bool stop[2] = {false, false};
        bool own[2] = {false, false};
        std::string what[2];
        for (size_t k = 0; k < count; ++k) {
            Worker& w = sides[k]->worker;
            const Worker::Wait r = w.Await(static_cast<double>(o.timeout));
            const Shared* sh = w.shared();
            if (r == Worker::kReplied && sh->reply == kReplyBatchDone) {
                continue;
            }
            stop[k] = true;
            // The worker sets `at` before each call; the tool set it to the
            // batch's first.
            uint64_t at = sh->at;
            if (at < b.first || at >= b.first + n) {
                at = b.first;
            }
            if (r == Worker::kReplied && sh->reply == kReplyForked && sh->fork_at >= b.first &&
                sh->fork_at < b.first + n) {
                at = sh->fork_at;
            }
            have[k] = static_cast<uint32_t>(at - b.first);
            what[k] = StopText(w, r, sides[k]->name, source.Entry(slot, have[k]), unit, at,
                               o.timeout, &own[k]);
        }
        // The earliest call a side stopped on; the calls before it are
        // compared as usual.
        uint32_t m = n;
        for (size_t k = 0; k < count; ++k) {
            if (stop[k] && have[k] < m) {
                m = have[k];
            }
        }
        if (m == n) {
            const uint32_t done = slot;
            slot ^= 1;
            b = source.Fill(slot);
            if (b.count != 0) {
                for (Side* s : sides) {
                    s->worker.Request(b.seed, b.first, b.count, slot);
                }
                asked = true;
            }
            for (uint32_t i = 0; i < n; ++i) {
                source.Count(done, i);
            }
            source.Progress();
            continue;
        }
        for (uint32_t i = 0; i < m; ++i) {
            source.Count(slot, i);
        }
        std::vector<Stopped> stopped;
        for (size_t k = 0; k < count; ++k) {
            if (!stop[k] || have[k] != m) {
                continue;
            }
            Stopped s{k, what[k], own[k], -1};
            if (count == 2) {
                const size_t j = 1 - k;
                if (!stop[j] || have[j] > m || (own[j] && have[j] == m)) {
                    s.other = static_cast<int>(j);
                }
            }
            stopped.push_back(s);
        }
        source.Failed(slot, m, stopped);
        if (!o.keep_going) {
            return RunEnd::kStopped;
        }
        // Workers that stopped, at this call or later, start again; a side
        // that ran past the call runs the rest again: the calls are
        // independent of one another.
        for (size_t k = 0; k < count; ++k) {
            if (stop[k]) {
                sides[k]->worker.Stop();
                const int status = StartSide(*sides[k], load_failure);
                if (status != 0) {
                    return status == 2 ? RunEnd::kUnusable : RunEnd::kRestartFailed;
                }
            }
        }
        source.Resume(m + 1);
        b = source.Fill(slot);
        source.Progress();
    }
    return RunEnd::kDone;
}

} // namespace vxcompare
