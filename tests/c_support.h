/* SPDX-License-Identifier: MIT */
/* Helpers the C tests share: a failure counter, whole-file I/O, plates. */
#ifndef PLATEBEND_TESTS_C_SUPPORT_H
#define PLATEBEND_TESTS_C_SUPPORT_H

#include <stdio.h>
#include <stdlib.h>

#include "platebend.h"

#if defined(_WIN32)
#  include <direct.h>
#  include <io.h>
/* On Windows the mode is dropped because _mkdir takes only the path, so the tests call mkdir the
   same way on both platforms. */
#  define mkdir(path, mode) _mkdir(path)
#endif

#if defined(__GNUC__)
#  define C_SUPPORT_UNUSED __attribute__((unused))
#else
#  define C_SUPPORT_UNUSED
#endif

/* Each file that includes this header gets its own counter, starting at zero; CHECK raises it and
   the tests' exit status comes from it. */
static int failures C_SUPPORT_UNUSED = 0;

/* A failed check is reported with its file, line and condition text and then counted, but the test
   carries on; the do/while(0) makes the macro a single statement, even after an if. */
#define CHECK(condition)                                                                \
    do {                                                                                \
        if (!(condition)) {                                                             \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            ++failures;                                                                 \
        }                                                                               \
    } while (0)

static C_SUPPORT_UNUSED void write_text(const char* path, const char* text) {
    FILE* f = fopen(path, "wb");
    if (f == NULL) {
        perror(path);
        /* A file that cannot be written ends the test with status 2, the status these tests use
           for setup or I/O trouble. */
        exit(2);
    }
    fputs(text, f);
    fclose(f);
}

/* Reads a whole file into a malloc'd, NUL-terminated buffer; NULL if it
 * does not exist. */
static C_SUPPORT_UNUSED char* read_all(const char* path, long* size) {
    FILE* f = fopen(path, "rb");
    char* bytes;
    if (f == NULL) return NULL;
    fseek(f, 0, SEEK_END);
    *size = ftell(f);
    fseek(f, 0, SEEK_SET);
    bytes = (char*)malloc((size_t)*size + 1);
    if (bytes == NULL) exit(2);
    /* On a short read *size becomes -1 and the buffer an empty string, so a caller comparing sizes
       sees a mismatch rather than partial bytes. */
    if (fread(bytes, 1, (size_t)*size, f) != (size_t)*size) *size = -1;
    /* The extra byte allocated above holds the terminator, so the buffer can also be read as text. */
    bytes[*size < 0 ? 0 : *size] = 0;
    fclose(f);
    return bytes;
}

/* A plate's input file in the documented layout. */
static C_SUPPORT_UNUSED void write_plate(const char* path, const platebend_plate* p) {
    char text[1024];
    /* Each double is written with %.17g, which reads back exactly, so a file run solves the same
       plate as the in-memory one. */
    snprintf(text, sizeof text,
             "plate\n\t\t%d\n\t\t%d\n\t\t%.17g\n\t\t%.17g\n\t\t%.17g\n\t\t%.17g\n\t\t%.17g\n"
             "\t\t%.17g\n\t\t%d\n",
             (int)p->load_kind, (int)p->edge_kind, p->e, p->nu, p->h, p->load, p->r1, p->r2,
             (int)p->ndiv);
    write_text(path, text);
}

/* The typical steel plate: pressure, edge 0, radii 10 and 100, 50 rows. */
static const char typical_plate_text[] C_SUPPORT_UNUSED =
    "steel plate\tnote\tvalue\n"
    "load kind\t1 = pressure\t1\n"
    "edge\t0\t0\n"
    "E\tN/mm2\t206000\n"
    "nu\t-\t0.3\n"
    "h\tmm\t10\n"
    "q\tN/mm2\t0.1\n"
    "r1\tmm\t10\n"
    "r2\tmm\t100\n"
    "ndiv\t-\t50\n";

/* The table's header line: CP932 labels, CR LF. */
static const unsigned char table_header[50] C_SUPPORT_UNUSED = {
    0x94, 0xBC, 0x8C, 0x61, 0x09, 0x95, 0xCF, 0x88, 0xCA, 0x09, 0x8C, 0x58, 0x8E,
    0xCE, 0x09, 0x8B, 0xC8, 0x97, 0xA6, 0x09, 0xD3, 0xB0, 0xD2, 0xDD, 0xC4, 0x4D,
    0x72, 0x09, 0x89, 0x9E, 0x97, 0xCD, 0x83, 0xD0, 0x72, 0x09, 0x83, 0x73, 0x83,
    0x62, 0x83, 0x60, 0x8C, 0xEB, 0x8D, 0xB7, 0x50, 0x65, 0x0D, 0x0A};

#endif
