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
// reference point is one of their outputs. A trace's records go the same
// way: those of the four circle routines grouped into array calls, the rest
// replayed one by one through that Vardimox library, each counted on its
// path (BatchCoverage).
#ifndef VARDIMOX_TOOLS_COMPARE_BATCH_SIDE_H
#define VARDIMOX_TOOLS_COMPARE_BATCH_SIDE_H

#include "cases.h"
#include "library.h"
#include "outcome.h"
#include "records.h"
#include "trace_reader.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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

// Whether the batch library takes a case or a recorded call: the four
// circle routines, unless the reference point is one of the call's own
// outputs (an array call has no form for that aliasing).
bool CaseInBatch(const Case& c);
bool RecordInBatch(const vxtrace::Record& r);

// A batch of a trace's records on a batch side. The records the batch
// library takes run as array calls, one per entry point, reference form and
// (where each call runs in the environment it was recorded in) recorded
// floating-point environment: the first time one of them is reached, with
// every later record of the batch that shares its call. Each element's
// outputs are pre-filled with the record's bits from before the host's call,
// so what the scalar routine leaves unwritten reads as before. The arrays
// have no guard records, and the flags are left 0 (an array call's are not
// any one record's).
class BatchRecords {
  public:
    // A new batch: records[0 .. count - 1], by recorded environment or not.
    void Start(const vxtrace::Record* records, uint32_t count, bool by_env);
    // Runs record i into rep[i], unless its array call has run already; with
    // `alone` as an array call of its own (an exception unmasked: a trap
    // then stops at its record).
    void Run(const BatchLibrary& b, uint32_t i, bool alone, Replayed* rep);

  private:
    const vxtrace::Record* records_ = nullptr;
    uint32_t count_ = 0;
    bool by_env_ = false;
    std::vector<uint8_t> ran_;
    std::vector<uint32_t> at_;
};

// What a batch side ran on which path: as elements of array calls of the
// batch library, or one by one through the Vardimox library it loaded (the
// CFloatPoint members, and calls whose reference point is an output). Every
// call is counted on one of the two; none is left out.
struct BatchCoverage {
    uint64_t arrays = 0, scalar = 0;
    void Count(bool in_batch) { ++(in_batch ? arrays : scalar); }
};

// The report's line for batch side `name` (kernels `isa`), counted in `unit`s.
std::string BatchText(char name, const char* isa, const BatchCoverage& c, const char* unit);
// --json's "batch": {"a": ..., "b": ...}, each side null or {"path",
// "kernels", "as_arrays", "one_by_one"}; null for a side that is not a batch
// library, or whose worker never reported its kernels (isa null).
std::string BatchJson(const std::string* path_a, const char* isa_a, const BatchCoverage& a,
                      const std::string* path_b, const char* isa_b, const BatchCoverage& b);

} // namespace vxcompare

#endif
