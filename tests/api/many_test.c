/* SPDX-License-Identifier: MIT */
/*
 * Many plates per call: each plate's status, summary and rows must be
 * exactly those of a call of its own (memcmp), whatever the thread count; a
 * refused plate stops none of the others; the caller's cancel function and
 * progress report run on the calling thread. Meant to run under
 * ThreadSanitizer too.
 *
 *   platebend_many_test
 */
#include <limits.h>
#include <math.h>
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "c_support.h"
#include "platebend.h"

enum { kPlates = 14, kMaxRows = 300 };

/* Every edge code and load kind, and the plates a call refuses: an unknown
 * edge code, a step count that overflows, and an inner radius of 0 (which
 * only the strict checks refuse; main1's method gives NaN). */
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
    p.ndiv = 20 + 20 * k;
    if (k == 3) p.edge_kind = 7;
    if (k == 6) p.ndiv = 300000000;
    if (k == 9) p.r1 = 0;
    return p;
}

static void fill_plates(platebend_plate* plates, int n) {
    for (int k = 0; k < n; ++k) plates[k] = plate_number(k);
}

/* The plates against single calls, for one thread count and strictness. */
static void check_against_single_calls(int threads, int strict, int converge) {
    platebend_plate plates[kPlates];
    fill_plates(plates, kPlates);
    platebend_options options;
    platebend_options_init(&options);
    options.converge = converge;
    platebend_row* rows = calloc((size_t)kPlates * kMaxRows, sizeof *rows);
    platebend_summary summaries[kPlates];
    int32_t statuses[kPlates];
    memset(summaries, 0xAB, sizeof summaries);
    CHECK(rows != NULL);
    CHECK(platebend_solve_many(plates, kPlates, &options, threads, strict, rows, kMaxRows,
                               summaries, statuses) == PLATEBEND_OK);
    for (int k = 0; k < kPlates; ++k) {
        platebend_row single_rows[kMaxRows];
        platebend_summary single;
        memset(&single, 0, sizeof single);
        int expected = platebend_solve(&plates[k], &options, single_rows, kMaxRows, &single);
        if (strict && k == 9) expected = PLATEBEND_INVALID_CASE;
        if (statuses[k] != expected) {
            fprintf(stderr, "threads %d strict %d plate %d: status %d, single call %d\n",
                    threads, strict, k, (int)statuses[k], expected);
            ++failures;
            continue;
        }
        if (expected != PLATEBEND_OK) {
            platebend_summary zero;
            memset(&zero, 0, sizeof zero);
            CHECK(memcmp(&summaries[k], &zero, sizeof zero) == 0);
            continue;
        }
        const size_t n = platebend_row_count(&plates[k]);
        CHECK(memcmp(&summaries[k], &single, sizeof single) == 0);
        CHECK(memcmp(rows + (size_t)k * kMaxRows, single_rows, n * sizeof *rows) == 0);
    }
    /* The refusals, by status: not only "the same as a single call". */
    CHECK(statuses[3] == PLATEBEND_UNKNOWN_EDGE_KIND);
    CHECK(statuses[6] == PLATEBEND_STEP_COUNT_OVERFLOW);
    CHECK(statuses[9] == (strict ? PLATEBEND_INVALID_CASE : PLATEBEND_OK));
    CHECK(statuses[13] == PLATEBEND_OK);
    free(rows);
}

/* One thread takes the plates two or three at a time into one loop. Every
 * count from 1 to kPlates (groups of one, two and three, and a last group
 * cut short), on plates of mixed NDIV and on plates of one NDIV whose Newton
 * updates stop at different counts (and on one plate repeated), with refused plates and plates whose
 * rows do not fit among them: each plate's status, summary and rows are
 * those of its own call. */
static void check_groups_on_one_thread(void) {
    for (int same_ndiv = 0; same_ndiv <= 2; ++same_ndiv) {
        platebend_plate plates[kPlates];
        fill_plates(plates, kPlates);
        if (same_ndiv == 2) {
            /* One plate over and over: three finish their shooting at once
             * while others wait to be written. */
            for (int k = 0; k < kPlates; ++k) plates[k] = plate_number(0);
        } else if (same_ndiv) {
            for (int k = 0; k < kPlates; ++k)
                if (k != 6) plates[k].ndiv = 50;
            plates[4].ndiv = 120; /* 121 rows: more than the 101 given */
        }
        int iteration_counts = 0; /* distinct counts seen */
        int seen[11] = {0};
        for (int count = 1; count <= kPlates; ++count) {
            enum { kRows = 101 };
            platebend_row* rows = calloc((size_t)count * kRows, sizeof *rows);
            platebend_summary summaries[kPlates];
            int32_t statuses[kPlates];
            CHECK(rows != NULL);
            CHECK(platebend_solve_many(plates, (size_t)count, NULL, 1, 0, rows, kRows, summaries,
                                       statuses) == PLATEBEND_OK);
            for (int k = 0; k < count; ++k) {
                platebend_row single_rows[kRows];
                platebend_summary single;
                memset(&single, 0, sizeof single);
                const int expected = platebend_solve(&plates[k], NULL, single_rows, kRows, &single);
                if (statuses[k] != expected) {
                    fprintf(stderr, "same ndiv %d, %d plates, plate %d: status %d, single call %d\n",
                            same_ndiv, count, k, (int)statuses[k], expected);
                    ++failures;
                    continue;
                }
                CHECK(memcmp(&summaries[k], &single, sizeof single) == 0);
                if (expected != PLATEBEND_OK) continue;
                CHECK(memcmp(rows + (size_t)k * kRows, single_rows,
                             platebend_row_count(&plates[k]) * sizeof *rows) == 0);
                if (single.iterations >= 0 && single.iterations <= 10 && !seen[single.iterations]++)
                    ++iteration_counts;
            }
            free(rows);
        }
        if (same_ndiv == 1) CHECK(iteration_counts >= 2); /* lanes that finish at different updates */
    }
}

/* A long run of plates on one thread (a spread of loads, thicknesses,
 * radii and edge codes at one NDIV): lanes finish alone, in twos and in
 * threes, while others wait to be written. */
static void check_long_run_on_one_thread(void) {
    enum { n = 240, kRows = 21 };
    platebend_plate* plates = calloc(n, sizeof *plates);
    platebend_row* rows = calloc((size_t)n * kRows, sizeof *rows);
    platebend_summary* summaries = calloc(n, sizeof *summaries);
    int32_t* statuses = calloc(n, sizeof *statuses);
    CHECK(plates != NULL && rows != NULL && summaries != NULL && statuses != NULL);
    for (int i = 0; i < n; ++i) {
        platebend_plate p = {i % 2, i % 3, 206000.0, 0.3, 4.0 + i % 13, i % 2 ? 0.1 : 5000.0,
                             5.0 + i % 11, 100.0, 20};
        plates[i] = p;
    }
    CHECK(platebend_solve_many(plates, n, NULL, 1, 0, rows, kRows, summaries, statuses) ==
          PLATEBEND_OK);
    for (int i = 0; i < n; ++i) {
        platebend_row single_rows[kRows];
        platebend_summary single;
        CHECK(statuses[i] == PLATEBEND_OK);
        CHECK(platebend_solve(&plates[i], NULL, single_rows, kRows, &single) == PLATEBEND_OK);
        CHECK(memcmp(&summaries[i], &single, sizeof single) == 0);
        CHECK(memcmp(rows + (size_t)i * kRows, single_rows, sizeof single_rows) == 0);
    }
    free(plates);
    free(rows);
    free(summaries);
    free(statuses);
}

/* Summaries only, and rows that fit some plates but not others. */
static void check_buffers(void) {
    platebend_plate plates[4];
    fill_plates(plates, 4);
    plates[3] = plates[0];
    plates[1].ndiv = 100; /* 101 rows: more than the 61 given per plate */
    platebend_summary summaries[4], single;
    int32_t statuses[4];
    platebend_row rows[4 * 61];
    CHECK(platebend_solve_many(plates, 4, NULL, 2, 0, rows, 61, summaries, statuses) ==
          PLATEBEND_OK);
    CHECK(statuses[0] == PLATEBEND_OK && statuses[2] == PLATEBEND_OK);
    CHECK(statuses[1] == PLATEBEND_ROW_COUNT_TOO_SMALL);
    /* The same plate twice, the second after a refused one: the same bits. */
    CHECK(memcmp(&summaries[0], &summaries[3], sizeof single) == 0);
    CHECK(memcmp(rows, rows + 3 * 61, 21 * sizeof *rows) == 0);
    /* No rows, no summaries: the statuses alone. */
    CHECK(platebend_solve_many(plates, 4, NULL, 0, 0, NULL, 0, NULL, statuses) == PLATEBEND_OK);
    CHECK(statuses[1] == PLATEBEND_OK && statuses[2] == PLATEBEND_OK);
    CHECK(platebend_solve(&plates[2], NULL, NULL, 0, &single) == PLATEBEND_OK);
    CHECK(platebend_solve_many(plates, 4, NULL, 3, 0, NULL, 0, summaries, statuses) ==
          PLATEBEND_OK);
    CHECK(memcmp(&summaries[2], &single, sizeof single) == 0);
}

static void check_invalid_arguments(void) {
    platebend_plate plates[2];
    fill_plates(plates, 2);
    int32_t statuses[2] = {-5, -5};
    platebend_summary summaries[2];
    platebend_options options;
    platebend_options_init(&options);
    options.size = 12345;
    CHECK(platebend_solve_many(plates, 2, NULL, 1, 0, NULL, 0, summaries, NULL) ==
          PLATEBEND_INVALID_ARGUMENT);
    CHECK(platebend_solve_many(NULL, 2, NULL, 1, 0, NULL, 0, summaries, statuses) ==
          PLATEBEND_INVALID_ARGUMENT);
    CHECK(platebend_solve_many(plates, 2, NULL, -1, 0, NULL, 0, summaries, statuses) ==
          PLATEBEND_INVALID_ARGUMENT);
    CHECK(platebend_solve_many(plates, 2, &options, 1, 0, NULL, 0, summaries, statuses) ==
          PLATEBEND_INVALID_ARGUMENT);
    CHECK(platebend_solve_many(plates, 2, NULL, 1, 0, (platebend_row*)summaries, SIZE_MAX / 2,
                               summaries, statuses) == PLATEBEND_INVALID_ARGUMENT);
    CHECK(statuses[0] == -5 && statuses[1] == -5); /* nothing written */
    CHECK(platebend_solve_many(NULL, 0, NULL, 0, 0, NULL, 0, NULL, NULL) == PLATEBEND_OK);
    CHECK(platebend_thread_count(-1, 10) == 0);
    const int hardware = platebend_thread_count(0, SIZE_MAX);
    CHECK(platebend_thread_count(3, 10) == (hardware < 3 ? hardware : 3));
    CHECK(platebend_thread_count(8, 2) == 2);
    CHECK(platebend_thread_count(0, 1000) >= 1);
}

/* The caller's functions, and on which thread they ran. */
typedef struct caller_watch {
    pthread_t caller;
    int asked, elsewhere, stop_after, last_done, last_total;
} caller_watch;

static int PLATEBEND_CALL ask_cancel(void* context) {
    caller_watch* w = (caller_watch*)context;
    if (!pthread_equal(pthread_self(), w->caller)) ++w->elsewhere;
    return ++w->asked > w->stop_after;
}

static void PLATEBEND_CALL note_progress(void* context, int done, int total) {
    caller_watch* w = (caller_watch*)context;
    if (!pthread_equal(pthread_self(), w->caller)) ++w->elsewhere;
    CHECK(done >= w->last_done && done <= total);
    w->last_done = done;
    w->last_total = total;
}

static void check_cancel_and_progress(int threads) {
    enum { n = 32 };
    platebend_plate plates[n];
    for (int k = 0; k < n; ++k) {
        plates[k] = plate_number(0);
        plates[k].ndiv = 20000; /* tens of milliseconds each */
    }
    int32_t statuses[n];
    platebend_options options;
    platebend_options_init(&options);
    caller_watch watch = {pthread_self(), 0, 0, 3, 0, 0};
    options.cancel = ask_cancel;
    options.cancel_context = &watch;
    options.progress = note_progress;
    options.progress_context = &watch;
    CHECK(platebend_solve_many(plates, n, &options, threads, 0, NULL, 0, NULL, statuses) ==
          PLATEBEND_CANCELLED);
    int cancelled = 0;
    for (int k = 0; k < n; ++k) {
        CHECK(statuses[k] == PLATEBEND_OK || statuses[k] == PLATEBEND_CANCELLED);
        cancelled += statuses[k] == PLATEBEND_CANCELLED;
    }
    CHECK(cancelled > n / 2); /* stopped after a few asks, not at the end */
    CHECK(watch.elsewhere == 0);
    /* Never stopped: every plate solved, and the last report is n of n. */
    caller_watch calm = {pthread_self(), 0, 0, 1 << 30, 0, 0};
    options.cancel_context = &calm;
    options.progress_context = &calm;
    CHECK(platebend_solve_many(plates, 4, &options, threads, 0, NULL, 0, NULL, statuses) ==
          PLATEBEND_OK);
    for (int k = 0; k < 4; ++k) CHECK(statuses[k] == PLATEBEND_OK);
    CHECK(calm.last_done == 4 && calm.last_total == 4);
    CHECK(calm.elsewhere == 0);
}

#if defined(__linux__)
/* The most threads this process had while a call ran, as its cancel
 * function saw them. */
static int PLATEBEND_CALL count_threads(void* context) {
    int* most = (int*)context;
    FILE* f = fopen("/proc/self/status", "r");
    char line[256];
    while (f != NULL && fgets(line, sizeof line, f) != NULL) {
        int n = 0;
        if (sscanf(line, "Threads: %d", &n) == 1 && n > *most) *most = n;
    }
    if (f != NULL) fclose(f);
    return 0;
}
#endif

/* A request beyond the hardware's threads (a million, INT_MAX) is the
 * hardware's count: no thread per plate. */
static void check_thread_cap(void) {
    const int hardware = platebend_thread_count(0, SIZE_MAX);
    CHECK(hardware >= 1);
    CHECK(platebend_thread_count(INT_MAX, 100000) == hardware);
    CHECK(platebend_thread_count(1000000, SIZE_MAX) == hardware);
    CHECK(platebend_thread_count(INT_MAX, 2) == (hardware < 2 ? hardware : 2));
#if defined(__linux__)
    enum { n = 400 };
    platebend_plate* plates = malloc(n * sizeof *plates);
    int32_t* statuses = malloc(n * sizeof *statuses);
    CHECK(plates != NULL && statuses != NULL);
    for (int k = 0; k < n; ++k) {
        plates[k] = plate_number(0);
        plates[k].ndiv = 4000;
    }
    platebend_options options;
    platebend_options_init(&options);
    int most = 0;
    options.cancel = count_threads;
    options.cancel_context = &most;
    CHECK(platebend_solve_many(plates, n, &options, INT_MAX, 0, NULL, 0, NULL, statuses) ==
          PLATEBEND_OK);
    for (int k = 0; k < n; ++k) CHECK(statuses[k] == PLATEBEND_OK);
    /* The workers, this thread, and one a sanitizer's runtime may keep. */
    CHECK(most >= 1 && most <= hardware + 2);
    free(plates);
    free(statuses);
#endif
}

/* A model from its keys; `thickness` 0 leaves it unset (refused). */
static platebend_model* model_with(double outer, double thickness, const char* outer_support) {
    platebend_model* m = platebend_model_create();
    CHECK(m != NULL);
    platebend_model_set_number(m, "plate.inner_radius", 20.0);
    platebend_model_set_number(m, "plate.outer_radius", outer);
    if (thickness > 0) platebend_model_set_number(m, "plate.thickness", thickness);
    platebend_model_set_number(m, "plate.youngs_modulus", 206000.0);
    platebend_model_set_number(m, "plate.poisson_ratio", 0.3);
    platebend_model_set_text(m, "support.inner", "free");
    platebend_model_set_text(m, "support.outer", outer_support);
    platebend_model_set_number(m, "load.pressure", 0.5);
    platebend_model_set_number(m, "ring[0].load", 800.0);
    platebend_model_set_number(m, "ring[0].radius", 40.0);
    platebend_model_set_number(m, "output.divisions", 40.0);
    return m;
}

static void check_models(int threads) {
    enum { n = 5 };
    platebend_model* models[n] = {model_with(100, 3, "clamped"), model_with(80, 0, "clamped"),
                                  model_with(120, 5, "simply-supported"), NULL,
                                  model_with(100, 3, "free")};
    size_t names = 0;
    while (platebend_model_value_name(names) != NULL) ++names;
    CHECK(names >= 17);
    double* values = malloc(n * names * sizeof *values);
    platebend_result* results[n];
    int32_t statuses[n];
    platebend_options options;
    platebend_options_init(&options);
    CHECK(values != NULL);
    CHECK(platebend_model_solve_many((const platebend_model* const*)models, n, &options, threads,
                                     values, names, results, statuses) == PLATEBEND_OK);
    CHECK(statuses[1] == PLATEBEND_INVALID_CASE);
    CHECK(statuses[3] == PLATEBEND_INVALID_ARGUMENT && results[3] == NULL);
    CHECK(statuses[4] == PLATEBEND_PLATE_NOT_HELD);
    for (int i = 0; i < n; ++i) {
        if (models[i] == NULL) continue;
        platebend_result* single = NULL;
        CHECK(platebend_model_solve(models[i], &options, &single) == statuses[i]);
        CHECK(results[i] != NULL);
        CHECK(platebend_result_message_count(results[i]) ==
              platebend_result_message_count(single));
        for (size_t k = 0; k < names; ++k) {
            double expected = NAN;
            const double got = values[(size_t)i * names + k];
            if (platebend_result_value(single, platebend_model_value_name(k), &expected) ==
                PLATEBEND_OK) {
                CHECK(memcmp(&got, &expected, sizeof got) == 0);
            } else {
                /* A value the result does not hold (a refused model's, or
                 * the design check's of a model without limits) is NaN. */
                CHECK(isnan(got));
            }
        }
        const size_t rows = platebend_result_row_count(single);
        CHECK(platebend_result_row_count(results[i]) == rows);
        for (size_t c = 0; c < platebend_result_column_count(single); ++c) {
            const char* name = platebend_result_column_name(single, c);
            const double* got = platebend_result_column(results[i], name);
            CHECK(got != NULL &&
                  memcmp(got, platebend_result_column(single, name), rows * sizeof *got) == 0);
        }
        platebend_result_destroy(single);
        platebend_result_destroy(results[i]);
    }
    /* Values only: no results, no rows kept. */
    CHECK(platebend_model_solve_many((const platebend_model* const*)models, 1, NULL, threads,
                                     values, 2, NULL, statuses) == PLATEBEND_OK);
    CHECK(statuses[0] == PLATEBEND_OK && values[0] > 0 && values[1] >= 20 && values[1] <= 100);
    for (int i = 0; i < n; ++i) platebend_model_destroy(models[i]);
    free(values);
}

int main(void) {
    check_thread_cap();
    static const int thread_counts[] = {1, 3, 0};
    for (size_t t = 0; t < sizeof thread_counts / sizeof thread_counts[0]; ++t) {
        for (int strict = 0; strict <= 1; ++strict)
            check_against_single_calls(thread_counts[t], strict, 0);
        check_against_single_calls(thread_counts[t], 0, 1);
        check_cancel_and_progress(thread_counts[t]);
        check_models(thread_counts[t]);
    }
    check_groups_on_one_thread();
    check_long_run_on_one_thread();
    check_buffers();
    check_invalid_arguments();
    if (failures != 0) {
        fprintf(stderr, "%d checks failed\n", failures);
        return 1;
    }
    puts("many plates per call: all checks passed");
    return 0;
}
