// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// A side of a comparison given as a batch library (--batch-a, --batch-b):
// its worker loads libVardimoxBatch.so.1 (VardimoxBatch.dll) and runs the
// generated cases of the four circle routines as arrays, one call of each
// `vardimox_*_n` function per routine per batch, with every element's
// outputs pre-filled as RunCase fills its records. What the batch library
// has no form for runs the scalar way through the Vardimox library the batch
// library itself loaded: the ten CFloatPoint members, and the calls whose
// reference point is one of their outputs.
#ifndef VARDIMOX_TOOLS_COMPARE_BATCH_SIDE_H
#define VARDIMOX_TOOLS_COMPARE_BATCH_SIDE_H

#include "cases.h"
#include "library.h"
#include "outcome.h"
#include "records.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace vxcompare {

class BatchLibrary {
  public:
    explicit BatchLibrary(const std::string& path);
    ~BatchLibrary();
    BatchLibrary(const BatchLibrary&) = delete;
    BatchLibrary& operator=(const BatchLibrary&) = delete;

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    // The kernel set in use (vardimox_batch_isa).
    std::string Isa() const;
    // The file of the Vardimox library the batch library loaded with it.
    const std::string& scalar_path() const { return scalar_path_; }

    typedef void (*Pair)(size_t, const double*, const double*, const double*, const double*,
                         const double*, const double*, int*);
    typedef void (*Circles)(size_t, const double*, const double*, const double*, const double*,
                            const double*, const double*, const double*, const double*, double*,
                            double*, int*);
    typedef void (*Line)(size_t, const double*, const double*, const double*, const double*,
                         const double*, const double*, const double*, const double*, const double*,
                         double*, double*, double*, double*, int*);
    Pair valid_points = nullptr;
    Pair type_intersect_circles = nullptr;
    Circles intersect_circles = nullptr;
    Line intersect_circle_line = nullptr;

  private:
    void* handle_ = nullptr;
    const char* (*isa_)(void) = nullptr;
    std::string error_;
    std::string scalar_path_;
};

// Runs cases[0 .. count - 1] (numbers first ..) into out[0 .. count - 1]:
// the circle routines' through `batch` as arrays, the rest through `scalar`
// one by one, each outcome as RunCase gives it. The arrays have no guard
// records, and the exception flags of an array call are not any one
// element's: every outcome's are left 0 (a batch side's flags are not
// compared).
void RunBatchCases(const BatchLibrary& batch, const Library& scalar, Arena& arena,
                   const Case* cases, uint64_t first, uint32_t count, Outcome* out);

} // namespace vxcompare

#endif
