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

#include <vardimox_entries.h>

namespace vxcompare {

// The record layout of CFloatPoint: two doubles, x then y.
struct Point {
    double x;
    double y;
};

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

    // The entry points as bound, each typed as the host calls it
    // (tools/entry/vardimox_entries.h).
    typedef Point P;
    struct Fns {
#define VXC_FIELD(id, field, ret, conv, params) ret(conv* field) params = nullptr;
        VARDIMOX_ENTRY_TYPES(VXC_FIELD)
#undef VXC_FIELD
    };
    Fns fns_;
};

} // namespace vxcompare

#endif
