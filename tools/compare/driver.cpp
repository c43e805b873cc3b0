// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
#include "driver.h"

#include "vardimox_json.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <utility>

namespace vxcompare {

// Turns command-line words into verdict options and builds the JSON, error and quoted-word text
// the tool prints. VerdictOption matches one argument and hands counted values to OptionCount,
// which passes the following argument to ParseCount; a bad value comes back as false or -1 with
// the message in *error. JsonLists joins items that are already JSON, and its result has to be in
// JsonReport::lists before Text is called. Usage and Refuse return the status 2 instead of
// exiting, so the caller must pass it on. Nothing is kept between calls.
bool ParseCount(const char* text, uint64_t max, uint64_t* out) {
    if (text == nullptr || *text == '\0') {
        return false;
    }
    uint64_t v = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') {
            return false;
        }
        const uint64_t d = static_cast<uint64_t>(*p - '0');
        // Tests before multiplying, so v cannot overflow or pass max. With max 86400, "86401"
        // reaches v = 8640 and d = 1, and 8640 > 86399 / 10 = 8639 refuses it. The subtraction is
        // unsigned, so max must be at least 9.
        if (v > (max - d) / 10) {
            return false;
        }
        v = (v * 10) + d;
    }
    *out = v;
    return true;
}

bool OptionCount(int argc, char** argv, int* i, const char* what, uint64_t max, uint64_t* out,
                 std::string* error) {
    const std::string a = argv[*i];
    if (*i + 1 >= argc) {
        *error = a + " takes " + what + "; got nothing";
        return false;
    }
    if (!ParseCount(argv[*i + 1], max, out)) {
        *error = a + " takes " + what + " (decimal digits only, at most " + std::to_string(max) +
                 "); got '" + argv[*i + 1] + "'";
        return false;
    }
    // Moves only on success and stops on the value itself; the caller's loop still has to step
    // once to reach the next option.
    ++*i;
    return true;
}

int VerdictOption(int argc, char** argv, int* i, VerdictOptions* o, std::string* error) {
    const char* a = argv[*i];
    struct Flag {
        const char* name;
        bool* value;
    };
    const Flag flags[] = {
        {"--strict-nan", &o->strict_nan},     {"--strict-runtime", &o->strict_runtime},
        {"--strict-flags", &o->strict_flags}, {"--ignore-flags", &o->ignore_flags},
        {"--keep-going", &o->keep_going},     {"--json", &o->json}};
    for (const Flag& f : flags) {
        if (std::strcmp(a, f.name) == 0) {
            *f.value = true;
            return 1;
        }
    }
    if (std::strcmp(a, "--show") == 0) {
        return OptionCount(argc, argv, i, "a count", 1000000, &o->show, error) ? 1 : -1;
    }
    if (std::strcmp(a, "--timeout") == 0) {
        if (!OptionCount(argc, argv, i, "a number of seconds", 86400, &o->timeout, error)) {
            return -1;
        }
        // ParseCount has an upper limit but no lower one, so zero is refused here, after *i has
        // moved and o->timeout has been written.
        if (o->timeout == 0) {
            *error = "--timeout takes at least 1 second; got '0'";
            return -1;
        }
        return 1;
    }
    return 0;
}

std::string JsonLists(const std::string& load_failure, const std::vector<std::string>& failures,
                      const std::vector<std::string>& differences) {
    std::string s = "\"failures\": [";
    if (!load_failure.empty()) {
        s += "{\"what\": " + vxjson::String(load_failure) + "}";
    }
    for (size_t i = 0; i < failures.size(); ++i) {
        // The comma depends on the load failure too: with one present, even item 0 follows another
        // object.
        s += (i || !load_failure.empty() ? ", " : "") + failures[i];
    }
    s += "], \"differences\": [";
    for (size_t i = 0; i < differences.size(); ++i) {
        s += (i ? ", " : "") + differences[i];
    }
    return s + "]";
}

std::string JsonReport::Text() const {
    const std::pair<const char*, const std::string*> fields[] = {
        {"a", &a},
        {"b", &b},
        {"math", &math},
        {"batch", &batch},
        {"trace", &trace},
        {"target", &target},
        {"target_sha256", &target_sha256},
        {"seed", &seed},
        {"table_cases", &table_cases},
        {"generated_cases", &generated_cases},
        {"cases_run", &cases_run},
        {"cases_digest", &cases_digest},
        {"records", &records},
        {"torn_tail", &torn_tail},
        {"incomplete", &incomplete},
        {"not_recorded", &not_recorded},
        {"strict_nan", &strict_nan},
        {"strict_runtime", &strict_runtime},
        {"fp_state", &fp_state},
        {"flags", &flags},
        {"c_runtime", &c_runtime},
        {"seconds", &seconds},
        {"entry_points", &entry_points},
        {"environments", &environments},
    };
    std::string s = "{";
    for (const auto& f : fields) {
        // A size above 1 means something already follows the opening brace, so each key but the
        // first gets a comma.
        s += (s.size() > 1 ? ", \"" : "\"") + std::string(f.first) + "\": " + *f.second;
    }
    // lists goes in without a key because it carries its own two, "failures" and "differences".
    // Its default is empty, not null, so it must be filled first for the text to be valid JSON.
    return s + ", " + lists + ", \"result\": " + result + "}";
}

int Usage(const char* usage, const std::string& message) {
    std::fprintf(stderr, "%s: %s\n%s", kTool, message.c_str(), usage);
    return 2;
}

int Refuse(const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", kTool, message.c_str());
    return 2;
}

// A word as the shell the line is printed for reads it back.
std::string Quote(const std::string& s) {
#if defined(_WIN32)
    if (!s.empty() && s.find_first_of(" \t&()[]{}^=;!'+,`~%") == std::string::npos) {
        return s;
    }
    return "\"" + s + "\"";
#else
    // An empty word is not plain: it has to print as '' or the shell would drop the argument.
    bool plain = !s.empty();
    for (char ch : s) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (!(std::isalnum(c) || std::strchr("_@%+=:,./-", ch) != nullptr)) {
            plain = false;
        }
    }
    if (plain) {
        return s;
    }
    std::string out = "'";
    for (char ch : s) {
        if (ch == '\'') {
            // A single quote cannot be escaped inside single quotes, so the string is closed, an
            // escaped quote added and the string reopened: it's becomes 'it'\''s'.
            out += "'\\''";
        } else {
            out += ch;
        }
    }
    return out + "'";
#endif
}

} // namespace vxcompare
