// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// The recording library's operating-system layer on Windows: kernel32
// alone, declared here (the DLL is built without the C runtime and its
// headers, like the library). The target is loaded on the first call, never
// inside DllMain, where loading another DLL is not allowed; per-thread
// buffers live in a TLS slot (TlsAlloc: a DLL built without the C runtime
// cannot have __declspec(thread) data).
#include "platform.h"

#include "machine.h"
#include "pe_imports.h"

extern "C" {
typedef int BOOL;
typedef unsigned long DWORD;
typedef void* HANDLE;
typedef struct {
    void* ptr;
} INIT_ONCE;
typedef BOOL(VXA_WINAPI* InitOnceFn)(INIT_ONCE*, void*, void**);

__declspec(dllimport) void* VXA_WINAPI LoadLibraryA(const char*);
__declspec(dllimport) void* VXA_WINAPI GetProcAddress(void*, const char*);
__declspec(dllimport) BOOL VXA_WINAPI GetModuleHandleExA(DWORD, const char*, void**);
__declspec(dllimport) DWORD VXA_WINAPI GetModuleFileNameA(void*, char*, DWORD);
__declspec(dllimport) DWORD VXA_WINAPI GetEnvironmentVariableA(const char*, char*, DWORD);
__declspec(dllimport) HANDLE VXA_WINAPI
    CreateFileA(const char*, DWORD, DWORD, void*, DWORD, DWORD, HANDLE);
__declspec(dllimport) BOOL VXA_WINAPI ReadFile(HANDLE, void*, DWORD, DWORD*, void*);
__declspec(dllimport) BOOL VXA_WINAPI WriteFile(HANDLE, const void*, DWORD, DWORD*, void*);
__declspec(dllimport) BOOL VXA_WINAPI CloseHandle(HANDLE);
__declspec(dllimport) DWORD VXA_WINAPI GetLastError(void);
__declspec(dllimport) DWORD VXA_WINAPI
    FormatMessageA(DWORD, const void*, DWORD, DWORD, char*, DWORD, void*);
__declspec(dllimport) void VXA_WINAPI GetSystemTimeAsFileTime(DWORD*);
__declspec(dllimport) DWORD VXA_WINAPI GetCurrentProcessId(void);
__declspec(dllimport) void VXA_WINAPI OutputDebugStringA(const char*);
__declspec(dllimport) HANDLE VXA_WINAPI GetStdHandle(DWORD);
__declspec(dllimport) __declspec(noreturn) void VXA_WINAPI ExitProcess(unsigned);
__declspec(dllimport) HANDLE VXA_WINAPI GetCurrentProcess(void);
__declspec(dllimport) BOOL VXA_WINAPI TerminateProcess(HANDLE, unsigned);
__declspec(dllimport) void* VXA_WINAPI VirtualAlloc(void*, size_t, DWORD, DWORD);
__declspec(dllimport) BOOL VXA_WINAPI VirtualFree(void*, size_t, DWORD);
__declspec(dllimport) DWORD VXA_WINAPI TlsAlloc(void);
__declspec(dllimport) void* VXA_WINAPI TlsGetValue(DWORD);
__declspec(dllimport) BOOL VXA_WINAPI TlsSetValue(DWORD, void*);
__declspec(dllimport) BOOL VXA_WINAPI InitOnceExecuteOnce(INIT_ONCE*, InitOnceFn, void*, void**);
__declspec(dllimport) BOOL VXA_WINAPI SwitchToThread(void);
__declspec(dllimport) BOOL VXA_WINAPI FreeLibrary(void*);
__declspec(dllimport) BOOL VXA_WINAPI TlsFree(DWORD);
__declspec(dllimport) DWORD VXA_WINAPI GetFileType(HANDLE);
__declspec(dllimport) DWORD VXA_WINAPI GetFileAttributesA(const char*);

// The compiler references _fltused from every object that uses floating
// point; the C runtime's start-up code normally defines it.
int _fltused = 0;

// The compiler may turn a structure's initialisation or copy into calls of
// these; without the C runtime they are the DLL's own. Written through
// volatile pointers so that the compiler cannot turn the loops back into
// calls of themselves.
void* VXA_CDECL memset(void* d, int c, size_t n) {
    volatile unsigned char* p = static_cast<volatile unsigned char*>(d);
    while (n-- > 0) {
        *p++ = static_cast<unsigned char>(c);
    }
    return d;
}
void* VXA_CDECL memcpy(void* d, const void* s, size_t n) {
    volatile unsigned char* p = static_cast<volatile unsigned char*>(d);
    const unsigned char* q = static_cast<const unsigned char*>(s);
    while (n-- > 0) {
        *p++ = *q++;
    }
    return d;
}
}

namespace vxrec {

namespace {
void* g_module = nullptr;
DWORD g_tls = 0xffffffffu;
INIT_ONCE g_once = {nullptr};
void (*g_init)() = nullptr;

constexpr DWORD kInvalid = 0xffffffffu;
HANDLE const kInvalidHandle = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));

void CopyOut(char* out, size_t size, const char* s) {
    size_t n = 0;
    while (s[n] != '\0' && n + 1 < size) {
        out[n] = s[n];
        ++n;
    }
    out[n] = '\0';
}

// The system's text for an error, its inserts ("%1": the file the call was
// about) filled with `file`; every one of them, as a text may ask for more
// than one.
void SystemMessage(DWORD code, const char* file, char* out, size_t size) {
    out[0] = '\0';
    const char* inserts[99];
    for (const char*& a : inserts) {
        a = file;
    }
    const DWORD n = FormatMessageA(0x1000 | 0x2000 /* FROM_SYSTEM | ARGUMENT_ARRAY */, nullptr,
                                   code, 0, out, static_cast<DWORD>(size), inserts);
    size_t len = n < size ? n : 0;
    out[len] = '\0';
    while (len > 0 && (out[len - 1] == '\n' || out[len - 1] == '\r' || out[len - 1] == '.' ||
                       out[len - 1] == ' ')) {
        out[--len] = '\0';
    }
    if (len == 0) {
        CopyOut(out, size, "Windows error");
    }
}

BOOL VXA_WINAPI RunInit(INIT_ONCE*, void*, void**) {
    g_init();
    return 1;
}
} // namespace

void* LoadTarget(const char* path, char* why, size_t why_size) {
    void* h = LoadLibraryA(path);
    if (h == nullptr) {
        SystemMessage(GetLastError(), path, why, why_size);
    }
    return h;
}

void* FindSymbol(void* handle, const char* name) {
    return GetProcAddress(handle, name);
}

bool MathRuntime(void* target, char* path, size_t path_size, char* version, size_t version_size) {
    // The DLL the target imports atan from, as this process loaded it.
    (void)version_size;
    version[0] = '\0';
    path[0] = '\0';
    const char* dll = vxpe::ImportingDll(target, "atan");
    void* h = nullptr;
    // UNCHANGED_REFCOUNT
    if (dll == nullptr || !GetModuleHandleExA(0x2, dll, &h)) {
        return false;
    }
    const DWORD n = GetModuleFileNameA(h, path, static_cast<DWORD>(path_size));
    if (n == 0 || n >= path_size) {
        CopyOut(path, path_size, dll);
    }
    return true;
}

bool IsOwnCode(const void* address) {
    void* h = nullptr;
    // FROM_ADDRESS | UNCHANGED_REFCOUNT
    if (!GetModuleHandleExA(0x4 | 0x2, static_cast<const char*>(address), &h)) {
        return false;
    }
    return h == g_module;
}

bool OwnFolder(char* out, size_t size) {
    const DWORD n = GetModuleFileNameA(g_module, out, static_cast<DWORD>(size));
    if (n == 0 || n >= size) {
        out[0] = '\0';
        return false;
    }
    size_t cut = 0;
    for (size_t i = 0; i < n; ++i) {
        if (out[i] == '\\' || out[i] == '/') {
            cut = i + 1;
        }
    }
    out[cut] = '\0';
    return cut != 0;
}

int GetEnv(const char* name, char* out, size_t size) {
    out[0] = '\0';
    const DWORD n = GetEnvironmentVariableA(name, out, static_cast<DWORD>(size));
    if (n == 0) {
        return GetLastError() == 203 /* ERROR_ENVVAR_NOT_FOUND */ ? kEnvAbsent : kEnvSet;
    }
    if (n >= size) {
        out[0] = '\0';
        return kEnvTooLong;
    }
    return kEnvSet;
}

uint64_t EnvLength(const char* name) {
    char one[1];
    const DWORD n = GetEnvironmentVariableA(name, one, 1);
    return n > 0 ? n - 1 : 0;
}

bool ReadWholeFile(const char* path, char* out, size_t size, size_t* length) {
    *length = 0;
    HANDLE f = CreateFileA(path, 0x80000000ul /* GENERIC_READ */, 1 /* FILE_SHARE_READ */, nullptr,
                           3 /* OPEN_EXISTING */, 0x80, nullptr);
    if (f == kInvalidHandle) {
        return false;
    }
    DWORD n = 0;
    size_t total = 0;
    while (total < size &&
           ReadFile(f, out + total, static_cast<DWORD>(size - total), &n, nullptr) && n > 0) {
        total += n;
    }
    CloseHandle(f);
    *length = total;
    return true;
}

bool NamesLoadedModule(const char* path) {
    // The loader matches a full path against the modules it has loaded.
    void* h = nullptr;
    return GetModuleHandleExA(0x2 /* UNCHANGED_REFCOUNT */, path, &h) != 0 && h != nullptr;
}

bool IsSpecialFile(const char* path) {
    // A device or pipe name, or a folder; CreateTrace's file type check
    // refuses the devices this cannot tell.
    const DWORD a = GetFileAttributesA(path);
    const bool pipe = path[0] == '\\' && path[1] == '\\' && path[2] == '.' && path[3] == '\\';
    return pipe || (a != kInvalid && (a & 0x10 /* DIRECTORY */) != 0);
}

intptr_t CreateTrace(const char* path, bool* exists, char* why, size_t why_size) {
    *exists = false;
    // CREATE_NEW: never an existing file; FILE_FLAG_OPEN_REPARSE_POINT: a
    // link planted under the name is never followed.
    HANDLE f = CreateFileA(path, 0x40000000ul /* GENERIC_WRITE */, 1 /* FILE_SHARE_READ */, nullptr,
                           1 /* CREATE_NEW */, 0x80 | 0x00200000ul, nullptr);
    if (f == kInvalidHandle) {
        const DWORD e = GetLastError();
        *exists = e == 80 /* ERROR_FILE_EXISTS */ || e == 183 /* ERROR_ALREADY_EXISTS */;
        SystemMessage(e, path, why, why_size);
        return -1;
    }
    // A regular file only: not a named pipe or a device.
    if (GetFileType(f) != 1 /* FILE_TYPE_DISK */) {
        CloseHandle(f);
        CopyOut(why, why_size, "not a regular file");
        return -1;
    }
    return reinterpret_cast<intptr_t>(f);
}

bool WriteAll(intptr_t file, const void* p, size_t n, char* why, size_t why_size) {
    const char* c = static_cast<const char*>(p);
    while (n > 0) {
        DWORD w = 0;
        if (!WriteFile(reinterpret_cast<HANDLE>(file), c, static_cast<DWORD>(n), &w, nullptr) ||
            w == 0) {
            SystemMessage(GetLastError(), "the trace", why, why_size);
            return false;
        }
        c += w;
        n -= w;
    }
    return true;
}

void CloseTrace(intptr_t file) {
    CloseHandle(reinterpret_cast<HANDLE>(file));
}

void UnloadModule(void* handle) {
    if (handle != nullptr) {
        FreeLibrary(handle);
    }
}

uint64_t MicrosSinceEpoch() {
    DWORD ft[2];
    GetSystemTimeAsFileTime(ft);
    // 100 ns ticks since 1601; divided by 10 in 16-bit steps (a 64-bit
    // division would call a helper of the C runtime on 32-bit x86).
    uint64_t t = ((static_cast<uint64_t>(ft[1]) << 32) | ft[0]) - 116444736000000000ull;
    uint64_t q = 0;
    uint32_t r = 0;
    for (int shift = 48; shift >= 0; shift -= 16) {
        r = (r << 16) | static_cast<uint32_t>((t >> shift) & 0xffffu);
        q = (q << 16) | (r / 10u);
        r %= 10u;
    }
    return q;
}

uint32_t ProcessId() {
    return GetCurrentProcessId();
}

void Message(const char* text) {
    OutputDebugStringA(text);
    HANDLE err = GetStdHandle(static_cast<DWORD>(-12) /* STD_ERROR_HANDLE */);
    if (err != nullptr && err != kInvalidHandle) {
        size_t n = 0;
        while (text[n] != '\0') {
            ++n;
        }
        DWORD w = 0;
        WriteFile(err, text, static_cast<DWORD>(n), &w, nullptr);
    }
}

// Ends the host at once, as _exit does on Linux: ExitProcess would run every
// DLL's detach code, this library's flush included, while the thread that
// failed may be half-way through setting the recording up and the host's
// other threads wait in the same set-up.
void Fatal(const char* text) {
    Message(text);
    TerminateProcess(GetCurrentProcess(), 70);
    ExitProcess(70); // not reached: TerminateProcess of itself does not return
}

void* AllocZeroed(size_t n) {
    // MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE: zeroed pages.
    return VirtualAlloc(nullptr, n, 0x1000 | 0x2000, 0x04);
}

void FreeMem(void* p, size_t) {
    VirtualFree(p, 0, 0x8000 /* MEM_RELEASE */);
}

void* ThreadValue() {
    return TlsGetValue(g_tls);
}

void SetThreadValue(void* v) {
    TlsSetValue(g_tls, v);
}

void CallOnce(void (*init)()) {
    g_init = init;
    InitOnceExecuteOnce(&g_once, RunInit, nullptr, nullptr);
}

void Yield() {
    SwitchToThread();
}

// No writer thread here: at process exit Windows ends every other thread
// before DLL_PROCESS_DETACH, wherever it stands (a writer in the middle of
// a block would leave it torn, with more blocks after it), so each calling
// thread writes its own blocks. The queue lock still guards the recorder's
// check for a writer.
namespace {
SpinLock g_queue = {0};
}

bool StartWriter(void (*)()) {
    return false;
}
void WatchFork(void (*)(ForkPhase)) {}
void JoinWriter() {}
void QueueLock() {
    Lock(&g_queue);
}
void QueueUnlock() {
    Unlock(&g_queue);
}
void WaitWork() {}
void NotifyWork() {}
void WaitSpare() {}
void NotifySpare(bool) {}

void Pause() {
#if defined(__GNUC__) || defined(__clang__)
    __builtin_ia32_pause();
#endif
}

} // namespace vxrec

extern "C" int VXA_WINAPI DllMain(void* module, unsigned long reason, void* reserved) {
    switch (reason) {
    case 1: // DLL_PROCESS_ATTACH
        vxrec::g_module = module;
        vxrec::g_tls = TlsAlloc();
        return vxrec::g_tls != vxrec::kInvalid;
    case 3: // DLL_THREAD_DETACH: the thread's last block
        if (vxrec::g_tls != vxrec::kInvalid) {
            TlsSetValue(vxrec::g_tls, vxrec::ThreadExit(TlsGetValue(vxrec::g_tls)));
        }
        return 1;
    case 0: // DLL_PROCESS_DETACH: every thread's last block, the summary
        // A null `reserved` is FreeLibrary: the target goes too (so that a
        // later load records again), and the TLS slot.
        vxrec::ProcessExit(reserved == nullptr);
        if (reserved == nullptr && vxrec::g_tls != vxrec::kInvalid) {
            TlsFree(vxrec::g_tls);
            vxrec::g_tls = vxrec::kInvalid;
        }
        return 1;
    default:
        return 1;
    }
}
