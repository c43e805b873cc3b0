// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// The worker's side of a comparison: the records handed to a library, each
// between two guard records with a protected page after them, one call per
// case.
#ifndef VARDIMOX_TOOLS_COMPARE_RECORDS_H
#define VARDIMOX_TOOLS_COMPARE_RECORDS_H

#include "cases.h"
#include "fp_state.h"
#include "library.h"
#include "outcome.h"
#include "trace_reader.h"

#include <cstdint>
#include <string>

namespace vxcompare {

// One fixed arena, set up once: each cell is the end of a page whose next
// page is inaccessible, so a write one record past the cell's trailing guard
// faults, and a write into a guard is seen after the call. No protection
// changes per case.
class Arena {
  public:
    bool Init();
    // Lays out `count` records of cell `c` (guards included) and returns the first.
    Point* Place(Cell c, int count);
    // 0, or the guard code (see Outcome::guard) of the first guard overwritten.
    int CheckGuards() const;
    void Reset() {
        for (int& n : count_) {
            n = 0;
        }
    }

  private:
    unsigned char* page_[kCells] = {};
    size_t page_size_ = 0;
    int count_[kCells] = {};
};

// Runs case `c` (number `index`) through `lib` with its records in `arena`.
void RunCase(const Library& lib, Arena& arena, const Case& c, uint64_t index, Outcome* o);

// Runs the recorded call `r` through `lib` with its records in `arena`, set
// up as the host had them (the records before the call, the same aliasing);
// the outputs in the record's layout, and the first guard overwritten.
struct Replayed;
void RunRecord(const Library& lib, Arena& arena, const vxtrace::Record& r, Replayed* out);

} // namespace vxcompare

#endif
