// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// One build of the library, loaded at run time by path, with its fourteen
// entry points found by their exported names and called exactly as a host
// calls them: dlopen/dlsym on Linux, LoadLibrary/GetProcAddress on Windows.
// Each library is loaded in place, alone, by a worker process of its own
// (worker.h), so two files of one name (two Vardimox.dll) never meet in one
// process and no copy of either is made.
#ifndef VARDIMOX_TOOLS_LOADER_LIBRARY_H
#define VARDIMOX_TOOLS_LOADER_LIBRARY_H

#include <string>

namespace vxcompare {

// The record layout of CFloatPoint: two doubles, x then y.
struct Point {
    double x;
    double y;
};

// The members are called through plain function pointers with the object
// as an explicit first argument. On 32-bit Windows the members are
// __thiscall (this in ECX, the callee pops the stack arguments, a returned
// point written through a hidden pointer that is the first stack argument):
// __fastcall with an unused second argument in EDX is the same convention,
// and every Windows compiler can name it for a free function pointer.
#if defined(_WIN32) && !defined(_WIN64)
#define VXC_MEMBER __fastcall
#define VXC_EDX , int
#define VXC_EDX_ARG , 0
#else
#define VXC_MEMBER
#define VXC_EDX
#define VXC_EDX_ARG
#endif
#if defined(_WIN32)
#define VXC_CDECL __cdecl
#else
#define VXC_CDECL
#endif

#if defined(_WIN32)
// The system's text for a Windows error code, its inserts ("%1" and the
// like, which the system's texts use for the file a call was about) filled
// with `file`, without the closing period and line end: "Bad EXE format for
// C:\\x.dll", never "Bad EXE format for %1". "error N" when the system has
// no text for the code. One text for every tool that reports a Windows error.
std::string WindowsErrorText(unsigned long code, const std::string& file);
#endif

// Whether `path` may be handed to a loader: an existing regular file, readable,
// of at most kMaxLibraryBytes. Empty if so, else what it is ("a directory",
// "a FIFO (named pipe)", "a character device", ...), said at once, before any
// process reads it.
constexpr unsigned long long kMaxLibraryBytes = 256ULL << 20;
std::string CheckLibraryFile(const std::string& path);

class Library {
  public:
    // Loads the library at `path`; on failure error() says why.
    explicit Library(const std::string& path);
    ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    const std::string& path() const { return path_; }

    // The entry points, each as the host sees it.
    void CtorVoid(Point* self) const;
    void CtorDD(Point* self, double x, double y) const;
    void CtorIII(Point* self, int a, int b, int c) const;
    Point* Assign(Point* self, const Point* other) const;
    int Equal(Point* self, Point* other) const;
    void Sub(Point* self, Point* other, Point* result) const;
    double Distance(Point* self, Point* other) const;
    double Modulo(Point* self) const;
    double ModuloSquare(Point* self) const;
    void SetPoint(Point* self, double x, double y) const;
    int ValidPoints(double x1, double y1, double r1, double x2, double y2, double r2) const;
    int TypeIntersectCircles(Point c1, double r1, Point c2, double r2) const;
    int IntersectCircles(Point c1, double r1, Point c2, double r2, Point* out, Point* ref) const;
    int IntersectCircleLine(double cx, double cy, double r, double x1, double y1, double x2,
                            double y2, Point* out, Point* ref) const;

    // The file this library's atan comes from, as it was loaded (the C
    // runtime of its math), and that runtime's version where it can be told;
    // empty when the file cannot be told.
    std::string MathRuntime(std::string* version) const;

  private:
    void* Find(const char* name);
    void Load();

    std::string path_;
    std::string error_;
    void* handle_ = nullptr;

    void*(VXC_MEMBER* ctor_void_)(Point* VXC_EDX) = nullptr;
    void*(VXC_MEMBER* ctor_dd_)(Point* VXC_EDX, double, double) = nullptr;
    void*(VXC_MEMBER* ctor_iii_)(Point* VXC_EDX, int, int, int) = nullptr;
    Point*(VXC_MEMBER* assign_)(Point* VXC_EDX, const Point*) = nullptr;
    int(VXC_MEMBER* equal_)(Point* VXC_EDX, Point*) = nullptr;
#if defined(_WIN32)
    // MSVC returns a point through a hidden pointer, after this.
    Point*(VXC_MEMBER* sub_)(Point* VXC_EDX, Point*, Point*) = nullptr;
#else
    // The Itanium ABI returns a trivially copyable pair of doubles in
    // registers, as a plain struct is returned.
    Point (*sub_)(Point*, Point*) = nullptr;
#endif
    double(VXC_MEMBER* distance_)(Point* VXC_EDX, Point*) = nullptr;
    double(VXC_MEMBER* modulo_)(Point* VXC_EDX) = nullptr;
    double(VXC_MEMBER* modulo_square_)(Point* VXC_EDX) = nullptr;
    void(VXC_MEMBER* set_point_)(Point* VXC_EDX, double, double) = nullptr;
    int(VXC_CDECL* valid_)(double, double, double, double, double, double) = nullptr;
    int(VXC_CDECL* type_)(Point, double, Point, double) = nullptr;
    int(VXC_CDECL* circles_)(Point, double, Point, double, Point*, Point*) = nullptr;
    int(VXC_CDECL* line_)(double, double, double, double, double, double, double, Point*,
                          Point*) = nullptr;
};

} // namespace vxcompare

#endif
