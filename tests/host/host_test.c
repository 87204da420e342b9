/* SPDX-License-Identifier: MIT */
/*
 * The library as a host sees it: dlopen, dlsym("main1"), a call in a
 * directory, and the file that call leaves behind.
 *
 *   platebend_host_test LIBRARY SCRATCH_DIR
 */
#include <dlfcn.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platebend.h"

#if defined(__x86_64__) || defined(__i386__)
#  include <xmmintrin.h>
#endif

#include "c_support.h"

static long count_crlf(const char* bytes, long size) {
    long i, n = 0;
    for (i = 1; i < size; ++i) n += (bytes[i] == '\n' && bytes[i - 1] == '\r');
    return n;
}

int main(int argc, char** argv) {
    void* library;
    void (*entry)(void);
    char *first, *second, *line;
    long first_size = 0, second_size = 0;

    if (argc != 3) return 2;
    library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    CHECK(library != NULL);
    if (library == NULL) return 1;
    *(void**)(&entry) = dlsym(library, "main1");
    CHECK(entry != NULL);
    CHECK(dlsym(library, "DllMain") == NULL);
    if (entry == NULL) return 1;
    /* The header's declaration and the loaded symbol are the same function type. */
    {
        void (*declared)(void) = main1;
        (void)declared;
    }

    mkdir(argv[2], 0755);
    CHECK(chdir(argv[2]) == 0);
    remove("OUT_M.xls");

    /* The typical plate: header, 50 sampled rows, closing row. */
    write_text("IN_FM.txt", typical_plate_text);
    entry();
    first = read_all("OUT_M.xls", &first_size);
    CHECK(first != NULL);
    if (first == NULL) return 1;
    CHECK(first_size > 50 && memcmp(first, table_header, sizeof table_header) == 0);
    CHECK(count_crlf(first, first_size) == 52);
    line = first + sizeof table_header;
    CHECK(strncmp(line, "10.000000\t0.000000\t0.000000\t", 28) == 0);
    CHECK(strstr(first, "\r\n100.000000\t") != NULL);

    /* A second call in the same process writes the same bytes. */
    entry();
    second = read_all("OUT_M.xls", &second_size);
    CHECK(second != NULL && second_size == first_size &&
          memcmp(first, second, (size_t)first_size) == 0);

#if defined(__x86_64__) || defined(__i386__)
    /* A host running with traps on division by zero and invalid operations,
     * flush-to-zero, denormals-are-zero and rounding toward zero gets the
     * same table, no trap on a plate that divides by zero, and its own
     * environment back. */
    {
        const unsigned hostile =
            (0x1F80u & ~((1u << 7) | (1u << 9))) | (3u << 13) | (1u << 15) | (1u << 6);
        char* third;
        long third_size = 0;
        _mm_setcsr(hostile);
        entry();
        CHECK((_mm_getcsr() & ~0x3Fu) == hostile);
        _mm_setcsr(0x1F80u);
        third = read_all("OUT_M.xls", &third_size);
        CHECK(third != NULL && third_size == first_size &&
              memcmp(first, third, (size_t)first_size) == 0);
        free(third);

        write_text("IN_FM.txt", "t\n\t\t1\n\t\t0\n\t\t1\n\t\t0.3\n\t\t1\n\t\t1\n\t\t0\n\t\t2\n\t\t5\n");
        _mm_setcsr(hostile);
        entry();
        CHECK((_mm_getcsr() & ~0x3Fu) == hostile);
        _mm_setcsr(0x1F80u);
        CHECK(access("OUT_M.xls", F_OK) == 0);
    }
#endif

    /* An unknown edge code removes the table and writes none. */
    write_text("IN_FM.txt", "t\n\t\t1\n\t\t5\n\t\t1\n\t\t0.3\n\t\t1\n\t\t1\n\t\t1\n\t\t2\n\t\t5\n");
    entry();
    CHECK(access("OUT_M.xls", F_OK) != 0 && errno == ENOENT);

    /* No input file: nothing is written, nothing crashes. */
    remove("IN_FM.txt");
    entry();
    CHECK(access("OUT_M.xls", F_OK) != 0);

    free(first);
    free(second);
    if (failures == 0) printf("host test: all checks passed\n");
    return failures == 0 ? 0 : 1;
}
