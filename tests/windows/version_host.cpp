// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// The DLL's version resource as Windows shows it (Explorer's Details tab,
// installers, crash reports): GetFileVersionInfo and VerQueryValue on the
// built DLL. The build passes what it must say: the file name, the project
// version, whether this is the debug build and the C runtime of its variant.
#include "host.h"

extern "C" {
// Declared by hand with __stdcall, which must match the system's own definitions: on 32-bit x86
// the callee pops the arguments.
__declspec(dllimport) DWORD __stdcall GetFileVersionInfoSizeA(const char* file, DWORD* handle);
__declspec(dllimport) BOOL
    __stdcall GetFileVersionInfoA(const char* file, DWORD handle, DWORD size, void* data);
__declspec(dllimport) BOOL
    __stdcall VerQueryValueA(const void* block, const char* path, void** value, unsigned* size);
}

namespace {

// The resource block is read through this layout, so the thirteen DWORDs (52 bytes) must keep the
// order of VS_FIXEDFILEINFO.
struct FixedFileInfo {
    DWORD signature, struct_version, file_ms, file_ls, product_ms, product_ls, flags_mask, flags,
        os, type, subtype, date_ms, date_ls;
};

using vxhost::Expect;
using vxhost::failures;

// The loop stops at the first difference or at the end of a, so the last comparison holds only
// when both strings end together: "ab" against "abc" compares '\0' with 'c' and is false.
bool Same(const char* a, const char* b) {
    while (*a != '\0' && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

// Tries each start in turn; the end of text stops the inner loop, since *p is not '\0' there. An
// empty text contains nothing, not even an empty part.
bool Contains(const char* text, const char* part) {
    for (; *text != '\0'; ++text) {
        const char* t = text;
        const char* p = part;
        while (*p != '\0' && *t == *p) {
            ++t;
            ++p;
        }
        if (*p == '\0') {
            return true;
        }
    }
    return false;
}

// The result points into block and lives as long as it does. A missing entry is printed by its
// path and becomes "", so callers can compare without a null test.
const char* String(const void* block, const char* path) {
    void* value = nullptr;
    unsigned size = 0;
    if (!VerQueryValueA(block, path, &value, &size) || value == nullptr) {
        vxhost::Print("missing: ");
        vxhost::Print(path);
        vxhost::Print("\n");
        return "";
    }
    return static_cast<const char*>(value);
}

alignas(8) unsigned char data[16384];

} // namespace

// The process entry point itself, so every path ends in ExitProcess with the result: 0 for a pass,
// 1 for a failure.
extern "C" void mainCRTStartup() {
    const char* dll = VARDIMOX_DLL_NAME;
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeA(dll, &handle);
    Expect(size > 0 && size <= sizeof data, "GetFileVersionInfoSize finds a version resource");
    // The size tests come first, so the read runs only when the resource fits in data.
    if (size == 0 || size > sizeof data || !GetFileVersionInfoA(dll, 0, size, data)) {
        vxhost::Print("FAILED: no version resource\n");
        ExitProcess(1);
    }

    void* value = nullptr;
    unsigned length = 0;
    Expect(VerQueryValueA(data, "\\", &value, &length) && length >= sizeof(FixedFileInfo),
           "the fixed file information is there");
    const FixedFileInfo& fixed = *static_cast<const FixedFileInfo*>(value);
    Expect(fixed.signature == 0xfeef04bdUL, "VS_FIXEDFILEINFO signature");
    // Two 16-bit numbers to a DWORD: version 1.2.3 gives ms 0x00010002 and ls 0x00030000, so the
    // fourth number must be 0.
    const DWORD ms = (static_cast<DWORD>(VARDIMOX_VERSION_MAJOR) << 16) | VARDIMOX_VERSION_MINOR;
    const DWORD ls = static_cast<DWORD>(VARDIMOX_VERSION_PATCH) << 16;
    Expect(fixed.file_ms == ms && fixed.file_ls == ls, "FileVersion numbers are the project's");
    Expect(fixed.product_ms == ms && fixed.product_ls == ls, "ProductVersion numbers");
    Expect((fixed.flags & 0x1) == (VARDIMOX_DEBUG_BUILD ? 0x1u : 0x0u),
           "VS_FF_DEBUG set on the debug DLL alone");
    Expect(fixed.type == 0x2, "the file type is VFT_DLL");

    // The string table's key is its language, 0x0409 (US English), then its code page, 0x04b0
    // (1200, Unicode).
    const char* root = "\\StringFileInfo\\040904b0\\";
    char path[128];
    // Each call overwrites path, but the result points into data, so earlier results stay valid.
    // The root takes 25 of the 128 characters, which leaves 102 for a name and one for the
    // terminator.
    auto Query = [&](const char* name) {
        int n = 0;
        for (const char* p = root; *p != '\0'; ++p) {
            path[n++] = *p;
        }
        for (const char* p = name; *p != '\0'; ++p) {
            path[n++] = *p;
        }
        path[n] = '\0';
        return String(data, path);
    };
    Expect(Same(Query("ProductName"), "Vardimox"), "ProductName is Vardimox");
    Expect(Same(Query("FileVersion"), VARDIMOX_VERSION), "FileVersion string");
    Expect(Same(Query("ProductVersion"), VARDIMOX_VERSION), "ProductVersion string");
    Expect(Same(Query("OriginalFilename"), VARDIMOX_DLL_NAME), "OriginalFilename is the DLL's");
    Expect(Contains(Query("LegalCopyright"), "The Vardimox authors"), "LegalCopyright");
    Expect(Contains(Query("FileDescription"), "Vardimox"), "FileDescription");
    // Which variant this is: the C runtime whose atan and cos it calls.
    Expect(Contains(Query("FileDescription"), VARDIMOX_CRT_DLL),
           "FileDescription names the C runtime (" VARDIMOX_CRT_DLL ")");

    if (failures != 0) {
        ExitProcess(1);
    }
    vxhost::Print("version resource: ");
    vxhost::Print(Query("OriginalFilename"));
    vxhost::Print(" ");
    vxhost::Print(Query("FileVersion"));
    vxhost::Print(VARDIMOX_DEBUG_BUILD ? ", debug\n" : ", release\n");
    ExitProcess(0);
}
