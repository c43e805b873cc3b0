/* SPDX-License-Identifier: MIT
 * Copyright (c) 2026 The Vardimox authors
 *
 * A host that loads the library at run time, by name, and finds the circle
 * routines by their plain names. It is not linked against the library and
 * needs only the record layout from the header.
 *
 *   vardimox-loader [LIBRARY]   (default: libVardimox.so.1)
 *   vardimox-loader --help */
#include <Vardimox.h>

#include "shortest.h"

#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

typedef int (*IntersectCirclesFn)(CFloatPoint, double, CFloatPoint, double, CFloatPoint*,
                                  CFloatPoint*);
typedef int (*TypeIntersectCirclesFn)(CFloatPoint, double, CFloatPoint, double);

int main(int argc, char** argv) {
    const char* name = argc > 1 ? argv[1] : "libVardimox.so.1";
    void* library;
    IntersectCirclesFn intersect;
    TypeIntersectCirclesFn relation;
    CFloatPoint c1 = {0.0, 0.0};
    CFloatPoint c2 = {6.0, 0.0};
    CFloatPoint crossing;
    char bx[32];
    char by[32];
    int found;

    if (argc > 2 || (argc == 2 && argv[1][0] == '-')) {
        const int help = strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0;
        fprintf(help ? stdout : stderr, "usage: vardimox-loader [LIBRARY]   (default: %s)\n",
                "libVardimox.so.1");
        return help && argc == 2 ? 0 : 2;
    }
    library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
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
