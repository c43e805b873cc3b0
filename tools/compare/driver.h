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
#include <string>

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

// "vardimox-compare: MESSAGE" on stderr, with the usage text after it;
// status 2.
int Usage(const char* usage, const std::string& message);
// "vardimox-compare: MESSAGE" on stderr; status 2.
int Refuse(const std::string& message);

} // namespace vxcompare

#endif
