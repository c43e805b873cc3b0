/* SPDX-License-Identifier: MIT
 * Copyright (c) 2026 The Vardimox authors
 *
 * A host that loads the library at run time, by name, and finds the circle
 * routines by their plain names. It is not linked against the library and
 * needs only the record layout from the header.
 *
 *   vardimox-loader [LIBRARY]   (default: libVardimox.so.1) */
#include <Vardimox.h>

#include "shortest.h"

#include <dlfcn.h>
#include <stdio.h>

typedef int (*IntersectCirclesFn)(CFloatPoint, double, CFloatPoint, double, CFloatPoint*,
                                  CFloatPoint*);
typedef int (*TypeIntersectCirclesFn)(CFloatPoint, double, CFloatPoint, double);

int main(int argc, char** argv) {
    const char* name = argc > 1 ? argv[1] : "libVardimox.so.1";
    void* library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    IntersectCirclesFn intersect;
    TypeIntersectCirclesFn relation;
    CFloatPoint c1 = {0.0, 0.0};
    CFloatPoint c2 = {6.0, 0.0};
    CFloatPoint crossing;
    char bx[32];
    char by[32];
    int found;

    if (library == NULL) {
        fprintf(stderr, "vardimox-loader: %s\n", dlerror());
        return 1;
    }
    /* The C standard has no conversion from object to function pointer;
     * POSIX guarantees this one. */
    *(void**)&intersect = dlsym(library, "IntersectCircles");
    *(void**)&relation = dlsym(library, "TypeIntersectCircles");
    if (intersect == NULL || relation == NULL) {
        fprintf(stderr, "vardimox-loader: %s lacks the circle routines\n", name);
        dlclose(library);
        return 1;
    }
    printf("loaded %s\n", name);
    printf("TypeIntersectCircles: %d\n", relation(c1, 5.0, c2, 4.0));
    found = intersect(c1, 5.0, c2, 4.0, &crossing, NULL);
    if (found) {
        printf("IntersectCircles: (%s, %s)\n", vardimox_shortest(crossing.x, bx),
               vardimox_shortest(crossing.y, by));
    }
    dlclose(library);
    return found ? 0 : 1;
}
