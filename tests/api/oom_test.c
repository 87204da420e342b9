/* SPDX-License-Identifier: MIT */
/* A host whose memory runs out: every allocation from the n-th on fails, for
 * every n a call reaches. Each call must come back (no abort), with success
 * or a status that says what failed, and a failed file run leaves no table:
 * neither a stale one nor a part of its own, and no temporary file.
 *
 *   platebend_oom_test SCRATCH_DIR
 *
 * The allocator below replaces malloc for the whole process (glibc), so it
 * cannot run under the sanitizers, which replace it themselves. */
#define _GNU_SOURCE
#include <dirent.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "c_support.h"

extern void* __libc_malloc(size_t);
extern void* __libc_calloc(size_t, size_t);
extern void* __libc_realloc(void*, size_t);
extern void* __libc_memalign(size_t, size_t);
extern void __libc_free(void*);

static int armed = 0;
static long allowed = 0; /* allocations left before they fail */
static long failed_allocations = 0;

static int take_one(void) {
    if (!armed) return 1;
    if (allowed > 0) {
        --allowed;
        return 1;
    }
    ++failed_allocations;
    errno = ENOMEM;
    return 0;
}

/* Exported, so that the library and the C++ runtime call these. */
#define REPLACES __attribute__((visibility("default")))

REPLACES void* malloc(size_t size) { return take_one() ? __libc_malloc(size) : NULL; }
REPLACES void* calloc(size_t n, size_t size) { return take_one() ? __libc_calloc(n, size) : NULL; }
REPLACES void* realloc(void* p, size_t size) { return take_one() ? __libc_realloc(p, size) : NULL; }
REPLACES void free(void* p) { __libc_free(p); }
REPLACES int posix_memalign(void** out, size_t alignment, size_t size) {
    if (!take_one()) return ENOMEM;
    *out = __libc_memalign(alignment, size);
    return *out != NULL ? 0 : ENOMEM;
}
REPLACES void* aligned_alloc(size_t alignment, size_t size) {
    return take_one() ? __libc_memalign(alignment, size) : NULL;
}
REPLACES void* memalign(size_t alignment, size_t size) {
    return take_one() ? __libc_memalign(alignment, size) : NULL;
}

static void arm(long n) {
    allowed = n;
    failed_allocations = 0;
    armed = 1;
}

static void disarm(void) { armed = 0; }

static int only_input_and_table_or_nothing(int table_expected) {
    DIR* here = opendir(".");
    struct dirent* e;
    int others = 0, table = 0;
    while (here != NULL && (e = readdir(here)) != NULL) {
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
        if (strcmp(e->d_name, "OUT_M.xls") == 0) table = 1;
        else if (strcmp(e->d_name, "IN_FM.txt") != 0) ++others;
    }
    if (here != NULL) closedir(here);
    return others == 0 && table == table_expected;
}

static int acceptable_failure(int status) {
    return status == PLATEBEND_OUT_OF_MEMORY || status == PLATEBEND_INPUT_UNREADABLE ||
           status == PLATEBEND_OUTPUT_FAILED;
}

int main(int argc, char** argv) {
    char* expected;
    long expected_size = 0, n;
    int reached_the_end = 0;
    static platebend_row rows[51];
    platebend_summary summary;
    platebend_case c;
    static platebend_case_row case_rows[101];
    platebend_case_summary case_summary;
    if (argc != 2) return 2;
    mkdir(argv[1], 0755);
    if (chdir(argv[1]) != 0) return 2;
    write_text("IN_FM.txt", typical_plate_text);
    remove("OUT_M.xls");
    main1();
    expected = read_all("OUT_M.xls", &expected_size);
    if (expected == NULL) return 2;

    for (n = 0; !reached_the_end && n < 100000; ++n) {
        int status;
        long size = 0;
        char* got;
        write_text("OUT_M.xls", "stale table of an earlier call");
        arm(n);
        status = platebend_run_files("IN_FM.txt", "OUT_M.xls");
        disarm();
        if (failed_allocations == 0) reached_the_end = 1;
        if (status == PLATEBEND_OK) {
            got = read_all("OUT_M.xls", &size);
            CHECK(got != NULL && size == expected_size && memcmp(got, expected, (size_t)size) == 0);
            free(got);
            CHECK(only_input_and_table_or_nothing(1));
        } else {
            CHECK(acceptable_failure(status));
            CHECK(only_input_and_table_or_nothing(0));
        }
        if (failures > 0) {
            fprintf(stderr, "with allocation %ld failing: status %d\n", n, status);
            break;
        }
    }
    CHECK(reached_the_end);
    printf("platebend_run_files: memory running out at each of %ld allocations\n", n - 1);

    /* main1 says nothing, but leaves the table or none. */
    for (n = 0, reached_the_end = 0; !reached_the_end && failures == 0; ++n) {
        long size = 0;
        char* got;
        write_text("OUT_M.xls", "stale");
        arm(n);
        main1();
        disarm();
        reached_the_end = failed_allocations == 0;
        got = read_all("OUT_M.xls", &size);
        CHECK(got == NULL || (size == expected_size && memcmp(got, expected, (size_t)size) == 0));
        free(got);
    }

    /* In memory: success or out of memory, nothing else. */
    for (n = 0, reached_the_end = 0; !reached_the_end && failures == 0; ++n) {
        static const platebend_plate typical = {1, 0, 206000, 0.3, 10, 0.1, 10, 100, 50};
        int status;
        arm(n);
        status = platebend_solve(&typical, NULL, rows, 51, &summary);
        disarm();
        reached_the_end = failed_allocations == 0;
        CHECK(status == PLATEBEND_OK || status == PLATEBEND_OUT_OF_MEMORY);
        CHECK(reached_the_end == (status == PLATEBEND_OK));
    }
    platebend_case_init(&c);
    c.outer_radius = 100;
    c.thickness = 10;
    c.youngs_modulus = 206000;
    c.poisson_ratio = 0.3;
    c.outer_support = PLATEBEND_CLAMPED;
    c.pressure = 0.1;
    for (n = 0, reached_the_end = 0; !reached_the_end && failures == 0; ++n) {
        int status;
        arm(n);
        status = platebend_solve_case(&c, case_rows, 101, &case_summary);
        disarm();
        reached_the_end = failed_allocations == 0;
        CHECK(status == PLATEBEND_OK || status == PLATEBEND_OUT_OF_MEMORY);
        CHECK(reached_the_end == (status == PLATEBEND_OK));
    }

    free(expected);
    printf("out-of-memory test: %s (%d failed checks)\n", failures == 0 ? "passed" : "FAILED",
           failures);
    return failures == 0 ? 0 : 1;
}
