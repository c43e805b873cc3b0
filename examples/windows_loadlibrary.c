/* SPDX-License-Identifier: MIT
 * Copyright (c) 2026 The Vardimox authors
 *
 * A Windows host in C that loads Vardimox.dll by name (LoadLibrary) and
 * calls each of its fourteen entry points through GetProcAddress: the ten
 * members of CFloatPoint by their decorated MSVC names (docs/windows.md has
 * the table for x86 and x64), the four circle routines by their plain names.
 * It links nothing of the library and needs only the header's record layout.
 *
 * Built with Visual Studio, clang-cl or MinGW-w64, for the DLL's architecture:
 *   cl /nologo /W4 /I include examples\windows_loadlibrary.c
 *   i686-w64-mingw32-gcc -std=c99 -msse2 -mfpmath=sse -I include \
 *       examples/windows_loadlibrary.c -o windows_loadlibrary.exe
 *   windows_loadlibrary [DLL]      (default: Vardimox.dll, found as Windows
 *                                   finds a DLL: the program's folder first)
 * Exit status: 0 every entry point found and called, 1 otherwise. */
#include <Vardimox.h>

#include <stdio.h>
#include <string.h>
#include <windows.h>

/* A member is called through a plain function pointer with the object as an
 * explicit first argument. On x86 the members are __thiscall: the object in
 * ECX, the callee pops the stack arguments. __fastcall with an unused second
 * argument (EDX) is the same convention, and C can name it. A member that
 * returns a CFloatPoint writes it through a hidden pointer that comes right
 * after the object, and returns that pointer. On x64 there is one calling
 * convention, with the object first. */
#if defined(_WIN64)
#define MEMBER
#define EDX
#define EDX_ARG
#define NAME(x86, x64) x64
#else
#define MEMBER __fastcall
#define EDX , void*
#define EDX_ARG , NULL
#define NAME(x86, x64) x86
#endif

typedef void*(MEMBER* CtorVoid)(CFloatPoint* EDX);
typedef void*(MEMBER* CtorXY)(CFloatPoint* EDX, double, double);
typedef void*(MEMBER* CtorIII)(CFloatPoint* EDX, int, int, int);
typedef CFloatPoint*(MEMBER* Assign)(CFloatPoint* EDX, const CFloatPoint*);
typedef int(MEMBER* Equal)(CFloatPoint* EDX, CFloatPoint*);
typedef CFloatPoint*(MEMBER* Minus)(CFloatPoint* EDX, CFloatPoint* result, CFloatPoint*);
typedef double(MEMBER* Distance)(CFloatPoint* EDX, CFloatPoint*);
typedef double(MEMBER* Modulo)(CFloatPoint* EDX);
typedef void(MEMBER* SetPoint)(CFloatPoint* EDX, double, double);
typedef int(__cdecl* ValidPointsFn)(double, double, double, double, double, double);
typedef int(__cdecl* TypeFn)(CFloatPoint, double, CFloatPoint, double);
typedef int(__cdecl* CirclesFn)(CFloatPoint, double, CFloatPoint, double, CFloatPoint*,
                                CFloatPoint*);
typedef int(__cdecl* LineFn)(double, double, double, double, double, double, double, CFloatPoint*,
                             CFloatPoint*);

static HMODULE dll;
static int missing;

/* The entry point of that name, or NULL after saying it is missing. */
static FARPROC Find(const char* name) {
    FARPROC f = GetProcAddress(dll, name);
    if (f == NULL) {
        fprintf(stderr, "windows_loadlibrary: no entry point %s\n", name);
        missing = 1;
    }
    return f;
}

/* Stores the entry point into a function pointer of its own type, through
 * memcpy: C has no conversion between function pointer types that every
 * compiler accepts without a warning. */
static void Bind(void* var, const char* name) {
    FARPROC f = Find(name);
    memcpy(var, &f, sizeof f);
}
#define BIND(var, name) Bind(&(var), name)

int main(int argc, char** argv) {
    const char* path = argc > 1 ? argv[1] : "Vardimox.dll";
    CtorVoid ctor_void;
    CtorXY ctor_xy;
    CtorIII ctor_iii;
    Assign assign;
    Equal equal;
    Minus minus;
    Distance distance;
    Modulo modulo, modulo_square;
    SetPoint set_point;
    ValidPointsFn valid_points;
    TypeFn type;
    CirclesFn circles;
    LineFn line;
    CFloatPoint a, b, c, d, out[2], ref;
    int n;

    dll = LoadLibraryA(path);
    if (dll == NULL) {
        fprintf(stderr, "windows_loadlibrary: cannot load %s (error %lu)\n", path,
                (unsigned long)GetLastError());
        return 1;
    }
    BIND(ctor_void, NAME("??0CFloatPoint@@QAE@XZ", "??0CFloatPoint@@QEAA@XZ"));
    BIND(ctor_xy, NAME("??0CFloatPoint@@QAE@NN@Z", "??0CFloatPoint@@QEAA@NN@Z"));
    BIND(ctor_iii, NAME("??0CFloatPoint@@QAE@HHH@Z", "??0CFloatPoint@@QEAA@HHH@Z"));
    BIND(assign, NAME("??4CFloatPoint@@QAEAAV0@ABV0@@Z", "??4CFloatPoint@@QEAAAEAV0@AEBV0@@Z"));
    BIND(equal, NAME("??8CFloatPoint@@QAEHAAV0@@Z", "??8CFloatPoint@@QEAAHAEAV0@@Z"));
    BIND(minus, NAME("??GCFloatPoint@@QAE?AV0@AAV0@@Z", "??GCFloatPoint@@QEAA?AV0@AEAV0@@Z"));
    BIND(distance,
         NAME("?Distance@CFloatPoint@@QAENAAV1@@Z", "?Distance@CFloatPoint@@QEAANAEAV1@@Z"));
    BIND(modulo, NAME("?GetModulo@CFloatPoint@@QAENXZ", "?GetModulo@CFloatPoint@@QEAANXZ"));
    BIND(modulo_square,
         NAME("?GetModuloSquare@CFloatPoint@@QAENXZ", "?GetModuloSquare@CFloatPoint@@QEAANXZ"));
    BIND(set_point, NAME("?SetPoint@CFloatPoint@@QAEXNN@Z", "?SetPoint@CFloatPoint@@QEAAXNN@Z"));
    BIND(valid_points, "ValidPoints");
    BIND(type, "TypeIntersectCircles");
    BIND(circles, "IntersectCircles");
    BIND(line, "IntersectCircleLine");
    if (missing) {
        FreeLibrary(dll);
        return 1;
    }
    printf("loaded %s\n", path);

    ctor_void(&a EDX_ARG);
    printf("CFloatPoint() = (%.17g, %.17g)\n", a.x, a.y);
    ctor_xy(&a EDX_ARG, 3.0, 4.0);
    ctor_iii(&b EDX_ARG, 1, 0, 2);
    printf("CFloatPoint(3.0, 4.0) = (%.17g, %.17g), CFloatPoint(1, 0, 2) = (%.17g, %.17g)\n", a.x,
           a.y, b.x, b.y);
    assign(&c EDX_ARG, &a);
    printf("operator=: (%.17g, %.17g), operator==: %d\n", c.x, c.y, equal(&c EDX_ARG, &a));
    minus(&a EDX_ARG, &d, &b);
    printf("operator-: (%.17g, %.17g)\n", d.x, d.y);
    printf("Distance: %.17g, GetModulo: %.17g, GetModuloSquare: %.17g\n", distance(&a EDX_ARG, &b),
           modulo(&a EDX_ARG), modulo_square(&a EDX_ARG));
    set_point(&b EDX_ARG, 6.0, 0.0);
    printf("SetPoint(6.0, 0.0): (%.17g, %.17g)\n", b.x, b.y);

    /* Circles of radius 5 about (0, 0) and 4 about (6, 0). */
    ctor_xy(&a EDX_ARG, 0.0, 0.0);
    ctor_xy(&ref EDX_ARG, 0.0, 10.0);
    printf("ValidPoints: %d\n", valid_points(0.0, 0.0, 5.0, 6.0, 0.0, 4.0));
    printf("TypeIntersectCircles: %d\n", type(a, 5.0, b, 4.0));
    n = circles(a, 5.0, b, 4.0, &out[0], &ref);
    printf("IntersectCircles: %d (%.17g, %.17g)\n", n, out[0].x, out[0].y);
    n = line(0.0, 0.0, 5.0, -10.0, 3.0, 10.0, 3.0, out, &ref);
    printf("IntersectCircleLine: %d (%.17g, %.17g) (%.17g, %.17g)\n", n, out[0].x, out[0].y,
           out[1].x, out[1].y);
    FreeLibrary(dll);
    return 0;
}
