// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
#include "library.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>
#endif

namespace vxcompare {

namespace {

// The exported names of the members under each platform's encoding.
#if defined(_WIN64)
constexpr Entry kNames = {
    "??0CFloatPoint@@QEAA@XZ",
    "??0CFloatPoint@@QEAA@NN@Z",
    "??0CFloatPoint@@QEAA@HHH@Z",
    "??4CFloatPoint@@QEAAAEAV0@AEBV0@@Z",
    "??8CFloatPoint@@QEAAHAEAV0@@Z",
    "??GCFloatPoint@@QEAA?AV0@AEAV0@@Z",
    "?Distance@CFloatPoint@@QEAANAEAV1@@Z",
    "?GetModulo@CFloatPoint@@QEAANXZ",
    "?GetModuloSquare@CFloatPoint@@QEAANXZ",
    "?SetPoint@CFloatPoint@@QEAAXNN@Z",
};
#elif defined(_WIN32)
// In these 32-bit names QAE marks a __thiscall member. The strings fill Entry by position, so
// their order must stay that of its fields.
constexpr Entry kNames = {
    "??0CFloatPoint@@QAE@XZ",
    "??0CFloatPoint@@QAE@NN@Z",
    "??0CFloatPoint@@QAE@HHH@Z",
    "??4CFloatPoint@@QAEAAV0@ABV0@@Z",
    "??8CFloatPoint@@QAEHAAV0@@Z",
    "??GCFloatPoint@@QAE?AV0@AAV0@@Z",
    "?Distance@CFloatPoint@@QAENAAV1@@Z",
    "?GetModulo@CFloatPoint@@QAENXZ",
    "?GetModuloSquare@CFloatPoint@@QAENXZ",
    "?SetPoint@CFloatPoint@@QAEXNN@Z",
};
#else
// The constructors are named by their C1 (complete object) form, and the letters after E are the
// parameters: dd for two doubles, iii for three ints.
constexpr Entry kNames = {
    "_ZN11CFloatPointC1Ev",
    "_ZN11CFloatPointC1Edd",
    "_ZN11CFloatPointC1Eiii",
    "_ZN11CFloatPointaSERKS_",
    "_ZN11CFloatPointeqERS_",
    "_ZN11CFloatPointmiERS_",
    "_ZN11CFloatPoint8DistanceERS_",
    "_ZN11CFloatPoint9GetModuloEv",
    "_ZN11CFloatPoint15GetModuloSquareEv",
    "_ZN11CFloatPoint8SetPointEdd",
};
#endif

// Splits at either kind of slash on every platform: "a/b\c.dll" gives "c.dll", and a path without
// one comes back whole.
std::string BaseName(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Copies `from` to `to`; false if either cannot be opened or written.
bool CopyBytes(const std::string& from, const std::string& to, std::string* why) {
    std::FILE* in = std::fopen(from.c_str(), "rb");
    if (in == nullptr) {
        *why = std::strerror(errno);
        return false;
    }
    std::FILE* out = std::fopen(to.c_str(), "wb");
    if (out == nullptr) {
        *why = "cannot write a private copy at " + to;
        std::fclose(in);
        return false;
    }
    char buf[65536];
    size_t n;
    bool ok = true;
    while ((n = std::fread(buf, 1, sizeof buf, in)) > 0) {
        // Once a write falls short, ok stays false and the remaining blocks are read but not
        // written.
        ok = ok && std::fwrite(buf, 1, n, out) == n;
    }
    // fread returns 0 both at the end of the file and on an error; only ferror tells them apart.
    ok = ok && !std::ferror(in);
    std::fclose(in);
    // fclose flushes the last buffered bytes, so a full disk may show up only here. It stands
    // before && so that the file is closed even when ok is already false.
    ok = (std::fclose(out) == 0) && ok;
    if (!ok) {
        *why = "cannot copy it to " + to;
    }
    return ok;
}

// Shared by all Library objects of the process and raised before use, so the first copy is number
// 1.
int copies = 0;

} // namespace

Library::Library(const std::string& path) : path_(path) {
    Load();
}

// Copies the library to a temporary file, loads the copy and binds its exports. A loader hands
// back the module it already has for a file loaded before, so a separate file gives each object
// its own instance, static data included. Each early return leaves its reason in error_ and skips
// the binding.
void Library::Load() {
    std::string why;
#if defined(_WIN32)
    char dir[MAX_PATH];
    const DWORD n = GetTempPathA(sizeof dir, dir);
    // A result of sizeof dir or more is the size the path would have needed, not a length written.
    if (n == 0 || n >= sizeof dir) {
        error_ = "no temporary folder for a private copy";
        return;
    }
    // The folder already ends in a backslash. Process 4120 loading "x.dll" first gets
    // "vardimox-compare-4120-1-x.dll".
    copy_ = std::string(dir) + "vardimox-compare-" + std::to_string(GetCurrentProcessId()) + "-" +
            std::to_string(++copies) + "-" + BaseName(path_);
    if (!CopyBytes(path_, copy_, &why)) {
        error_ = "cannot read '" + path_ + "': " + why;
        copy_.clear();
        return;
    }
    // From here copy_ keeps its value on success and failure alike: Windows does not delete a
    // mapped DLL, so the destructor removes the file.
    handle_ = LoadLibraryA(copy_.c_str());
    if (handle_ == nullptr) {
        char text[512] = "";
        FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                       GetLastError(), 0, text, sizeof text, nullptr);
        error_ = "cannot load '" + path_ + "' as a library: " + text;
        // System messages end in a line break, which would split the error line.
        while (!error_.empty() && (error_.back() == '\n' || error_.back() == '\r')) {
            error_.pop_back();
        }
        return;
    }
#else
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/vardimox-compare-XXXXXX";
    // mkstemp replaces the six X in place, hence the writable buffer, and creates an empty file
    // that serves only to obtain the name.
    int fd = mkstemp(&pattern[0]);
    if (fd < 0) {
        error_ = "no temporary folder for a private copy";
        return;
    }
    close(fd);
    copy_ = pattern + "-" + std::to_string(++copies) + "-" + BaseName(path_);
    unlink(pattern.c_str());
    if (!CopyBytes(path_, copy_, &why)) {
        error_ = "cannot read '" + path_ + "': " + why;
        unlink(copy_.c_str());
        copy_.clear();
        return;
    }
    // RTLD_NOW makes an unresolved symbol fail here instead of in a later call; RTLD_LOCAL keeps
    // this copy's symbols from resolving those of libraries loaded afterwards.
    handle_ = dlopen(copy_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        const char* reason = dlerror();
        std::string text = reason != nullptr ? reason : "unknown error";
        // dlerror names the private copy; the user gave the original.
        const size_t at = text.find(copy_);
        if (at != std::string::npos) {
            text.replace(at, copy_.size(), path_);
        }
        error_ = "cannot load '" + path_ + "' as a library: " + text;
        return;
    }
    // Mapped now: the copy's name is no longer needed.
    unlink(copy_.c_str());
    // An empty copy_ tells the destructor that there is no file left to remove.
    copy_.clear();
#endif

    auto bind = [&](auto& fn, const char* name) {
        void* p = Find(name);
        // Copies the address bit for bit, since a void* does not convert implicitly to a function
        // pointer. A missing export leaves fn null.
        std::memcpy(&fn, &p, sizeof p);
    };
    bind(ctor_void_, kNames.ctor_void);
    bind(ctor_dd_, kNames.ctor_dd);
    bind(ctor_iii_, kNames.ctor_iii);
    bind(assign_, kNames.assign);
    bind(equal_, kNames.equal);
    bind(sub_, kNames.sub);
    bind(distance_, kNames.distance);
    bind(modulo_, kNames.modulo);
    bind(modulo_square_, kNames.modulo_square);
    bind(set_point_, kNames.set_point);
    // These four are looked up by plain names, so the library must export them with C linkage.
    bind(valid_, "ValidPoints");
    bind(type_, "TypeIntersectCircles");
    bind(circles_, "IntersectCircles");
    bind(line_, "IntersectCircleLine");
}

void* Library::Find(const char* name) {
#if defined(_WIN32)
    void* p = reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
#else
    void* p = dlsym(handle_, name);
#endif
    // The first missing name starts the message and later ones are appended, as in "'a.so' does
    // not export ValidPoints, IntersectCircles". Binding does not stop at the first, so one load
    // reports them all.
    if (p == nullptr && error_.empty()) {
        error_ = "'" + path_ + "' does not export " + name;
    } else if (p == nullptr) {
        error_ += std::string(", ") + name;
    }
    return p;
}

// Unloads before deleting, the order Windows needs. Elsewhere copy_ is still set only when dlopen
// failed.
Library::~Library() {
    if (handle_ != nullptr) {
#if defined(_WIN32)
        FreeLibrary(static_cast<HMODULE>(handle_));
#else
        dlclose(handle_);
#endif
    }
    if (!copy_.empty()) {
#if defined(_WIN32)
        DeleteFileA(copy_.c_str());
#else
        unlink(copy_.c_str());
#endif
    }
}

// Like the wrappers below, calls its pointer unchecked, so every export must have been found
// first. The caller provides the storage for self. VXC_EDX_ARG follows self without a comma, so it
// must expand to nothing or bring its own.
void Library::CtorVoid(Point* self) const {
    ctor_void_(self VXC_EDX_ARG);
}
void Library::CtorDD(Point* self, double x, double y) const {
    ctor_dd_(self VXC_EDX_ARG, x, y);
}
void Library::CtorIII(Point* self, int a, int b, int c) const {
    ctor_iii_(self VXC_EDX_ARG, a, b, c);
}
// The export returns a reference, which is passed back as an address and so is read here as a
// pointer.
Point* Library::Assign(Point* self, const Point* other) const {
    return assign_(self VXC_EDX_ARG, other);
}
int Library::Equal(Point* self, Point* other) const {
    return equal_(self VXC_EDX_ARG, other);
}
void Library::Sub(Point* self, Point* other, Point* result) const {
#if defined(_WIN32)
    // A Windows member function returns a class object through a hidden pointer placed right after
    // this, so result comes before other. In the other branch the compiler handles the return from
    // the pointer's declared type.
    sub_(self VXC_EDX_ARG, result, other);
#else
    *result = sub_(self, other);
#endif
}
double Library::Distance(Point* self, Point* other) const {
    return distance_(self VXC_EDX_ARG, other);
}
double Library::Modulo(Point* self) const {
    return modulo_(self VXC_EDX_ARG);
}
double Library::ModuloSquare(Point* self) const {
    return modulo_square_(self VXC_EDX_ARG);
}
void Library::SetPoint(Point* self, double x, double y) const {
    set_point_(self VXC_EDX_ARG, x, y);
}
int Library::ValidPoints(double x1, double y1, double r1, double x2, double y2, double r2) const {
    return valid_(x1, y1, r1, x2, y2, r2);
}
// The centres go by value, so Point must have the size and layout of the library's own class.
int Library::TypeIntersectCircles(Point c1, double r1, Point c2, double r2) const {
    return type_(c1, r1, c2, r2);
}
int Library::IntersectCircles(Point c1, double r1, Point c2, double r2, Point* out,
                              Point* ref) const {
    return circles_(c1, r1, c2, r2, out, ref);
}
int Library::IntersectCircleLine(double cx, double cy, double r, double x1, double y1, double x2,
                                 double y2, Point* out, Point* ref) const {
    return line_(cx, cy, r, x1, y1, x2, y2, out, ref);
}

} // namespace vxcompare
