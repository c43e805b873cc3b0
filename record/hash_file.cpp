// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// The size and SHA-256 of the target's file, for the trace's header.
#include "platform.h"
#include "sha256.h"

#if defined(_WIN32)
extern "C" {
// Declared by hand with plain types instead of the Windows headers: void* stands for HANDLE,
// unsigned long for DWORD.
__declspec(dllimport) void* VXA_WINAPI CreateFileA(const char*, unsigned long, unsigned long, void*,
                                                   unsigned long, unsigned long, void*);
__declspec(dllimport) int VXA_WINAPI ReadFile(void*, void*, unsigned long, unsigned long*, void*);
__declspec(dllimport) int VXA_WINAPI CloseHandle(void*);
}
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace vxrec {

// Takes the size from the hasher's own count, not from the file system. When the open fails,
// `*size` and `sha` are left untouched.
bool HashFile(const char* path, uint64_t* size, unsigned char sha[32]) {
    vxtrace::Sha256 h;
    // Static, so 64 KiB stay off the caller's stack; all calls share it, so two must not overlap.
    static unsigned char buf[65536];
#if defined(_WIN32)
    void* f = CreateFileA(path, 0x80000000ul /* GENERIC_READ */, 1 /* FILE_SHARE_READ */, nullptr,
                          3 /* OPEN_EXISTING */, 0x80 /* FILE_ATTRIBUTE_NORMAL */, nullptr);
    // CreateFileA reports failure as -1, not null.
    if (f == reinterpret_cast<void*>(static_cast<intptr_t>(-1))) {
        return false;
    }
    unsigned long n = 0;
    // At the end of the file ReadFile succeeds with n == 0, hence the second test.
    while (ReadFile(f, buf, sizeof buf, &n, nullptr) && n > 0) {
        h.Update(buf, n);
    }
    CloseHandle(f);
#else
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    // Signed, so that a -1 from read ends the loop and never reaches the size_t cast.
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) {
        h.Update(buf, static_cast<size_t>(n));
    }
    close(fd);
#endif
    *size = h.total;
    h.Final(sha);
    return true;
}

} // namespace vxrec
