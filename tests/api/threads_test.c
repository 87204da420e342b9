/* SPDX-License-Identifier: MIT */
/*
 * Many threads at once, each with its own plates, must get exactly what one
 * thread alone gets: rows bit for bit, tables byte for byte. And main1 called
 * from several threads in one directory leaves a complete, correct table
 * after every call. Meant to run under ThreadSanitizer too.
 *
 *   platebend_threads_test SCRATCH_DIR
 */
#include <dirent.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "c_support.h"
#include "platebend.h"

enum { kPlates = 12, kThreads = 8, kCallsPerThread = 24, kMain1Threads = 4, kMain1Calls = 20 };

typedef struct expected_plate {
    platebend_plate plate;
    platebend_row* rows;
    size_t row_count;
    platebend_summary summary;
    char input_path[64];
    char* table; /* the file run's bytes */
    long table_size;
} expected_plate;

static expected_plate expected[kPlates];

/* Different plates: every edge code and load kind, other radii and ratios. */
static platebend_plate plate_number(int k) {
    platebend_plate p;
    p.load_kind = k % 2;
    p.edge_kind = k % 3;
    p.e = 70000 + 10000 * k;
    p.nu = 0.2 + 0.01 * k;
    p.h = 2 + k % 5;
    p.load = p.load_kind == 1 ? 0.05 * (k + 1) : 500.0 * (k + 1);
    p.r1 = 5 + k;
    p.r2 = 60 + 7 * k;
    p.ndiv = 20 + 15 * k;
    return p;
}

static int same_file(const char* path, const char* bytes, long size) {
    long got_size = 0;
    char* got = read_all(path, &got_size);
    const int same = got != NULL && got_size == size && memcmp(got, bytes, (size_t)size) == 0;
    free(got);
    return same;
}

/* Failures found on worker threads, counted under a lock. */
static pthread_mutex_t failure_lock = PTHREAD_MUTEX_INITIALIZER;
static void thread_failure(const char* what, int thread, int call) {
    pthread_mutex_lock(&failure_lock);
    fprintf(stderr, "thread %d, call %d: %s\n", thread, call, what);
    ++failures;
    pthread_mutex_unlock(&failure_lock);
}

static void* solve_many(void* argument) {
    const int thread = (int)(size_t)argument;
    char output[64];
    int call;
    snprintf(output, sizeof output, "thread-%d.xls", thread);
    for (call = 0; call < kCallsPerThread; ++call) {
        const expected_plate* e = &expected[(thread * 5 + call) % kPlates];
        platebend_row* rows = (platebend_row*)malloc(e->row_count * sizeof *rows);
        platebend_summary summary;
        if (rows == NULL) abort();
        if (platebend_solve(&e->plate, NULL, rows, e->row_count, &summary) != PLATEBEND_OK) {
            thread_failure("platebend_solve failed", thread, call);
        } else if (memcmp(rows, e->rows, e->row_count * sizeof *rows) != 0 ||
                   memcmp(&summary, &e->summary, sizeof summary) != 0) {
            thread_failure("rows or summary differ from the single-threaded ones", thread, call);
        }
        free(rows);
        if (platebend_run_files(e->input_path, output) != PLATEBEND_OK) {
            thread_failure("platebend_run_files failed", thread, call);
        } else if (!same_file(output, e->table, e->table_size)) {
            thread_failure("table differs from the single-threaded one", thread, call);
        }
    }
    return NULL;
}

static const char* main1_table;
static long main1_table_size;

static void* call_main1(void* argument) {
    const int thread = (int)(size_t)argument;
    int call;
    for (call = 0; call < kMain1Calls; ++call) {
        main1();
        /* Whichever call put it there, the table is complete and correct. */
        if (!same_file("OUT_M.xls", main1_table, main1_table_size)) {
            thread_failure("main1 left an incomplete or wrong table", thread, call);
        }
    }
    return NULL;
}

static void run_threads(int count, void* (*body)(void*)) {
    pthread_t threads[kThreads];
    int t;
    for (t = 0; t < count; ++t) {
        if (pthread_create(&threads[t], NULL, body, (void*)(size_t)t) != 0) abort();
    }
    for (t = 0; t < count; ++t) pthread_join(threads[t], NULL);
}

/* How much stack a call uses: a thread on a stack of our own, painted
 * with a pattern, makes the call; the lowest byte no longer holding the
 * pattern shows how deep the call went. A host thread with a small stack
 * (32 KiB is common for worker pools) must be able to call. */
#if defined(__has_feature)
#  if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#    define UNDER_SANITIZER 1
#  endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#  define UNDER_SANITIZER 1
#endif

#if !defined(UNDER_SANITIZER)
enum { kPaintedStack = 256 * 1024, kStackBudget = 16 * 1024 };
static unsigned char* painted;
static size_t stack_at_entry;
static int stack_call_status;

static void* call_on_painted_stack(void* argument) {
    volatile unsigned char here = 0;
    (void)argument;
    stack_at_entry = (size_t)(&here - painted);
    stack_call_status = platebend_run_files("IN_FM.txt", "stack.xls");
    return NULL;
}
#endif

static void test_stack_use(void) {
#if defined(UNDER_SANITIZER)
    /* The sanitizers' redzones and frames make every call deeper, and they
     * need more stack of their own than a painted stack gives them. */
    printf("stack use: not measured under a sanitizer\n");
#else
    pthread_attr_t attributes;
    pthread_t thread;
    size_t lowest = 0;
    painted = (unsigned char*)malloc(kPaintedStack);
    if (painted == NULL) exit(2);
    memset(painted, 0xA5, kPaintedStack);
    pthread_attr_init(&attributes);
    CHECK(pthread_attr_setstack(&attributes, painted, kPaintedStack) == 0);
    CHECK(pthread_create(&thread, &attributes, call_on_painted_stack, NULL) == 0);
    pthread_join(thread, NULL);
    pthread_attr_destroy(&attributes);
    CHECK(stack_call_status == PLATEBEND_OK);
    while (lowest < kPaintedStack && painted[lowest] == 0xA5) ++lowest;
    printf("stack used by one call: %zu bytes\n", stack_at_entry - lowest);
    CHECK(stack_at_entry - lowest < kStackBudget);
    free(painted);
#endif
}

int main(int argc, char** argv) {
    int k;
    char* table;
    long size = 0;
    if (argc != 2) return 2;
    mkdir(argv[1], 0755);
    if (chdir(argv[1]) != 0) return 2;

    /* One thread first: what every later call must reproduce. */
    for (k = 0; k < kPlates; ++k) {
        expected_plate* e = &expected[k];
        char table_path[64];
        e->plate = plate_number(k);
        e->row_count = platebend_row_count(&e->plate);
        e->rows = (platebend_row*)calloc(e->row_count, sizeof *e->rows);
        if (e->rows == NULL) return 2;
        CHECK(platebend_solve(&e->plate, NULL, e->rows, e->row_count, &e->summary) ==
              PLATEBEND_OK);
        snprintf(e->input_path, sizeof e->input_path, "plate-%d.txt", k);
        snprintf(table_path, sizeof table_path, "plate-%d.xls", k);
        write_plate(e->input_path, &e->plate);
        CHECK(platebend_run_files(e->input_path, table_path) == PLATEBEND_OK);
        e->table = read_all(table_path, &e->table_size);
        CHECK(e->table != NULL && e->table_size > 1000);
        if (e->table == NULL) return 1;
    }
    run_threads(kThreads, solve_many);

    /* main1 in one shared directory from several threads. */
    mkdir("shared", 0755);
    if (chdir("shared") != 0) return 2;
    write_text("IN_FM.txt", typical_plate_text);
    main1();
    table = read_all("OUT_M.xls", &size);
    CHECK(table != NULL);
    if (table == NULL) return 1;
    main1_table = table;
    main1_table_size = size;
    test_stack_use();
    run_threads(kMain1Threads, call_main1);
    remove("stack.xls");
    /* No temporary file is left behind: only the input and the table. */
    {
        int entries = 0;
        DIR* here = opendir(".");
        struct dirent* entry;
        while (here != NULL && (entry = readdir(here)) != NULL) {
            if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0) ++entries;
        }
        if (here != NULL) closedir(here);
        CHECK(entries == 2);
    }

    for (k = 0; k < kPlates; ++k) {
        free(expected[k].rows);
        free(expected[k].table);
    }
    free(table);
    printf("threads test: %s (%d failed checks)\n", failures == 0 ? "passed" : "FAILED", failures);
    return failures == 0 ? 0 : 1;
}
