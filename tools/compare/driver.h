// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// What the two drivers of vardimox-compare share, generated cases
// (compare.cpp) and recorded traces (trace_run.cpp): the options that decide
// a verdict, read the same way with the same messages, and the one shape of
// an error message.
#ifndef VARDIMOX_TOOLS_COMPARE_DRIVER_H
#define VARDIMOX_TOOLS_COMPARE_DRIVER_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace vxcompare {

constexpr const char* kTool = "vardimox-compare";

// The options both modes take.
struct VerdictOptions {
    uint64_t show = 10;
    uint64_t timeout = 10;
    bool strict_nan = false;
    bool strict_runtime = false;
    bool strict_flags = false;
    bool ignore_flags = false;
    bool keep_going = false;
    bool json = false;
};

// Decimal digits only, no sign, no space, no base prefix, at most `max`.
bool ParseCount(const char* text, uint64_t max, uint64_t* out);

// The value of option argv[*i] as a count of at most `max` (`what` names it
// in the message): advances *i past it, or says in *error what is wrong.
bool OptionCount(int argc, char** argv, int* i, const char* what, uint64_t max, uint64_t* out,
                 std::string* error);

// Reads argv[*i] when it is one of VerdictOptions' options (and its value):
// 1 taken, 0 not one of them, -1 wrong (*error says why).
int VerdictOption(int argc, char** argv, int* i, VerdictOptions* o, std::string* error);

// A word (a path) as the shell a replay line is printed for reads it back:
// POSIX quoting, or cmd.exe's on Windows.
std::string Quote(const std::string& s);

// The report's lists, as --json writes them in both modes: `"failures": [...],
// "differences": [...]`, each item a JSON object already written; a library
// refused as it loaded comes first among the failures.
std::string JsonLists(const std::string& load_failure, const std::vector<std::string>& failures,
                      const std::vector<std::string>& differences);

// The top level of --json, one schema for both modes: every key in both,
// each value already written as JSON, null where the mode has none (a trace
// has no seed, generated cases no trace file).
struct JsonReport {
    std::string a = "null", b = "null", math = "null";
    // A replayed trace.
    std::string trace = "null", target = "null", target_sha256 = "null";
    // Generated cases.
    std::string seed = "null", table_cases = "null", generated_cases = "null", cases_run = "null",
                cases_digest = "null";
    // A replayed trace: what it held and what it lacks.
    std::string records = "null", torn_tail = "null", incomplete = "null", not_recorded = "null";
    std::string strict_nan = "null", strict_runtime = "null", fp_state = "null", flags = "null",
                c_runtime = "null", seconds = "null";
    std::string entry_points = "null", environments = "null";
    // Each side that is a batch library: its file, kernels and paths taken.
    std::string batch = "{\"a\": null, \"b\": null}";
    std::string lists; // JsonLists
    std::string result = "null";
    std::string Text() const;
};

// The report's failures, then the differences shown under "the first K of N
// differing UNIT:" (no heading with `heading` false: a replayed case), each
// followed by an empty line, as both modes print them.
template <class Failure, class Shown, class PrintFailure, class PrintShown>
void PrintLists(const std::vector<Failure>& failures, const std::vector<Shown>& shown,
                const char* unit, uint64_t failing, bool heading, PrintFailure print_failure,
                PrintShown print_shown) {
    if (!failures.empty()) {
        std::printf("\n");
        for (const Failure& f : failures) {
            print_failure(f);
            std::printf("\n");
        }
    }
    if (!shown.empty()) {
        if (heading) {
            std::printf("\nthe first %zu of %llu differing %s:\n\n", shown.size(),
                        static_cast<unsigned long long>(failing - failures.size()), unit);
        }
        for (const Shown& d : shown) {
            print_shown(d);
            std::printf("\n");
        }
    }
}

// "vardimox-compare: MESSAGE" on stderr, with the usage text after it;
// status 2.
int Usage(const char* usage, const std::string& message);
// "vardimox-compare: MESSAGE" on stderr; status 2.
int Refuse(const std::string& message);

} // namespace vxcompare

#endif
