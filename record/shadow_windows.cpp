// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// The shadow's helper process on Windows (shadow.h, shadow_queue.h). There
// is no fork: the helper is a small program of its own, vardimox-shadow.exe,
// built from the recording library's sources and shipped beside it. The
// recorder starts it once, on the first call (never inside DllMain, where
// starting a process is not allowed), and hands it the shared memory and a
// handle of the host's process by inheritance, those two alone (a handle
// list: none of the host's own handles, which would keep its pipes open).
// The helper is put in a job that ends it when the job's last handle, the
// host's, closes, however the host ends; it also watches the host's handle.
// Compiled into the helper program too (VXR_SHADOW_PROGRAM), where its entry
// routine catches the candidate's crashes with a vectored exception handler:
// under Wine an unhandled exception would start a debugger.
#include "shadow_queue.h"

#include "writer.h"

extern "C" {
typedef int BOOL;
typedef unsigned long DWORD;
typedef unsigned short WORD;
typedef void* HANDLE;
typedef long(VXA_WINAPI* VectoredHandler)(void*);

struct VxSecurityAttributes {
    DWORD length;
    void* descriptor;
    BOOL inherit;
};
struct VxStartupInfo {
    DWORD cb;
    char* reserved;
    char* desktop;
    char* title;
    DWORD x, y, x_size, y_size, x_chars, y_chars, fill, flags;
    WORD show_window;
    WORD reserved2_size;
    unsigned char* reserved2;
    HANDLE std_input;
    HANDLE std_output;
    HANDLE std_error;
};
struct VxStartupInfoEx {
    VxStartupInfo info;
    void* attributes;
};
struct VxProcessInformation {
    HANDLE process;
    HANDLE thread;
    DWORD process_id;
    DWORD thread_id;
};
struct VxJobLimits {
    int64_t per_process_user_time;
    int64_t per_job_user_time;
    DWORD flags;
    uintptr_t minimum_working_set;
    uintptr_t maximum_working_set;
    DWORD active_processes;
    uintptr_t affinity;
    DWORD priority_class;
    DWORD scheduling_class;
    uint64_t io[6];
    uintptr_t process_memory;
    uintptr_t job_memory;
    uintptr_t peak_process_memory;
    uintptr_t peak_job_memory;
};

__declspec(dllimport) HANDLE VXA_WINAPI
    CreateFileMappingA(HANDLE, VxSecurityAttributes*, DWORD, DWORD, DWORD, const char*);
__declspec(dllimport) void* VXA_WINAPI MapViewOfFile(HANDLE, DWORD, DWORD, DWORD, size_t);
__declspec(dllimport) BOOL VXA_WINAPI CloseHandle(HANDLE);
__declspec(dllimport) HANDLE VXA_WINAPI GetCurrentProcess(void);
__declspec(dllimport) HANDLE VXA_WINAPI GetStdHandle(DWORD);
__declspec(dllimport) BOOL VXA_WINAPI
    DuplicateHandle(HANDLE, HANDLE, HANDLE, HANDLE*, DWORD, BOOL, DWORD);
__declspec(dllimport) BOOL VXA_WINAPI
    InitializeProcThreadAttributeList(void*, DWORD, DWORD, size_t*);
__declspec(dllimport) BOOL VXA_WINAPI
    UpdateProcThreadAttribute(void*, DWORD, uintptr_t, void*, size_t, void*, size_t*);
__declspec(dllimport) void VXA_WINAPI DeleteProcThreadAttributeList(void*);
__declspec(dllimport) BOOL VXA_WINAPI
    CreateProcessA(const char*, char*, VxSecurityAttributes*, VxSecurityAttributes*, BOOL, DWORD,
                   void*, const char*, VxStartupInfo*, VxProcessInformation*);
__declspec(dllimport) HANDLE VXA_WINAPI CreateJobObjectA(VxSecurityAttributes*, const char*);
__declspec(dllimport) BOOL VXA_WINAPI SetInformationJobObject(HANDLE, int, void*, DWORD);
__declspec(dllimport) BOOL VXA_WINAPI AssignProcessToJobObject(HANDLE, HANDLE);
__declspec(dllimport) DWORD VXA_WINAPI WaitForSingleObject(HANDLE, DWORD);
__declspec(dllimport) BOOL VXA_WINAPI TerminateProcess(HANDLE, unsigned);
__declspec(dllimport) void VXA_WINAPI Sleep(DWORD);
#if defined(VXR_SHADOW_PROGRAM)
__declspec(dllimport) char* VXA_WINAPI GetCommandLineA(void);
__declspec(dllimport) unsigned VXA_WINAPI SetErrorMode(unsigned);
__declspec(dllimport) void* VXA_WINAPI AddVectoredExceptionHandler(unsigned long, VectoredHandler);
__declspec(dllimport) __declspec(noreturn) void VXA_WINAPI ExitProcess(unsigned);
#endif
}

namespace vxrec {

namespace {

HANDLE g_helper = nullptr; // in the host: the helper's process
HANDLE g_job = nullptr;    // in the host: the job that ends the helper with it
HANDLE g_host = nullptr;   // in the helper: the host's process

constexpr DWORD kWaitObject0 = 0;
constexpr DWORD kFileMapAllAccess = 0xf001f;
constexpr DWORD kSynchronize = 0x00100000;
constexpr DWORD kDuplicateSameAccess = 0x2;
constexpr DWORD kExtendedStartupInfo = 0x80000;
constexpr DWORD kUseStdHandles = 0x100;
constexpr uintptr_t kAttributeHandleList = 0x20002;
constexpr int kJobExtendedLimits = 9;
constexpr DWORD kKillOnJobClose = 0x2000;

void CatHandle(char* out, size_t size, HANDLE h) {
    CatNum(out, size, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(h)));
}

void NoHelper(const char* why) {
    static char m[kPathMax + 256];
    Copy(m, sizeof m, "vardimox-record: cannot start the shadow's helper ");
    Cat(m, sizeof m, why);
    Cat(m, sizeof m, ": no shadow\n");
    Message(m);
}

} // namespace

void ShadowNap(long ns) {
    Sleep(static_cast<DWORD>(ns / 1000000 > 0 ? ns / 1000000 : 1));
}

bool ShadowHostGone() {
    return g_host != nullptr && WaitForSingleObject(g_host, 0) == kWaitObject0;
}

bool ShadowHelperRunning() {
    return g_helper != nullptr && WaitForSingleObject(g_helper, 0) != kWaitObject0;
}

void EndShadowHelper() {
    TerminateProcess(g_helper, 0xdead);
    WaitForSingleObject(g_helper, 1000);
}

bool StartShadowHelper(const char* trace) {
    // Start-up may run on a thread with a small stack: static buffers.
    static char exe[kPathMax + 32];
    static char cmd[kPathMax + 96];
    if (!OwnFolder(exe, kPathMax)) {
        NoHelper("(the recording library's folder is not known)");
        return false;
    }
    Cat(exe, sizeof exe, VXR_SHADOW_PROGRAM_NAME);
    VxSecurityAttributes inherit = {sizeof(VxSecurityAttributes), nullptr, 1};
    const uint64_t size = sizeof(ShadowShared);
    HANDLE mapping = CreateFileMappingA(
        reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)), &inherit, 0x04 /* PAGE_READWRITE */,
        static_cast<DWORD>(size >> 32), static_cast<DWORD>(size & 0xffffffffu), nullptr);
    void* view = mapping != nullptr ? MapViewOfFile(mapping, kFileMapAllAccess, 0, 0, 0) : nullptr;
    if (view == nullptr) {
        NoHelper("(no memory to share with it)");
        if (mapping != nullptr) {
            CloseHandle(mapping);
        }
        return false;
    }
    ShadowShared* s = static_cast<ShadowShared*>(view);
    InitShadowShared(s);
    VXR_COPY(&s->settings, &g_settings, sizeof g_settings);
    // The trace's name, until the helper has taken it (it then holds the
    // name the helper opened).
    Copy(s->trace, sizeof s->trace, trace);
    // Handles the helper inherits: the shared memory, the host's process
    // (to wait on) and the host's standard error (for its messages).
    HANDLE self = GetCurrentProcess();
    HANDLE host = nullptr;
    HANDLE err = nullptr;
    DuplicateHandle(self, self, self, &host, kSynchronize, 1, 0);
    HANDLE std_err = GetStdHandle(static_cast<DWORD>(-12));
    if (std_err != nullptr && std_err != reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)) &&
        !DuplicateHandle(self, std_err, self, &err, 0, 1, kDuplicateSameAccess)) {
        err = nullptr;
    }
    HANDLE handles[3] = {mapping, host, err};
    const DWORD nhandles = err != nullptr ? 3 : 2;
    size_t list_size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &list_size);
    void* list = list_size != 0 ? AllocZeroed(list_size) : nullptr;
    VxStartupInfoEx si = {};
    si.info.cb = sizeof si;
    si.info.flags = kUseStdHandles;
    si.info.std_error = err;
    // Not suspended: a helper that waited to be resumed would wait for ever
    // if the host ended before resuming it; a running one sees the host gone.
    DWORD flags = 0;
    if (list != nullptr && InitializeProcThreadAttributeList(list, 1, 0, &list_size)) {
        if (UpdateProcThreadAttribute(list, 0, kAttributeHandleList, handles,
                                      nhandles * sizeof(HANDLE), nullptr, nullptr)) {
            si.attributes = list;
            flags |= kExtendedStartupInfo;
        }
    }
    Copy(cmd, sizeof cmd, "\"");
    Cat(cmd, sizeof cmd, exe);
    Cat(cmd, sizeof cmd, "\" ");
    CatHandle(cmd, sizeof cmd, mapping);
    Cat(cmd, sizeof cmd, " ");
    CatHandle(cmd, sizeof cmd, host);
    VxProcessInformation pi = {};
    const BOOL started =
        CreateProcessA(exe, cmd, nullptr, nullptr, 1, flags, nullptr, nullptr, &si.info, &pi);
    if (si.attributes != nullptr) {
        DeleteProcThreadAttributeList(list);
    }
    if (list != nullptr) {
        FreeMem(list, list_size);
    }
    // The host keeps none of the copies made for the helper; the shared
    // memory stays mapped (a host thread still inside a call may queue one
    // more copy into it).
    if (host != nullptr) {
        CloseHandle(host);
    }
    if (err != nullptr) {
        CloseHandle(err);
    }
    CloseHandle(mapping);
    if (!started) {
        NoHelper(exe);
        return false;
    }
    // A helper of an earlier load (the host unloaded the library and loaded
    // it again) has been stopped: its handles go.
    if (g_job != nullptr) {
        CloseHandle(g_job);
        g_job = nullptr;
    }
    if (g_helper != nullptr) {
        CloseHandle(g_helper);
        g_helper = nullptr;
    }
    // The helper ends with the host, however the host ends: the job's one
    // handle is the host's, closed by the system with the host. Where the
    // host's own job allows no job of ours, the helper still ends when it
    // sees the host gone.
    g_job = CreateJobObjectA(nullptr, nullptr);
    if (g_job != nullptr) {
        VxJobLimits limits = {};
        limits.flags = kKillOnJobClose;
        if (!SetInformationJobObject(g_job, kJobExtendedLimits, &limits, sizeof limits) ||
            !AssignProcessToJobObject(g_job, pi.process)) {
            CloseHandle(g_job);
            g_job = nullptr;
        }
    }
    CloseHandle(pi.thread);
    g_helper = pi.process;
    g_shadow_shared = s;
    g_shadow_helper = true;
    return true;
}

#if defined(VXR_SHADOW_PROGRAM)

namespace {

struct VxExceptionRecord {
    DWORD code;
};
struct VxExceptionPointers {
    VxExceptionRecord* record;
    void* context;
};

// The candidate's crash: its code for the host, then the helper ends at
// once, before the system would start a debugger. Informational codes (a
// debug string, a thread's name) pass on.
long VXA_WINAPI OnException(void* p) {
    const DWORD code = static_cast<VxExceptionPointers*>(p)->record->code;
    if ((code & 0xc0000000u) != 0xc0000000u) {
        return 0; // EXCEPTION_CONTINUE_SEARCH
    }
    Store(&g_shadow_shared->signal, static_cast<long>(code));
    TerminateProcess(GetCurrentProcess(), code);
    return 0;
}

// The next decimal number of the command line after `*p`.
uintptr_t NextNumber(const char** p) {
    const char* s = *p;
    while (*s == ' ' || *s == '\t') {
        ++s;
    }
    uintptr_t v = 0;
    while (*s >= '0' && *s <= '9') {
        v = v * 10 + static_cast<uintptr_t>(*s - '0');
        ++s;
    }
    *p = s;
    return v;
}

} // namespace

} // namespace vxrec

// The helper program's entry: "vardimox-shadow.exe MAPPING HOST", the two
// handles it inherited from the recorder.
extern "C" void VXA_CDECL ShadowHelperStart() {
    using namespace vxrec;
    const char* p = GetCommandLineA();
    if (*p == '"') {
        ++p;
        while (*p != '\0' && *p != '"') {
            ++p;
        }
        p += *p == '"' ? 1 : 0;
    } else {
        while (*p != '\0' && *p != ' ' && *p != '\t') {
            ++p;
        }
    }
    HANDLE mapping = reinterpret_cast<HANDLE>(NextNumber(&p));
    g_host = reinterpret_cast<HANDLE>(NextNumber(&p));
    void* view = MapViewOfFile(mapping, kFileMapAllAccess, 0, 0, 0);
    if (view == nullptr || g_host == nullptr) {
        ExitProcess(71);
    }
    g_shadow_shared = static_cast<ShadowShared*>(view);
    // SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX
    SetErrorMode(0x1 | 0x2 | 0x8000);
    AddVectoredExceptionHandler(1, OnException);
    MakeCrc32c(&g_crc, true);
    VXR_COPY(&g_settings, &g_shadow_shared->settings, sizeof g_settings);
    static char trace[kPathMax + 16];
    Copy(trace, sizeof trace, g_shadow_shared->trace);
    g_shadow_shared->trace[0] = '\0';
    // The target too, for the trace's header (its C runtime), as a forked
    // helper has it.
    g_target_handle = LoadInto(g_settings.target, &g_target, "target");
    if (ServeShadowQueue(trace)) {
        Store(&g_shadow_shared->done, 1);
    }
    ExitProcess(0);
}

namespace vxrec {

#endif

} // namespace vxrec
