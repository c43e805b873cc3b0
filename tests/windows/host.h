// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// What the Windows test hosts need of the system, declared by hand: they are
// built without the C runtime and its headers, as plain console programs that
// talk to kernel32 alone.
#ifndef VARDIMOX_TESTS_WINDOWS_HOST_H
#define VARDIMOX_TESTS_WINDOWS_HOST_H

extern "C" {
typedef void* HANDLE;
typedef void* HMODULE;
typedef unsigned long DWORD;
typedef int BOOL;
typedef DWORD(__stdcall* ThreadProc)(void*);

__declspec(dllimport) HANDLE __stdcall GetStdHandle(DWORD which);
__declspec(dllimport) BOOL __stdcall WriteFile(HANDLE file, const void* data, DWORD size,
                                               DWORD* written, void* overlapped);
__declspec(dllimport) __declspec(noreturn) void __stdcall ExitProcess(unsigned code);
__declspec(dllimport) HMODULE __stdcall LoadLibraryA(const char* name);
__declspec(dllimport) HMODULE __stdcall GetModuleHandleA(const char* name);
__declspec(dllimport) void* __stdcall GetProcAddress(HMODULE module, const char* name);
__declspec(dllimport) BOOL __stdcall FreeLibrary(HMODULE module);
__declspec(dllimport) HANDLE
    __stdcall CreateThread(void* attributes, unsigned long stack, ThreadProc start, void* arg,
                           DWORD flags, DWORD* id);
__declspec(dllimport) DWORD __stdcall WaitForSingleObject(HANDLE handle, DWORD ms);
__declspec(dllimport) BOOL __stdcall GetExitCodeThread(HANDLE thread, DWORD* code);
__declspec(dllimport) BOOL __stdcall CloseHandle(HANDLE handle);

// The compiler references _fltused from every object that uses floating
// point; the C runtime's start-up code would define it.
int _fltused = 0;
}

namespace vxhost {

constexpr DWORD kStdOutput = static_cast<DWORD>(-11);
constexpr DWORD kInfinite = 0xffffffffUL;

inline void Print(const char* text) {
    DWORD n = 0;
    while (text[n] != '\0') {
        ++n;
    }
    DWORD written = 0;
    WriteFile(GetStdHandle(kStdOutput), text, n, &written, nullptr);
}

// The host's failed checks, each printed as it happens.
inline int failures = 0;

inline void Expect(bool ok, const char* what) {
    if (!ok) {
        Print("FAILED: ");
        Print(what);
        Print("\n");
        ++failures;
    }
}

} // namespace vxhost

#endif
