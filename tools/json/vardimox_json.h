// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// The one JSON writer of the project's tools (vardimox-compare, vardimox-cli),
// and the check that their reports reached stdout.
//
// Strings: `"` and `\` escaped, every control character (U+0000 to U+001F
// and U+007F) written as \uXXXX (\n, \t, \r, \b, \f by their short names),
// valid UTF-8 copied as it is, and every byte that is not part of valid UTF-8
// (a stray continuation byte, an overlong form, a surrogate, a truncated
// sequence) written as \udcXX, XX the byte: a lone low surrogate, which
// Python's json module reads back and os.fsencode turns into the same byte.
// Numbers: finite doubles as the caller's decimal text; NaN and the
// infinities, which JSON has no number for, as the strings "nan", "-nan",
// "inf" and "-inf".
#ifndef VARDIMOX_TOOLS_JSON_H
#define VARDIMOX_TOOLS_JSON_H

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace vxjson {

// The length of the valid UTF-8 sequence at s[i], or 0 if the byte there
// does not start one.
inline size_t Utf8Length(const std::string& s, size_t i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n;
    unsigned min;
    unsigned cp;
    if (c < 0x80) {
        return 1;
    } else if (c >= 0xc2 && c <= 0xdf) {
        n = 2;
        min = 0x80;
        cp = c & 0x1f;
    } else if (c >= 0xe0 && c <= 0xef) {
        n = 3;
        min = 0x800;
        cp = c & 0x0f;
    } else if (c >= 0xf0 && c <= 0xf4) {
        n = 4;
        min = 0x10000;
        cp = c & 0x07;
    } else {
        return 0;
    }
    if (i + n > s.size()) {
        return 0;
    }
    for (size_t k = 1; k < n; ++k) {
        const unsigned char d = static_cast<unsigned char>(s[i + k]);
        if ((d & 0xc0) != 0x80) {
            return 0;
        }
        cp = (cp << 6) | (d & 0x3f);
    }
    if (cp < min || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) {
        return 0;
    }
    return n;
}

inline std::string String(const std::string& s) {
    static const char kHex[] = "0123456789abcdef";
    std::string out = "\"";
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        const size_t n = Utf8Length(s, i);
        if (n == 0) {
            out += "\\udc";
            out += kHex[c >> 4];
            out += kHex[c & 15];
            ++i;
            continue;
        }
        if (n > 1) {
            out.append(s, i, n);
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\b') {
            out += "\\b";
        } else if (c == '\f') {
            out += "\\f";
        } else if (c < 0x20 || c == 0x7f) {
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
        i += n;
    }
    return out + "\"";
}

// A double: `finite_text` when it is finite, otherwise the string that names it.
inline std::string Double(double v, const std::string& finite_text) {
    if (std::isnan(v)) {
        return std::signbit(v) ? "\"-nan\"" : "\"nan\"";
    }
    if (std::isinf(v)) {
        return v < 0 ? "\"-inf\"" : "\"inf\"";
    }
    return finite_text;
}

// Flushes stdout and says on stderr when the report did not reach it (a full
// disk, a closed pipe): the caller then exits with status 2, so a report cut
// short never passes for a complete one.
inline bool StdoutWritten(const char* tool) {
    errno = 0;
    const bool ok = std::fflush(stdout) == 0 && !std::ferror(stdout);
    if (!ok) {
        const int e = errno;
        std::fprintf(stderr, "%s: cannot write the report to stdout: %s\n", tool,
                     e != 0 ? std::strerror(e) : "write error");
    }
    return ok;
}

} // namespace vxjson

#endif
