// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// The settings (settings.h). The file is read whole (up to kIniMax) and
// parsed once: one `key=value` a line, blank lines and lines starting with
// '#' or ';' ignored, a UTF-8 byte-order mark at its start skipped (editors
// on Windows write one), spaces and tabs around keys and values dropped.
// A relative path in the file is taken from the file's folder.
#include "settings.h"

#include "no_runtime.h"

namespace vxrec {

namespace {

enum Key { kTarget, kShadow, kTrace, kMaxMb, kKeys };
constexpr const char* kKeyNames[kKeys] = {"target", "shadow", "trace", "max_mb"};
constexpr const char* kEnvNames[kKeys] = {"VARDIMOX_RECORD_TARGET", "VARDIMOX_SHADOW",
                                          "VARDIMOX_RECORD_FILE", "VARDIMOX_RECORD_MAX_MB"};
constexpr bool kIsPath[kKeys] = {true, true, true, false};

// Start-up may run on a thread with a small stack (one that loads the
// library): the buffers are static, used once under the start-up's lock.
char g_folder[kPathMax];
char g_message[kPathMax + 512];
char g_unknown[1024];

// Where each key's value stands in the file (the first line that sets it).
struct Found {
    const char* at;
    size_t n;
};

[[noreturn]] void Refuse(const char* what, const char* detail) {
    static char m[sizeof g_message + 64];
    Copy(m, sizeof m, "vardimox-record: ");
    Cat(m, sizeof m, what);
    Cat(m, sizeof m, detail);
    Cat(m, sizeof m, "\n");
    Fatal(m);
}

[[noreturn]] void TooLong(const char* name, uint64_t n) {
    static char m[sizeof g_message];
    Copy(m, sizeof m, name);
    Cat(m, sizeof m, " is ");
    CatNum(m, sizeof m, n);
    Cat(m, sizeof m, " bytes long, more than the ");
    CatNum(m, sizeof m, kPathMax - 1);
    Cat(m, sizeof m, " a path may have");
    Refuse(m, "");
}

bool Space(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

bool Same(const char* a, size_t n, const char* key) {
    size_t i = 0;
    for (; i < n; ++i) {
        if (key[i] == '\0' || key[i] != a[i]) {
            return false;
        }
    }
    return key[i] == '\0';
}

// Parses the file's `n` bytes, filling `found`; names unknown keys in one
// message.
void Parse(const char* text, size_t n, const char* ini_path, Found found[kKeys]) {
    size_t i = 0;
    if (n >= 3 && static_cast<unsigned char>(text[0]) == 0xef &&
        static_cast<unsigned char>(text[1]) == 0xbb &&
        static_cast<unsigned char>(text[2]) == 0xbf) {
        i = 3;
    }
    for (size_t k = i; k < n; ++k) {
        if (text[k] == '\0') {
            Copy(g_message, sizeof g_message, ini_path);
            Cat(g_message, sizeof g_message, " holds a NUL byte at offset ");
            CatNum(g_message, sizeof g_message, k);
            Refuse(g_message, ": it is not a text file of settings");
        }
    }
    g_unknown[0] = '\0';
    unsigned unknown = 0;
    while (i < n) {
        size_t end = i;
        while (end < n && text[end] != '\n') {
            ++end;
        }
        size_t a = i;
        size_t b = end;
        i = end + 1;
        while (a < b && Space(text[a])) {
            ++a;
        }
        while (b > a && Space(text[b - 1])) {
            --b;
        }
        if (a == b || text[a] == '#' || text[a] == ';') {
            continue;
        }
        size_t eq = a;
        while (eq < b && text[eq] != '=') {
            ++eq;
        }
        size_t kend = eq;
        while (kend > a && Space(text[kend - 1])) {
            --kend;
        }
        int key = -1;
        for (int k = 0; k < kKeys && eq < b; ++k) {
            if (Same(text + a, kend - a, kKeyNames[k])) {
                key = k;
            }
        }
        if (key < 0) {
            // The key as written (at most 40 bytes of it), for the message.
            Cat(g_unknown, sizeof g_unknown, unknown == 0 ? "" : ", ");
            char name[44];
            size_t m = kend - a < 40 ? kend - a : 40;
            for (size_t c = 0; c < m; ++c) {
                name[c] = text[a + c];
            }
            name[m] = '\0';
            Cat(g_unknown, sizeof g_unknown, name);
            ++unknown;
            continue;
        }
        size_t v = eq + 1;
        while (v < b && Space(text[v])) {
            ++v;
        }
        if (found[key].at == nullptr && v < b) {
            found[key].at = text + v;
            found[key].n = b - v;
        }
    }
    if (unknown != 0) {
        Copy(g_message, sizeof g_message, "vardimox-record: ");
        Cat(g_message, sizeof g_message, ini_path);
        Cat(g_message, sizeof g_message,
            unknown == 1 ? ": unknown setting " : ": unknown settings ");
        Cat(g_message, sizeof g_message, g_unknown);
        Cat(g_message, sizeof g_message, " ignored (known: target, trace, shadow, max_mb)\n");
        Message(g_message);
    }
}

// One setting into `out`: the environment's value, else the file's.
bool Take(int key, const Found& found, char* out) {
    const int env = GetEnv(kEnvNames[key], out, kPathMax);
    if (env == kEnvTooLong) {
        TooLong(kEnvNames[key], EnvLength(kEnvNames[key]));
    }
    if (env == kEnvSet && out[0] != '\0') {
        return true;
    }
    out[0] = '\0';
    if (found.at == nullptr) {
        return false;
    }
    size_t n = 0;
    if (kIsPath[key] && !IsAbsolute(found.at)) {
        Copy(out, kPathMax, g_folder);
        n = Len(out);
    }
    if (n + found.n >= kPathMax) {
        Copy(g_message, sizeof g_message, "the value of ");
        Cat(g_message, sizeof g_message, kKeyNames[key]);
        Cat(g_message, sizeof g_message, "= in Vardimox.record.ini");
        TooLong(g_message, n + found.n);
    }
    for (size_t i = 0; i < found.n; ++i) {
        out[n + i] = found.at[i];
    }
    out[n + found.n] = '\0';
    return true;
}

} // namespace

void ReadSettings(Settings* s) {
    OwnFolder(g_folder, sizeof g_folder);
    static char ini_path[kPathMax + 32];
    Copy(ini_path, sizeof ini_path, g_folder);
    Cat(ini_path, sizeof ini_path, "Vardimox.record.ini");
    Found found[kKeys] = {};
    char* text = nullptr;
    size_t n = 0;
    // One byte more than the limit, to tell a file of exactly kIniMax bytes
    // from a larger one.
    text = static_cast<char*>(AllocZeroed(kIniMax + 1));
    if (text != nullptr && ReadWholeFile(ini_path, text, kIniMax + 1, &n)) {
        if (n > kIniMax) {
            Refuse(ini_path, " is larger than 1 MiB: it is not a file of settings");
        }
        Parse(text, n, ini_path, found);
    }
    if (!Take(kTarget, found[kTarget], s->target)) {
        Fatal("vardimox-record: no target: set VARDIMOX_RECORD_TARGET to the path of the build "
              "of the library to record, or write target=PATH into Vardimox.record.ini beside "
              "the recording library\n");
    }
    Take(kShadow, found[kShadow], s->candidate);
    Take(kTrace, found[kTrace], s->trace);
    static char mb[kPathMax];
    uint64_t limit = 1024;
    if (Take(kMaxMb, found[kMaxMb], mb)) {
        uint64_t v = 0;
        bool ok = mb[0] != '\0';
        for (const char* p = mb; *p != '\0'; ++p) {
            if (*p < '0' || *p > '9' || v > (1ull << 40)) {
                ok = false;
                break;
            }
            v = v * 10 + static_cast<uint64_t>(*p - '0');
        }
        if (!ok) {
            mb[64] = '\0';
            Refuse("VARDIMOX_RECORD_MAX_MB / max_mb is not a count of megabytes: ", mb);
        }
        limit = v;
    }
    s->limit = limit << 20;
    if (text != nullptr) {
        FreeMem(text, kIniMax + 1);
    }
}

} // namespace vxrec
