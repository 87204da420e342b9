/* SPDX-License-Identifier: MIT */
/*
 * The C interface as a C program uses it, linked against the shared
 * library: reading, solving in memory, the summary, the strict checks, the
 * file run, and every refusal with its status.
 *
 *   platebend_api_test SCRATCH_DIR
 */
#include <fenv.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <errno.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "c_support.h"
#include "platebend.h"

#ifndef PLATEBEND_EXPECTED_VERSION
#  error "the build passes the project version"
#endif

static const platebend_plate typical = {1, 0, 206000, 0.3, 10, 0.1, 10, 100, 50};

/* Compares the bit patterns rather than using ==, so -0.0 and 0.0 count as different and a NaN
   matches itself; the checks below use it where a result must be identical, not just equal. */
static int same_bits(double a, double b) { return memcmp(&a, &b, sizeof a) == 0; }

/* Checks the version string and every status text: each is present, longer than five characters,
   on one line, and different from every earlier one. */
static void test_version_and_status_texts(void) {
    int s, t;
    CHECK(strcmp(platebend_version(), PLATEBEND_EXPECTED_VERSION) == 0);
    /* Walks every status from PLATEBEND_OK to PLATEBEND_OUTPUT_LINK_REFUSED, so it assumes the
       statuses are numbered contiguously and that the latter is the last one; a status added after
       it would go unchecked. */
    for (s = PLATEBEND_OK; s <= PLATEBEND_OUTPUT_LINK_REFUSED; ++s) {
        const char* text = platebend_status_text(s);
        CHECK(text != NULL && strlen(text) > 5 && strchr(text, '\n') == NULL);
        /* Compares each text with all the texts before it, which makes the distinctness check
           pairwise and quadratic in the number of statuses. */
        for (t = PLATEBEND_OK; t < s; ++t) CHECK(strcmp(text, platebend_status_text(t)) != 0);
    }
    /* Values below and above the status range both fall back to a text that contains "unknown"
       rather than NULL. */
    CHECK(strstr(platebend_status_text(-1), "unknown") != NULL);
    CHECK(strstr(platebend_status_text(1000), "unknown") != NULL);
}

static void test_read_file(void) {
    platebend_plate p;
    /* Every field is set to 7 so that a failed read can be shown to leave the caller's plate
       completely unchanged. */
    const platebend_plate untouched = {7, 7, 7, 7, 7, 7, 7, 7, 7};
    write_text("IN_FM.txt", typical_plate_text);
    CHECK(platebend_read_file("IN_FM.txt", &p) == PLATEBEND_OK);
    /* Exact == holds because the same decimal literals in the file and in the code parse to the
       same doubles. */
    CHECK(p.load_kind == 1 && p.edge_kind == 0 && p.e == 206000 && p.nu == 0.3 && p.h == 10 &&
          p.load == 0.1 && p.r1 == 10 && p.r2 == 100 && p.ndiv == 50);

    /* main1's lenient rules: trailing text ignored, an empty cell is 0. */
    write_text("lenient.txt", "t\n\t\t1 kind\n\t\t2\n\t\t2e5 MPa\n\t\t0,3\n\t\t\n\t\t1\n\t\t1\n\t\t9\n\t\t5.9\n");
    /* A worked example of the lenient reading: "1 kind" gives 1, "2e5 MPa" gives 2e5, "0,3" stops
       at the comma and gives nu 0, the empty cell gives h 0, and "5.9" gives ndiv 5. */
    CHECK(platebend_read_file("lenient.txt", &p) == PLATEBEND_OK);
    CHECK(p.load_kind == 1 && p.edge_kind == 2 && p.e == 2e5 && p.nu == 0 && p.h == 0 &&
          p.ndiv == 5);

    /* The plate is reset first, because the lenient read above has already overwritten it. */
    p = untouched;
    CHECK(platebend_read_file("no-such-file.txt", &p) == PLATEBEND_INPUT_UNREADABLE);
    CHECK(memcmp(&p, &untouched, sizeof p) == 0);
    /* The mkdir result is ignored because the directory may already exist in the scratch
       directory; opening a directory as input must still give INPUT_UNREADABLE. */
    mkdir("a-directory", 0755);
    CHECK(platebend_read_file("a-directory", &p) == PLATEBEND_INPUT_UNREADABLE);
}

/* The library's table of the rows is main1's file, byte for byte; asked for
 * its size first, refused where the buffer is short by a byte. */
static void test_table_text(const platebend_row* rows, size_t count, const char* table,
                            long size) {
    size_t written = 0;
    /* One byte more than the table is allocated, so the guard byte after the table can detect any
       write past the reported size. */
    char* text = (char*)malloc((size_t)size + 1);
    CHECK(text != NULL);
    if (text == NULL) return;
    /* The first call passes a NULL buffer with size 0 and only asks for the table's size. */
    CHECK(platebend_table_text(rows, count, NULL, 0, &written) == PLATEBEND_OK);
    CHECK(written == (size_t)size);
    /* The buffer is filled with 0x55 so that the checks below can see exactly which bytes were
       written. */
    memset(text, 0x55, (size_t)size + 1);
    written = 0;
    CHECK(platebend_table_text(rows, count, text, (size_t)size, &written) == PLATEBEND_OK);
    CHECK(written == (size_t)size && memcmp(text, table, (size_t)size) == 0);
    CHECK(text[size] == 0x55); /* no NUL added, nothing past the table */
    written = 0;
    /* A buffer one byte short is refused, yet written still reports the full size a caller would
       need. */
    CHECK(platebend_table_text(rows, count, text, (size_t)size - 1, &written) ==
          PLATEBEND_INVALID_ARGUMENT);
    CHECK(written == (size_t)size);
    /* One row is the closing row alone: six fields. */
    CHECK(platebend_table_text(rows + count - 1, 1, text, (size_t)size, &written) ==
          PLATEBEND_OK);
    /* The output is the header followed by the main table's last line only: the bytes after the
       header must equal the final (written minus header) bytes of the table. */
    CHECK(written > sizeof table_header &&
          memcmp(text, table, sizeof table_header) == 0 &&
          memcmp(text + sizeof table_header, table + size - (written - sizeof table_header),
                 written - sizeof table_header) == 0);
    /* A NULL rows pointer is refused and resets written to 0, unlike the short-buffer refusal
       above, which reports the size. */
    CHECK(platebend_table_text(NULL, count, text, (size_t)size, &written) ==
          PLATEBEND_INVALID_ARGUMENT && written == 0);
    CHECK(platebend_table_text(rows, 0, text, (size_t)size, &written) ==
          PLATEBEND_INVALID_ARGUMENT);
    /* A NULL buffer with a nonzero size is refused, here with written also NULL. */
    CHECK(platebend_table_text(rows, count, NULL, 10, NULL) == PLATEBEND_INVALID_ARGUMENT);
    free(text);
}

/* Each warning of a solved plate carries its code, in the order of the
 * findings: the theory's two limits and the outer-edge residual. */
static void test_solution_warning_codes(void) {
    /* Each case pairs a plate with its expected warning codes in order, ending at the first NULL;
       only thickness, load and edge kind change from case to case. */
    static const struct {
        platebend_plate plate;
        const char* codes[3];
    } cases[] = {
        {{1, 0, 206000, 0.3, 5, 0.1, 10, 100, 50}, {NULL}},
        {{1, 0, 206000, 0.3, 10, 0.1, 10, 100, 50}, {"thick_plate", NULL}},
        {{1, 0, 206000, 0.3, 5, 10, 10, 100, 50}, {"large_deflection", NULL}},
        {{1, 1, 206000, 0.3, 5, 0.1, 10, 100, 50}, {"edge_residual", NULL}},
        {{1, 1, 206000, 0.3, 10, 100, 10, 100, 50},
         {"thick_plate", "large_deflection", "edge_residual"}},
    };
    size_t k;
    for (k = 0; k < sizeof cases / sizeof cases[0]; ++k) {
        platebend_diagnostic found[PLATEBEND_MAX_DIAGNOSTICS];
        platebend_summary summary;
        /* count starts at 99 so the check shows that the call overwrites it, including with zero. */
        size_t count = 99, i, expected = 0;
        const platebend_plate* p = &cases[k].plate;
        while (expected < 3 && cases[k].codes[expected] != NULL) ++expected;
        /* The plate is solved for its summary only: no rows are requested. */
        CHECK(platebend_solve(p, NULL, NULL, 0, &summary) == PLATEBEND_OK);
        CHECK(platebend_check_solution(p, &summary, found, PLATEBEND_MAX_DIAGNOSTICS, &count) ==
              PLATEBEND_OK);
        CHECK(count == expected);
        for (i = 0; i < expected && i < count; ++i) {
            /* Warnings are fetched by index, and the code at index i must match the i-th expected
               code, so the order of the findings is part of the contract. */
            const char* code = platebend_check_solution_code(p, &summary, i);
            CHECK(code != NULL && strcmp(code, cases[k].codes[i]) == 0);
        }
        /* One index past the last finding gives NULL. With no findings, index 0 already gives
           NULL. */
        CHECK(platebend_check_solution_code(p, &summary, expected) == NULL);
    }
    /* A NULL plate and summary give NULL instead of a refusal status. */
    CHECK(platebend_check_solution_code(NULL, NULL, 0) == NULL);
}

/* Rows, in memory, against the table main1 writes for the same plate. */
static void test_solve_matches_the_table(void) {
    int edge;
    /* Runs once for each edge kind 0, 1 and 2. Each run writes the plate to IN_FM.txt, runs main1,
       and takes OUT_M.xls as the reference table. */
    for (edge = 0; edge <= 2; ++edge) {
        platebend_plate p = typical;
        /* The typical plate has ndiv 50, which gives ndiv + 1 = 51 rows. */
        platebend_row rows[51];
        char line[512], *table, *cursor;
        long size = 0;
        size_t i;
        p.edge_kind = edge;
        write_plate("IN_FM.txt", &p);
        main1();
        table = read_all("OUT_M.xls", &size);
        CHECK(table != NULL);
        if (table == NULL) return;
        CHECK(platebend_row_count(&p) == 51);
        CHECK(platebend_solve(&p, NULL, rows, 51, NULL) == PLATEBEND_OK);
        /* Skips the header, so cursor starts at the first data line of the table. */
        cursor = table + sizeof table_header;
        for (i = 0; i < 51; ++i) {
            const platebend_row* r = &rows[i];
            /* The first 50 rows are printed with seven tab-separated fields. The closing row in
               the file has six, with no pitch error. */
            if (i < 50) {
                /* Each line is rebuilt with %f (six decimals) and CRLF, the format the file uses,
                   so each row can be matched against the file's text. */
                snprintf(line, sizeof line, "%f\t%f\t%f\t%f\t%f\t%f\t%f\r\n", r->r, r->w, r->slope,
                         r->curvature, r->moment_r, r->stress_r, r->pitch_error);
            } else {
                snprintf(line, sizeof line, "%f\t%f\t%f\t%f\t%f\t%f\r\n", r->r, r->w, r->slope,
                         r->curvature, r->moment_r, r->stress_r);
            }
            /* Matches the rebuilt line as a prefix at cursor and then moves cursor past it. Any
               difference in format or value fails that row. */
            CHECK(strncmp(cursor, line, strlen(line)) == 0);
            cursor += strlen(line);
            /* The tangential and equivalent stresses follow from the row. */
            CHECK(fabs(r->stress_t - 6 * r->moment_t / 100) <= 1e-12 * fabs(r->stress_t));
            /* Checks the plane-stress equivalent stress sqrt(sr² − sr·st + st²) against the row's
               stress_eq, to a relative 1e-12. */
            CHECK(fabs(r->stress_eq - sqrt(r->stress_r * r->stress_r - r->stress_r * r->stress_t +
                                           r->stress_t * r->stress_t)) <=
                  1e-12 * r->stress_eq);
            /* The closing row has a pitch error too, by the same formula. */
            CHECK(same_bits(r->pitch_error, r->slope * 10 / 2));
        }
        /* After the 51 lines the table must end exactly: no trailing bytes. */
        CHECK(*cursor == '\0');
        /* The same rows and the table file also drive the checks on the library's table text. */
        test_table_text(rows, 51, table, size);
        free(table);
    }
}

static void test_summary(void) {
    platebend_row rows[51];
    platebend_summary with_rows, alone;
    size_t i;
    double w = 0, sr = 0, st = 0, eq = 0, slope = 0;
    /* Solving with rows and solving without rows must give bit-identical summaries, so asking for
       rows never changes the result. */
    CHECK(platebend_solve(&typical, NULL, rows, 51, &with_rows) == PLATEBEND_OK);
    CHECK(platebend_solve(&typical, NULL, NULL, 0, &alone) == PLATEBEND_OK);
    CHECK(memcmp(&with_rows, &alone, sizeof alone) == 0);
    /* Recomputes each maximum from the rows: absolute values for w, both stresses and slope, and
       raw values for stress_eq, which is a square root and so never negative. */
    for (i = 0; i < 51; ++i) {
        if (fabs(rows[i].w) > w) w = fabs(rows[i].w);
        if (fabs(rows[i].stress_r) > sr) sr = fabs(rows[i].stress_r);
        if (fabs(rows[i].stress_t) > st) st = fabs(rows[i].stress_t);
        if (rows[i].stress_eq > eq) eq = rows[i].stress_eq;
        if (fabs(rows[i].slope) > slope) slope = fabs(rows[i].slope);
    }
    CHECK(alone.w.value == w && alone.w.r == rows[50].r);  /* largest at the rim */
    CHECK(alone.stress_r.value == sr && alone.stress_r.r == 10); /* at the hub */
    CHECK(alone.stress_t.value == st && alone.stress_eq.value == eq);
    CHECK(alone.max_abs_slope == slope);
    CHECK(alone.end_slope == rows[50].slope && alone.end_moment_r == rows[50].moment_r);
    /* edge_residual is the end slope's magnitude divided by the largest slope magnitude. It is
       exact here because the summary was computed the same way. */
    CHECK(alone.edge_residual == fabs(rows[50].slope) / slope && alone.edge_residual < 1e-9);
    /* Ten updates, fewer computed once an iterate repeats (the rest are then
     * known exactly). */
    CHECK(alone.iterations >= 1 && alone.iterations < 10 && alone.row_count == 51);
    /* With default options this plate still reports convergence, since its residual is below 1e-9. */
    CHECK(alone.converged == 1); /* its residual meets the tolerance */
}

/* The summaries' words for a caller's own summary: six-digit numbers and
 * the method with its Newton updates, and the buffers they need. */
static void test_summary_words(void) {
    /* Each pair gives a value and its expected text with six significant digits. For example,
       1.1507959480893974 rounds to 1.15080, and the trailing zero is dropped, giving "1.1508". */
    static const struct {
        double value;
        const char* text;
    } numbers[] = {{200000, "200000"}, {1.1507959480893974, "1.1508"},
                   {100.00000000000739, "100"}, {1e-9, "1e-09"}, {-0.5, "-0.5"},
                   {-4.9406564584124654e-324, "-4.94066e-324"}};
    char text[128];
    size_t i;
    platebend_summary m;
    platebend_options converge;
    for (i = 0; i < sizeof numbers / sizeof numbers[0]; ++i) {
        CHECK(platebend_number_text(numbers[i].value, text, 32) == PLATEBEND_OK &&
              strcmp(text, numbers[i].text) == 0);
    }
    /* "200000" needs seven bytes with its NUL, so a size of 6 is refused, and the buffer is left
       as an empty string. */
    CHECK(platebend_number_text(200000, text, 6) == PLATEBEND_INVALID_ARGUMENT && text[0] == 0);
    CHECK(platebend_number_text(200000, text, 7) == PLATEBEND_OK);
    CHECK(platebend_number_text(1, NULL, 32) == PLATEBEND_INVALID_ARGUMENT);

    CHECK(platebend_solve(&typical, NULL, NULL, 0, &m) == PLATEBEND_OK);
    CHECK(platebend_method_text(&m, NULL, text, sizeof text) == PLATEBEND_OK);
    /* With default options, 4 of the 10 Newton updates are computed for the typical plate; the
       rest repeat exactly. */
    CHECK(strcmp(text, "main1's shooting, Newton updates computed: 4 of 10 (the rest repeat "
                       "exactly)") == 0);
    /* Options are initialised first and then changed, so that size and the other defaults are
       valid. */
    platebend_options_init(&converge);
    converge.converge = 1;
    CHECK(platebend_solve(&typical, &converge, NULL, 0, &m) == PLATEBEND_OK);
    CHECK(platebend_method_text(&m, &converge, text, sizeof text) == PLATEBEND_OK);
    CHECK(strcmp(text, "converged solution, Newton updates computed: 1 (tolerance 1e-12 met)") ==
          0);
    /* A size of 10 is too small for the method text. The call refuses it and leaves an empty
       string. */
    CHECK(platebend_method_text(&m, &converge, text, 10) == PLATEBEND_INVALID_ARGUMENT &&
          text[0] == 0);
    CHECK(platebend_method_text(NULL, NULL, text, sizeof text) == PLATEBEND_INVALID_ARGUMENT);
    /* An invalid tolerance in the options is refused by the text call too, not only by the solve. */
    converge.tolerance = -1;
    CHECK(platebend_method_text(&m, &converge, text, sizeof text) == PLATEBEND_INVALID_ARGUMENT);
}

/* File-scope state for the progress callback, never reset. The checks in
   test_options_and_row_counts assume theirs is the only solve that reports progress. */
static int reports = 0, last_done = 0, last_total = 0;
static void PLATEBEND_CALL count_progress(void* context, int done, int total) {
    /* The context pointer must arrive exactly as it was set in options.progress_context. */
    CHECK(context == &reports);
    /* done must rise strictly with each report; a repeated or backward report fails. */
    CHECK(done > last_done);
    ++reports;
    last_done = done;
    last_total = total;
}

static void test_options_and_row_counts(void) {
    platebend_options options;
    platebend_plate p = typical;
    platebend_row one;
    platebend_summary summary;
    /* Filling the options with 0xFF first shows that platebend_options_init sets size and progress
       itself, whatever the memory held. */
    memset(&options, 0xFF, sizeof options);
    platebend_options_init(&options);
    CHECK(options.size == sizeof options && options.progress == NULL);
    options.progress = count_progress;
    options.progress_context = &reports;
    CHECK(platebend_solve(&typical, &options, NULL, 0, &summary) == PLATEBEND_OK);
    /* One report per computed iteration, one when the rest are known, one
     * for the table: the last says all 31 integrations' worth are done. */
    CHECK(reports >= 3 && reports <= 12 && last_done == 31 && last_total == 31);

    /* The converged solution: the ring whose ten fixed iterations stop at a
     * residual of about 1e-2 meets the tolerance in one or two. */
    {
        /* In the order of the plate's fields: load kind 0, edge kind 1, E 2.1e5, nu 0.49, h 2,
           load 100, r1 1, r2 301, ndiv 200. */
        const platebend_plate ring = {0, 1, 2.1e5, 0.49, 2, 100, 1, 301, 200};
        platebend_summary fixed;
        platebend_options_init(&options);
        /* Re-initialising clears the progress callback set above and gives the defaults: no
           converge mode, 50 iterations at most, tolerance 1e-12. */
        CHECK(options.converge == 0 && options.max_iterations == 50 && options.tolerance == 1e-12);
        CHECK(platebend_solve(&ring, &options, NULL, 0, &fixed) == PLATEBEND_OK);
        /* Without converge mode all 10 fixed iterations run, and the residual is still above 1e-3. */
        CHECK(fixed.edge_residual > 1e-3 && fixed.iterations == 10 && fixed.converged == 0);
        options.converge = 1;
        CHECK(platebend_solve(&ring, &options, NULL, 0, &summary) == PLATEBEND_OK);
        CHECK(summary.edge_residual <= 1e-12 && summary.iterations <= 2 && summary.converged == 1);
        /* A maximum of zero iterations is accepted: the solve succeeds with no updates and reports
           not converged. */
        options.max_iterations = 0;
        CHECK(platebend_solve(&ring, &options, NULL, 0, &summary) == PLATEBEND_OK);
        CHECK(summary.iterations == 0 && summary.converged == 0);
    }

    /* ndiv <= 0: the closing row alone, at the inner radius. */
    p.ndiv = 0;
    CHECK(platebend_row_count(&p) == 1);
    CHECK(platebend_solve(&p, NULL, &one, 1, &summary) == PLATEBEND_OK);
    /* The single closing row sits at r1, which is 10 for the typical plate. */
    CHECK(one.r == 10 && summary.row_count == 1);
    p.ndiv = -7;
    CHECK(platebend_row_count(&p) == 1);
    CHECK(platebend_solve(&p, NULL, &one, 1, NULL) == PLATEBEND_OK);
    /* A NULL plate gives a row count of 0 rather than a refusal. */
    CHECK(platebend_row_count(NULL) == 0);
}

static void test_bad_arguments(void) {
    platebend_plate p = typical;
    platebend_row rows[51];
    platebend_options options;
    platebend_diagnostic d[2];
    size_t count = 99;
    /* Each refusal has a name that is printed on failure, since a loop case cannot use CHECK's
       location alone. */
    static const struct {
        const char* what;
        int32_t edge_kind, ndiv;
        int status;
    } refusals[] = {
        {"edge 3", 3, 50, PLATEBEND_UNKNOWN_EDGE_KIND},
        {"edge -1", -1, 50, PLATEBEND_UNKNOWN_EDGE_KIND},
        {"10 x ndiv overflows", 0, 214748365, PLATEBEND_STEP_COUNT_OVERFLOW},
        {"10 x ndiv underflows", 0, -214748365, PLATEBEND_STEP_COUNT_OVERFLOW},
    };
    size_t i;
    for (i = 0; i < sizeof refusals / sizeof refusals[0]; ++i) {
        p = typical;
        p.edge_kind = refusals[i].edge_kind;
        p.ndiv = refusals[i].ndiv;
        if (platebend_solve(&p, NULL, NULL, 0, NULL) != refusals[i].status) {
            fprintf(stderr, "refusal: %s\n", refusals[i].what);
            ++failures;
        }
    }
    CHECK(platebend_solve(NULL, NULL, rows, 51, NULL) == PLATEBEND_INVALID_ARGUMENT);
    /* The typical plate needs 51 rows, so room for 50 is too small. */
    CHECK(platebend_solve(&typical, NULL, rows, 50, NULL) == PLATEBEND_ROW_COUNT_TOO_SMALL);
    platebend_options_init(&options);
    /* The options size must match the struct exactly: both 0 and a size larger than the struct are
       refused. */
    options.size = 0;
    CHECK(platebend_solve(&typical, &options, NULL, 0, NULL) == PLATEBEND_INVALID_ARGUMENT);
    options.size = sizeof options + 8;
    CHECK(platebend_solve(&typical, &options, NULL, 0, NULL) == PLATEBEND_INVALID_ARGUMENT);
    platebend_options_init(&options);
    options.tolerance = -1;
    CHECK(platebend_solve(&typical, &options, NULL, 0, NULL) == PLATEBEND_INVALID_ARGUMENT);
    /* NaN is refused like a negative tolerance. */
    options.tolerance = NAN;
    CHECK(platebend_solve(&typical, &options, NULL, 0, NULL) == PLATEBEND_INVALID_ARGUMENT);
    platebend_options_init(&options);
    options.max_iterations = -1;
    CHECK(platebend_solve(&typical, &options, NULL, 0, NULL) == PLATEBEND_INVALID_ARGUMENT);
    /* Initialising NULL options is accepted and has no effect. */
    platebend_options_init(NULL); /* harmless */

    CHECK(platebend_read_file(NULL, &p) == PLATEBEND_INVALID_ARGUMENT);
    /* These refusals rely on IN_FM.txt already existing from earlier tests in the scratch
       directory, so they must run after them. */
    CHECK(platebend_read_file("IN_FM.txt", NULL) == PLATEBEND_INVALID_ARGUMENT);
    CHECK(platebend_run_files(NULL, "x") == PLATEBEND_INVALID_ARGUMENT);
    CHECK(platebend_run_files("IN_FM.txt", NULL) == PLATEBEND_INVALID_ARGUMENT);
    /* Diagnostics with a NULL count, or a NULL array with room 2, are refused before the file is
       read. */
    CHECK(platebend_check_file("IN_FM.txt", d, 2, NULL) == PLATEBEND_INVALID_ARGUMENT);
    CHECK(platebend_check_file("IN_FM.txt", NULL, 2, &count) == PLATEBEND_INVALID_ARGUMENT);
    CHECK(platebend_check_file(NULL, d, 2, &count) == PLATEBEND_INVALID_ARGUMENT);
    CHECK(platebend_check_plate(NULL, d, 2, &count) == PLATEBEND_INVALID_ARGUMENT);
    CHECK(platebend_check_file("no-such-file.txt", d, 2, &count) == PLATEBEND_INPUT_UNREADABLE);
    /* The system's reason reaches the caller. */
    CHECK(count == 1 && d[0].line == 0 && d[0].field == -1 && d[0].is_error == 1);
    /* The finding starts with "cannot read: " and includes the system's text for ENOENT. */
    CHECK(strncmp(d[0].text, "cannot read: ", 13) == 0 && strstr(d[0].text, strerror(ENOENT)) != NULL);
    /* Field names exist only for indices 0 to 8. Both -1 and 9 give NULL. */
    CHECK(platebend_field_name(-1) == NULL && platebend_field_name(9) == NULL);
    CHECK(strcmp(platebend_field_name(1), "edge condition") == 0);
}

static void test_strict_checks(void) {
    platebend_diagnostic d[PLATEBEND_MAX_DIAGNOSTICS];
    size_t count = 0, i;
    platebend_plate p = typical;

    /* The typical plate has no strict findings, even though solving it gives a thick_plate
       warning. */
    CHECK(platebend_check_plate(&typical, d, PLATEBEND_MAX_DIAGNOSTICS, &count) == PLATEBEND_OK);
    CHECK(count == 0);

    p.edge_kind = 5;
    p.nu = 0.7;
    p.r2 = 5;
    CHECK(platebend_check_plate(&p, d, PLATEBEND_MAX_DIAGNOSTICS, &count) == PLATEBEND_OK);
    CHECK(count == 3);
    CHECK(d[0].line == 3 && d[0].field == 1 && d[0].is_error == 1 &&
          strcmp(d[0].text, "\"5\" is not 0, 1 or 2") == 0);
    CHECK(d[1].line == 5 && d[1].is_error == 0 &&
          strcmp(d[1].text, "warning: \"0.7\" is outside the usual range 0 to 0.5") == 0);
    CHECK(d[2].line == 9 && d[2].is_error == 0 && strstr(d[2].text, "runs inwards") != NULL);

    /* Values that only a file can hold wrong: a decimal comma, no number. */
    write_text("strict.txt", "t\n\t\t1\n\t\t0\n\t\t206000\n\t\t0,3\n\t\tten\n\t\t0.1\n\t\t10\n\t\t100\n\t\t50\n");
    CHECK(platebend_check_file("strict.txt", d, PLATEBEND_MAX_DIAGNOSTICS, &count) == PLATEBEND_OK);
    CHECK(count == 2);
    CHECK(d[0].line == 5 && d[0].is_error == 1 &&
          strcmp(d[0].text, "\"0,3\" has a decimal comma, which would be read as 0: write 0.3 "
                            "(the decimal separator is a point)") == 0);
    CHECK(d[1].line == 6 && d[1].is_error == 1 &&
          strcmp(d[1].text, "\"ten\" is not a number") == 0);

    /* Fewer places than findings: the count still says how many. */
    CHECK(platebend_check_file("strict.txt", d, 1, &count) == PLATEBEND_OK && count == 2);
    /* A NULL array with room 0 is accepted as a count-only query. */
    CHECK(platebend_check_file("strict.txt", NULL, 0, &count) == PLATEBEND_OK && count == 2);

    /* The longest message, a full cell of control bytes after a number,
     * comes whole. */
    {
        char text[400];
        /* Builds a file whose E cell is "2" followed by 198 bytes of 0x01 before the line's end.
           The other lines hold the typical values. */
        strcpy(text, "t\n\t\t1\n\t\t0\n\t\t2");
        memset(text + strlen(text), 1, 198);
        strcpy(text + strlen("t\n\t\t1\n\t\t0\n\t\t2") + 198, "\n\t\t0.3\n\t\t10\n\t\t0.1\n\t\t10\n\t\t100\n\t\t50\n");
        write_text("long.txt", text);
        CHECK(platebend_check_file("long.txt", d, PLATEBEND_MAX_DIAGNOSTICS, &count) ==
              PLATEBEND_OK);
        /* The message is longer than four characters per control byte, so it must not be cut
           short. */
        CHECK(count == 1 && d[0].line == 4 && strlen(d[0].text) > 198 * 4);
        CHECK(strstr(d[0].text, " is ignored and 2 is used; all inputs must be in one "
                                "consistent system of units") != NULL);
    }

    /* Files that are not what they seem: each gets the one finding that
     * names the problem (field -1: the file as a whole). */
    {
        /* Each file has its raw bytes, their count, and the expected first finding: line, field,
           error flag and a phrase from its text. */
        static const struct {
            const char* what;
            const char* bytes;
            size_t size;
            int32_t line, field, is_error;
            const char* says;
        } files[] = {
#define BYTES(text) text, sizeof text - 1
            {"UTF-16 with a byte-order mark", BYTES("\xFF\xFEt\0\n\0"), 1, -1, 1, "UTF-16"},
            {"UTF-16 without a mark", BYTES("t\0\n\0\t\0"), 1, -1, 1, "NUL bytes"},
            {"CR line ends", BYTES("t\r\t\t1\r\t\t0\r"), 1, -1, 1, "CR alone"},
            {"no tab on a line", BYTES("t\n\t\t1\n0\n"), 3, 1, 1, "no tab"},
            {"an empty line", BYTES("t\n\t\t1\n\n\t\t1\n"), 3, 1, 1, "the line is empty"},
            {"file ends early", BYTES("t\n\t\t1\n"), 3, 1, 1, "ends before this line"},
            {"UTF-8 mark", BYTES("\xEF\xBB\xBFt\n"), 1, -1, 0, "byte-order mark"},
#undef BYTES
        };
        for (i = 0; i < sizeof files / sizeof files[0]; ++i) {
            /* Written in binary with fwrite, so that embedded NULs and CR bytes reach the file
               unchanged. */
            FILE* f = fopen("odd.txt", "wb");
            fwrite(files[i].bytes, 1, files[i].size, f);
            fclose(f);
            count = 0;
            /* Only the first finding is compared. A mismatch is reported with its text, or "-" if
               there was no finding. */
            if (platebend_check_file("odd.txt", d, PLATEBEND_MAX_DIAGNOSTICS, &count) !=
                    PLATEBEND_OK ||
                count == 0 || d[0].line != files[i].line || d[0].field != files[i].field ||
                d[0].is_error != files[i].is_error || strstr(d[0].text, files[i].says) == NULL) {
                fprintf(stderr, "odd file: %s: %s\n", files[i].what, count ? d[0].text : "-");
                ++failures;
            }
        }
    }

    /* A tiny inner radius is a hub, not a solid plate. */
    p = typical;
    p.r1 = 0.05;
    CHECK(platebend_check_plate(&p, d, PLATEBEND_MAX_DIAGNOSTICS, &count) == PLATEBEND_OK);
    CHECK(count == 1 && d[0].line == 8 && !d[0].is_error && strstr(d[0].text, "tiny") != NULL);

    /* Non-finite values in memory are errors, as in a file. */
    p = typical;
    /* Non-finite load and thickness give two errors, and the first error's text says "not a finite
       number". */
    p.load = INFINITY;
    p.h = NAN;
    CHECK(platebend_check_plate(&p, d, PLATEBEND_MAX_DIAGNOSTICS, &count) == PLATEBEND_OK);
    CHECK(count == 2 && d[0].is_error && d[1].is_error &&
          strstr(d[0].text, "not a finite number") != NULL);
}

static void test_run_files(void) {
    char *by_main1, *by_paths;
    long main1_size = 0, paths_size = 0;
    /* main1's table for the typical plate is the reference for the run on named files below. */
    write_text("IN_FM.txt", typical_plate_text);
    main1();
    by_main1 = read_all("OUT_M.xls", &main1_size);
    mkdir("jobs", 0755);
    /* The file names contain spaces and a subdirectory, to show that paths pass through to the
       files unchanged. */
    write_text("jobs/plate 1.txt", typical_plate_text);
    CHECK(platebend_run_files("jobs/plate 1.txt", "jobs/result 1.xls") == PLATEBEND_OK);
    by_paths = read_all("jobs/result 1.xls", &paths_size);
    /* The run on named files must give the same bytes as main1's table. */
    CHECK(by_main1 != NULL && by_paths != NULL && main1_size == paths_size &&
          memcmp(by_main1, by_paths, (size_t)paths_size) == 0);
    free(by_main1);
    free(by_paths);

    /* Refusals leave no table, and remove an earlier one. */
    write_text("jobs/edge 9.txt", "t\n\t\t1\n\t\t9\n\t\t1\n\t\t0.3\n\t\t1\n\t\t1\n\t\t1\n\t\t2\n\t\t5\n");
    CHECK(platebend_run_files("jobs/edge 9.txt", "jobs/result 1.xls") ==
          PLATEBEND_UNKNOWN_EDGE_KIND);
    CHECK(access("jobs/result 1.xls", F_OK) != 0);
    CHECK(platebend_run_files("jobs/missing.txt", "jobs/result 1.xls") ==
          PLATEBEND_INPUT_UNREADABLE);
    /* A directory in the table's place is left alone. */
    mkdir("jobs/taken.xls", 0755);
    CHECK(platebend_run_files("jobs/plate 1.txt", "jobs/taken.xls") ==
          PLATEBEND_OUTPUT_NOT_REGULAR);
    CHECK(rmdir("jobs/taken.xls") == 0);
    /* An output whose directory does not exist gives OUTPUT_FAILED rather than a refusal of the
       path. */
    CHECK(platebend_run_files("jobs/plate 1.txt", "no-such-dir/OUT_M.xls") ==
          PLATEBEND_OUTPUT_FAILED);
}

/* Each call runs round-to-nearest and gives the caller its mode back. */
static void test_floating_point_environment(void) {
    platebend_summary nearest, upward;
    CHECK(platebend_solve(&typical, NULL, NULL, 0, &nearest) == PLATEBEND_OK);
    /* Switches the caller's rounding mode to upward before solving. */
    fesetround(FE_UPWARD);
    CHECK(platebend_solve(&typical, NULL, NULL, 0, &upward) == PLATEBEND_OK);
    /* The caller's upward mode must still be set after the call. */
    CHECK(fegetround() == FE_UPWARD);
    /* Restores nearest rounding for the rest of the test program. */
    fesetround(FE_TONEAREST);
    /* Results under the caller's upward mode must be bit-identical to those under nearest
       rounding. */
    CHECK(same_bits(nearest.w.value, upward.w.value) &&
          same_bits(nearest.stress_eq.value, upward.stress_eq.value));
}

/* The general solver's door: defaults, refusals with their statuses and
 * findings, rows and summary from one call. (Its physics is checked against
 * closed forms in the Python package's tests.) */
static void test_cases(void) {
    platebend_case c;
    platebend_case_row rows[11];
    platebend_case_summary m, alone;
    platebend_diagnostic found[PLATEBEND_MAX_DIAGNOSTICS];
    size_t count = 99;
    int k;
    /* Defaults: 100 divisions giving 101 rows, a free inner support, and no pressure or ring load. */
    platebend_case_init(&c);
    CHECK(c.divisions == 100 && c.inner_support == PLATEBEND_FREE && c.pressure == 0 &&
          c.ring_load == 0 && platebend_case_row_count(&c) == 101);
    CHECK(strcmp(platebend_support_name(PLATEBEND_SIMPLY_SUPPORTED), "simply-supported") == 0);
    /* Support names exist for 0 to 4 only. Both 5 and -1 give NULL. */
    CHECK(strcmp(platebend_support_name(4), "elastic") == 0);
    CHECK(platebend_support_name(5) == NULL && platebend_support_name(-1) == NULL);

    /* Nothing set: every missing value is a finding; the solve refuses. */
    CHECK(platebend_check_case(&c, found, PLATEBEND_MAX_DIAGNOSTICS, &count) == PLATEBEND_OK);
    /* An unset case gives at least three findings. The first is an error about the case as a whole
       (field -1). */
    CHECK(count >= 3 && found[0].is_error == 1 && found[0].field == -1);
    CHECK(platebend_solve_case(&c, NULL, 0, &m) == PLATEBEND_INVALID_CASE);

    /* Sets the minimum for a solid plate under pressure. The outer support is still the default,
       so the rim is free. */
    c.outer_radius = 100;
    c.thickness = 10;
    c.youngs_modulus = 206000;
    c.poisson_ratio = 0.3;
    c.pressure = 0.1;
    c.divisions = 10;
    /* A solid plate with a free rim is not held. */
    CHECK(platebend_solve_case(&c, NULL, 0, &m) == PLATEBEND_PLATE_NOT_HELD);
    /* With room for one diagnostic, the single finding names the plate as not held. */
    CHECK(platebend_check_case(&c, found, 1, &count) == PLATEBEND_OK && count == 1 &&
          strstr(found[0].text, "not held") != NULL);
    c.outer_support = PLATEBEND_SIMPLY_SUPPORTED;
    CHECK(platebend_check_case(&c, NULL, 0, &count) == PLATEBEND_OK && count == 0);
    /* Ten divisions give 11 rows, so room for 10 is too small. */
    CHECK(platebend_solve_case(&c, rows, 10, &m) == PLATEBEND_ROW_COUNT_TOO_SMALL);
    CHECK(platebend_solve_case(&c, rows, 11, &m) == PLATEBEND_OK);
    CHECK(platebend_solve_case(&c, NULL, 0, &alone) == PLATEBEND_OK);
    /* Summaries solved with and without rows must be bit-identical. */
    CHECK(memcmp(&m, &alone, sizeof m) == 0);
    CHECK(m.row_count == 11 && rows[0].r == 0 && rows[10].r == 100 && rows[10].w == 0);
    /* No row deflects more than the centre (r = 0). */
    for (k = 0; k <= 10; ++k) CHECK(rows[k].w <= rows[0].w);
    /* A solid plate has no inner edge, which shows as inner support -1. */
    CHECK(m.w.value == rows[0].w && m.w.r == 0 && m.inner.support == -1);
    CHECK(m.outer.support == PLATEBEND_SIMPLY_SUPPORTED && m.outer.moment == 0);
    /* The rim's reaction force equals the total load to a relative 1e-12, and the balance residual
       is below 1e-12. */
    CHECK(fabs(m.outer.force - m.total_load) <= 1e-12 * m.total_load && m.balance_residual < 1e-12);
    CHECK(m.error_estimate > 0 && m.error_estimate < 1e-12);
    /* The 1.1 case holds no spring stiffness and no ring on the rim: a model
     * takes those, the case refuses them as it always did. */
    c.outer_support = PLATEBEND_ELASTIC;
    CHECK(platebend_solve_case(&c, NULL, 0, &alone) == PLATEBEND_INVALID_CASE);
    c.outer_support = PLATEBEND_SIMPLY_SUPPORTED;
    c.ring_load = 5;
    c.ring_radius = 100;
    CHECK(platebend_solve_case(&c, NULL, 0, &alone) == PLATEBEND_INVALID_CASE);
    c.ring_load = 0;

    CHECK(platebend_solve_case(NULL, NULL, 0, &m) == PLATEBEND_INVALID_ARGUMENT);
    CHECK(platebend_check_case(&c, NULL, 1, &count) == PLATEBEND_INVALID_ARGUMENT);
    CHECK(platebend_check_case(&c, found, 1, NULL) == PLATEBEND_INVALID_ARGUMENT);
    CHECK(platebend_case_row_count(NULL) == 0);
    /* Zero divisions give no rows, and the solve refuses the case even with no output requested. */
    c.divisions = 0;
    CHECK(platebend_case_row_count(&c) == 0);
    CHECK(platebend_solve_case(&c, NULL, 0, NULL) == PLATEBEND_INVALID_CASE);
}

/* Needs exactly one argument, the scratch directory. Any other argument count, or a failed chdir,
   exits with 2. */
int main(int argc, char** argv) {
    if (argc != 2) return 2;
    /* The mkdir result is ignored because the directory may already exist. After chdir, every
       relative file name the tests use lands in the scratch directory. */
    mkdir(argv[1], 0755);
    if (chdir(argv[1]) != 0) return 2;
    /* The order matters: later tests read IN_FM.txt written by earlier ones, and the progress
       counters assume a single progress run. */
    test_version_and_status_texts();
    test_read_file();
    test_solve_matches_the_table();
    test_summary();
    test_solution_warning_codes();
    test_summary_words();
    test_options_and_row_counts();
    test_bad_arguments();
    test_strict_checks();
    test_run_files();
    test_floating_point_environment();
    test_cases();
    /* Exit status 0 only when no check failed; otherwise 1. */
    printf("C API test: %s (%d failed checks)\n", failures == 0 ? "passed" : "FAILED", failures);
    return failures == 0 ? 0 : 1;
}
