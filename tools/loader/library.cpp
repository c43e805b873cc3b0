// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
#include "library.h"

#include "machine.h"
#include "pe_imports.h"

#include <vardimox_arch.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#if defined(__GLIBC__)
#include <gnu/libc-version.h>
#endif
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#endif

namespace vxcompare {

namespace {

// What the file's header says it is built for, when the loader refused it:
// "a 32-bit DLL (x86); this tool is 64-bit (x64)" and the like. Empty when
// the header matches this tool or cannot be read.
std::string ArchitectureMismatch(const std::string& path) {
    // Reached only after the loader has refused the file. A file that cannot be opened gives an
    // empty answer, so Load falls back to the loader's own reason.
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        return "";
    }
    // Zeroed, with n as the count of bytes really read, so a file shorter than the buffer is
    // judged by its length and not by leftover memory.
    unsigned char h[512] = {};
    const size_t n = std::fread(h, 1, sizeof h, f);
    std::fclose(f);
    // Little-endian read that yields 0 past the bytes read: 64 86 at `at` gives 0x8664.
    auto u16 = [&](size_t at) { return at + 2 <= n ? unsigned(h[at] | (h[at + 1] << 8)) : 0u; };
    auto u32 = [&](size_t at) {
        return at + 4 <= n ? unsigned(u16(at) | (u16(at + 2) << 16)) : 0u;
    };
#if defined(_WIN32)
    // A DOS header is 64 bytes long, and its last field, at 0x3c, holds the offset of the PE
    // header.
    if (n < 64 || h[0] != 'M' || h[1] != 'Z') {
        return "";
    }
    const unsigned pe = u32(0x3c);
    if (pe + 6 > n || h[pe] != 'P' || h[pe + 1] != 'E' || h[pe + 2] != 0 || h[pe + 3] != 0) {
        return "";
    }
    // The machine field follows the four signature bytes directly.
    const unsigned machine = u16(pe + 4);
    const char* what = machine == 0x14c    ? "a 32-bit DLL (x86)"
                       : machine == 0x8664 ? "a 64-bit DLL (x64)"
                       : machine == 0xaa64 ? "a 64-bit DLL for ARM64"
                                           : "a DLL for another processor";
    const char* self = sizeof(void*) == 8
                           ? "this tool is 64-bit (x64): use the x86 build of the tool"
                           : "this tool is 32-bit (x86): use the x64 build of the tool";
    return machine == VXA_PE_MACHINE ? "" : std::string(what) + "; " + self;
#else
    // The ELF machine number occupies bytes 18 and 19, so 20 bytes are the least that can be
    // judged.
    if (n < 20 || h[0] != 0x7f || h[1] != 'E' || h[2] != 'L' || h[3] != 'F') {
        return "";
    }
    // Byte 4 is the ELF class (2 for 64-bit) and byte 5 the data encoding (2 for big-endian).
    const bool is64 = h[4] == 2;
    const bool big = h[5] == 2;
    // The number is stored in the file's byte order, not this machine's. An s390x library holds 00
    // 16, which is 22 read big-endian but 0x1600 read little-endian, a value the table does not
    // have.
    const unsigned machine = big ? unsigned((h[18] << 8) | h[19]) : u16(18);
    (void)u32;
    struct Arch {
        unsigned machine;
        const char* name;
    };
    static const Arch kArchs[] = {{3, "x86 (32-bit)"},  {62, "x86-64"}, {183, "aarch64"},
                                  {40, "ARM (32-bit)"}, {21, "ppc64"},  {22, "s390x"},
                                  {243, "RISC-V"},      {8, "MIPS"}};
    auto name_of = [](unsigned m, const char* unknown) {
        for (const Arch& a : kArchs) {
            if (a.machine == m) {
                return a.name;
            }
        }
        return unknown;
    };
    const char* name = name_of(machine, "another processor");
    // A processor the table does not know takes any library's machine as its own.
    const unsigned mine = VXA_ELF_MACHINE != 0 ? VXA_ELF_MACHINE : machine;
    const char* self = name_of(VXA_ELF_MACHINE, "");
    const bool mine64 = sizeof(void*) == 8;
    // Machine and width must both agree, because RISC-V and MIPS use one machine number for both
    // widths. When only the width differs, the text below adds "(64-bit)" or "(32-bit)" to tell
    // the two apart.
    if (machine == mine && is64 == mine64) {
        return "";
    }
    return std::string("a library for ") + name +
           (machine == mine ? (is64 ? " (64-bit)" : " (32-bit)") : "") + "; this tool runs " +
           self + " code: use a build of the tool for that processor";
#endif
}

} // namespace

#if defined(_WIN32)
std::string WindowsErrorText(unsigned long code, const std::string& file) {
    // Every insert a system text may hold (%1 to %99) is the file: a text
    // that asks for one more than the array gives would read past it.
    DWORD_PTR inserts[99];
    for (DWORD_PTR& a : inserts) {
        a = reinterpret_cast<DWORD_PTR>(file.c_str());
    }
    char text[1024] = "";
    // With the argument-array flag, FormatMessageA takes its last parameter as an array of
    // DWORD_PTR, hence the cast. It returns 0 on failure, which leaves t empty below.
    const DWORD n =
        FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ARGUMENT_ARRAY, nullptr, code, 0,
                       text, sizeof text, reinterpret_cast<va_list*>(inserts));
    std::string t(text, n < sizeof text ? n : 0);
    // System texts end in a full stop and a line break. Both go, so that callers can set the text
    // inside parentheses or before more words.
    while (!t.empty() &&
           (t.back() == '\n' || t.back() == '\r' || t.back() == '.' || t.back() == ' ')) {
        t.pop_back();
    }
    // The fallback has the exact form "error 126", which Load compares against so as not to print
    // the number twice.
    return t.empty() ? "error " + std::to_string(code) : t;
}
#endif

// An empty result means the path may be handed to the loader; otherwise it is a complete message.
// Nothing is loaded here.
std::string CheckLibraryFile(const std::string& path) {
#if defined(_WIN32)
    // CreateFileA opens a directory only with FILE_FLAG_BACKUP_SEMANTICS. Without it a directory
    // would fail here and never reach the branch that names it.
    const HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return "cannot read '" + path + "': " + WindowsErrorText(GetLastError(), path);
    }
    std::string what;
    const DWORD type = GetFileType(h);
    // Filled in by the third test below, which also rejects a handle whose query fails, so the
    // directory and size tests after it read valid data.
    BY_HANDLE_FILE_INFORMATION info;
    if (type == FILE_TYPE_CHAR) {
        what = "a character device";
    } else if (type == FILE_TYPE_PIPE) {
        what = "a pipe";
    } else if (type != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info)) {
        what = "not a regular file";
    } else if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        what = "a directory";
    } else if (((static_cast<unsigned long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow) >
               kMaxLibraryBytes) {
        // The size arrives as two 32-bit halves, joined before the comparison: by the low half
        // alone, a file of exactly 4 GiB would count as 0 bytes.
        what = "larger than the 256 MiB a library may be";
    }
    // The branches above set `what` instead of returning, so this one call closes the handle for
    // each of them.
    CloseHandle(h);
#else
    struct stat st;
    // stat follows symbolic links, so a link is judged by its target. It also opens nothing, where
    // opening a FIFO for reading could block until a writer appears.
    if (stat(path.c_str(), &st) != 0) {
        return "cannot read '" + path + "': " + std::strerror(errno);
    }
    std::string what;
    if (S_ISDIR(st.st_mode)) {
        what = "a directory";
    } else if (S_ISFIFO(st.st_mode)) {
        what = "a FIFO (named pipe)";
    } else if (S_ISCHR(st.st_mode)) {
        what = "a character device";
    } else if (S_ISBLK(st.st_mode)) {
        what = "a block device";
    } else if (S_ISSOCK(st.st_mode)) {
        what = "a socket";
    } else if (!S_ISREG(st.st_mode)) {
        what = "not a regular file";
    } else if (static_cast<unsigned long long>(st.st_size) > kMaxLibraryBytes) {
        what =
            "larger than the 256 MiB a library may be (" + std::to_string(st.st_size) + " bytes)";
    } else if (access(path.c_str(), R_OK) != 0) {
        // Permission is tested last, so an unreadable directory or device is still reported as
        // what it is.
        return "cannot read '" + path + "': " + std::strerror(errno);
    }
#endif
    return what.empty() ? "" : "'" + path + "' is " + what + ", not a library";
}

// Names the module that supplies atan to the loaded library. `version` must not be null: it is
// cleared first and filled only on glibc. An empty result means no library is loaded or the
// supplier was not found.
std::string Library::MathRuntime(std::string* version) const {
    version->clear();
    if (handle_ == nullptr) {
        return "";
    }
#if defined(_WIN32)
    const char* dll = vxpe::ImportingDll(handle_, "atan");
    // The lookup leaves the module's reference count unchanged, so no FreeLibrary is owed for this
    // handle.
    HMODULE h = nullptr;
    if (dll == nullptr ||
        !GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, dll, &h)) {
        return "";
    }
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(h, path, sizeof path);
    // GetModuleFileNameA returns the buffer size when the path is cut, so a count that fills the
    // buffer falls back to the name in the import table.
    return (n == 0 || n >= sizeof path) ? std::string(dll) : std::string(path, n);
#else
    // dlsym on a handle also searches the library's dependencies, and dladdr then maps the address
    // found back to the file that holds it.
    void* f = dlsym(handle_, "atan");
    Dl_info info;
    if (f == nullptr || dladdr(f, &info) == 0 || info.dli_fname == nullptr) {
        return "";
    }
#if defined(__GLIBC__)
    *version = gnu_get_libc_version();
#endif
    return info.dli_fname;
#endif
}

Library::Library(const std::string& path) : path_(path) {
    Load();
}

void Library::Load() {
#if defined(_WIN32)
    // No message box for a DLL that cannot be loaded: the tool reports it.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    handle_ = LoadLibraryA(path_.c_str());
    if (handle_ == nullptr) {
        // Read before anything else, since the calls made by the two helpers below can overwrite
        // the thread's last error.
        const DWORD e = GetLastError();
        const std::string t = WindowsErrorText(e, path_);
        const std::string arch = ArchitectureMismatch(path_);
        std::string cause;
        // Tested first because Windows reports a DLL for another processor as ERROR_BAD_EXE_FORMAT
        // too, which would otherwise be described as damage.
        if (!arch.empty()) {
            cause = arch;
        } else if (e == ERROR_MOD_NOT_FOUND) {
            cause = "a DLL it depends on is missing (" + t + ")";
        } else if (e == ERROR_BAD_EXE_FORMAT) {
            cause = "it is not a Windows DLL, or it is damaged or cut short (" + t + ")";
        } else {
            const std::string code = "error " + std::to_string(e);
            // With a system text, code 5 reads "Access is denied (error 5)"; without one, t is
            // already "error 5" and stands alone.
            cause = t == code ? t : t + " (" + code + ")";
        }
        error_ = "cannot load '" + path_ + "' as a library: " + cause;
        return;
    }
#else
    // RTLD_NOW makes an unresolved symbol fail here and not at a later call. RTLD_LOCAL keeps the
    // library's symbols from satisfying those of libraries loaded afterwards, which matters when
    // several export the same names.
    handle_ = dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        const char* reason = dlerror();
        const std::string text = reason != nullptr ? reason : "unknown error";
        const std::string arch = ArchitectureMismatch(path_);
        std::string cause;
        struct statvfs fs;
        // The text before this phrase names the file that could not be opened. For "libm.so.6:
        // cannot open shared object file" the colon is at 9, and a name other than path_ means a
        // dependency is missing.
        const size_t colon = text.find(": cannot open shared object file");
        if (!arch.empty()) {
            cause = arch + " (" + text + ")";
        } else if (colon != std::string::npos && text.compare(0, colon, path_) != 0) {
            cause = "a library it needs is missing: " + text.substr(0, colon) + " (" + text + ")";
        } else if (statvfs(path_.c_str(), &fs) == 0 && (fs.f_flag & ST_NOEXEC) != 0) {
            cause = "the file system holding it is mounted noexec, so no program may map its "
                    "code (" +
                    text + ")";
        } else if (text.find("file too short") != std::string::npos ||
                   text.find("invalid ELF header") != std::string::npos) {
            cause = "it is not a shared library, or it is cut short (" + text + ")";
        } else {
            cause = text;
        }
        error_ = "cannot load '" + path_ + "' as a library: " + cause;
        return;
    }
#endif

    // Copies the pointer's bytes, as standard C++ does not guarantee a cast from an object pointer
    // to a function pointer. A missing export leaves the field null.
    auto bind = [&](auto& fn, const char* name) {
        void* p = Find(name);
        std::memcpy(&fn, &p, sizeof p);
    };
// The return type, convention and parameters fall into the ellipsis, so CtorDD becomes
// bind(fns_.ctor_dd, vxentry::ExportName(vxentry::kCtorDD)).
#define VXC_BIND(id, field, ...) bind(fns_.field, vxentry::ExportName(vxentry::k##id));
    VARDIMOX_ENTRY_TYPES(VXC_BIND)
#undef VXC_BIND
}

void* Library::Find(const char* name) {
#if defined(_WIN32)
    void* p = reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
#else
    void* p = dlsym(handle_, name);
#endif
    // Binding goes on after a miss, so error_ gathers all the absent names in one message: the
    // first starts the sentence and later ones are appended after commas.
    if (p == nullptr && error_.empty()) {
        error_ = "'" + path_ + "' does not export " + name;
    } else if (p == nullptr) {
        error_ += std::string(", ") + name;
    }
    return p;
}

Library::~Library() {
    // The handle is null after a failed load. Once it is released, the function pointers in fns_
    // must not be called.
    if (handle_ != nullptr) {
#if defined(_WIN32)
        FreeLibrary(static_cast<HMODULE>(handle_));
#else
        dlclose(handle_);
#endif
    }
}

// This and the wrappers below call their pointer without a null check, so a Library whose load or
// binding failed must not be used for calls.
void Library::CtorVoid(Point* self) const {
    fns_.ctor_void(self VXA_EDX_ARG);
}
void Library::CtorDD(Point* self, double x, double y) const {
    fns_.ctor_dd(self VXA_EDX_ARG, x, y);
}
void Library::CtorIII(Point* self, int a, int b, int c) const {
    fns_.ctor_iii(self VXA_EDX_ARG, a, b, c);
}
Point* Library::Assign(Point* self, const Point* other) const {
    return fns_.assign(self VXA_EDX_ARG, other);
}
int Library::Equal(Point* self, Point* other) const {
    return fns_.equal(self VXA_EDX_ARG, other);
}
void Library::Sub(Point* self, Point* other, Point* result) const {
#if defined(_WIN32)
    // The hidden result pointer comes second, after the object and before the operand, so swapping
    // the last two arguments would still compile but make the DLL write into `other`.
    fns_.sub(self VXA_EDX_ARG, result, other);
#else
    *result = fns_.sub(self, other);
#endif
}
double Library::Distance(Point* self, Point* other) const {
    return fns_.distance(self VXA_EDX_ARG, other);
}
double Library::Modulo(Point* self) const {
    return fns_.modulo(self VXA_EDX_ARG);
}
double Library::ModuloSquare(Point* self) const {
    return fns_.modulo_square(self VXA_EDX_ARG);
}
void Library::SetPoint(Point* self, double x, double y) const {
    fns_.set_point(self VXA_EDX_ARG, x, y);
}
int Library::ValidPoints(double x1, double y1, double r1, double x2, double y2, double r2) const {
    return fns_.valid(x1, y1, r1, x2, y2, r2);
}
// The centres stay Point values and are not split into doubles: 64-bit Windows passes a 16-byte
// struct as a pointer to a copy, unlike two separate doubles.
int Library::TypeIntersectCircles(Point c1, double r1, Point c2, double r2) const {
    return fns_.type(c1, r1, c2, r2);
}
int Library::IntersectCircles(Point c1, double r1, Point c2, double r2, Point* out,
                              Point* ref) const {
    return fns_.circles(c1, r1, c2, r2, out, ref);
}
// `out` needs room for two points, since the entry list gives this call four PtOut doubles, slot0
// and slot1, against two for IntersectCircles.
int Library::IntersectCircleLine(double cx, double cy, double r, double x1, double y1, double x2,
                                 double y2, Point* out, Point* ref) const {
    return fns_.line(cx, cy, r, x1, y1, x2, y2, out, ref);
}

} // namespace vxcompare
