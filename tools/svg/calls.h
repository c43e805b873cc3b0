// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// Scenes of the library's calls, from what a tool already knows about one:
// the arguments, the results the library wrote, and the values its
// decisions were taken on. Nothing here computes a result of its own; every
// coordinate drawn is one the caller got from the library.
#ifndef VARDIMOX_TOOLS_SVG_CALLS_H
#define VARDIMOX_TOOLS_SVG_CALLS_H

#include "svg.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vxsvg {

// vardimox-cli pair X1 Y1 R1 X2 Y2 R2.
struct PairCall {
    double v[6];
    int relation; // TypeIntersectCircles
    const char* relation_name;
    int valid; // ValidPoints
    std::vector<std::string> why;
};

// vardimox-cli circles X1 Y1 R1 X2 Y2 R2 [RX RY].
struct CirclesCall {
    double v[8];
    bool with_ref;
    int found;
    Point out; // what was written, when found
    // Both candidates, when the routine got as far as placing them.
    bool placed;
    Point first, second;
    // The squared distances to the reference it ranked them by.
    bool ranked;
    double s1, s2;
    float f1, f2;
    std::vector<std::string> why;
};

// vardimox-cli line CX CY R X1 Y1 X2 Y2 [RX RY].
struct LineCall {
    double v[9];
    bool with_ref;
    int count;
    Point slots[2];
    // The distances to the reference: dA of the first root's crossing, dB of
    // the second's.
    bool ranked;
    double dA, dB;
    std::vector<std::string> why;
};

Scene PairScene(const PairCall& c);
Scene CirclesScene(const CirclesCall& c);
Scene LineScene(const LineCall& c);

// One case vardimox-compare shows: the entry point's name as the library
// exports it, its inputs, and the records both builds left, as bits.
struct CompareCase {
    uint64_t index;
    std::string entry;
    std::vector<std::string> input_names;
    std::vector<double> inputs;
    std::string reference_text; // how PtRef was passed, or empty
    bool has_result;
    int result_a, result_b;
    std::vector<std::string> labels;
    std::vector<uint64_t> a, b;
    std::string replay;
};

Scene CompareScene(const CompareCase& c);

} // namespace vxsvg

#endif
