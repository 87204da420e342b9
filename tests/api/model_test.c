/* SPDX-License-Identifier: MIT */
/*
 * The model and result functions as a C program uses them, linked against
 * the shared library: a model built by the setters is the case file's,
 * the result's columns and values by name, rows not kept, refused models
 * and unreadable or bad files, the options of a 1.1 caller, the report,
 * the version.
 *
 *   platebend_model_test EXAMPLE.toml SCRATCH_DIR
 *   platebend_model_test --columns CASE.toml
 *       prints "w,stress_eq" and then each row's two values with %.17g, for
 *       the comparison with the program's CSV.
 */
#include <math.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <errno.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "c_support.h"
#include "platebend.h"

static int same_bits(double a, double b) { return memcmp(&a, &b, sizeof a) == 0; }

/* examples/flange.toml, key by key. */
static platebend_model* flange_by_setters(void) {
    platebend_model* m = platebend_model_create();
    CHECK(m != NULL);
    if (m == NULL) exit(2);
    CHECK(platebend_model_set_text(m, "title", "steel flange, bolted rim, free bore") == PLATEBEND_OK);
    CHECK(platebend_model_set_number(m, "plate.inner_radius", 57.0) == PLATEBEND_OK);
    CHECK(platebend_model_set_number(m, "plate.outer_radius", 150.0) == PLATEBEND_OK);
    CHECK(platebend_model_set_number(m, "plate.thickness", 12.0) == PLATEBEND_OK);
    CHECK(platebend_model_set_number(m, "plate.youngs_modulus", 206000.0) == PLATEBEND_OK);
    CHECK(platebend_model_set_number(m, "plate.poisson_ratio", 0.3) == PLATEBEND_OK);
    CHECK(platebend_model_set_text(m, "support.inner", "free") == PLATEBEND_OK);
    CHECK(platebend_model_set_text(m, "support.outer", "clamped") == PLATEBEND_OK);
    CHECK(platebend_model_set_number(m, "load.pressure", 1.6) == PLATEBEND_OK);
    CHECK(platebend_model_set_number(m, "load.pressure_from", 57.0) == PLATEBEND_OK);
    CHECK(platebend_model_set_number(m, "load.ring_load", 0.0) == PLATEBEND_OK);
    CHECK(platebend_model_set_number(m, "load.ring_radius", 57.0) == PLATEBEND_OK);
    CHECK(platebend_model_set_number(m, "output.divisions", 100) == PLATEBEND_OK);
    return m;
}

static platebend_model* read_model(const char* path) {
    platebend_diagnostic found[PLATEBEND_MAX_DIAGNOSTICS];
    size_t count = 99;
    platebend_model* m = platebend_model_create();
    int status;
    if (m == NULL) exit(2);
    status = platebend_model_read_file(m, path, found, PLATEBEND_MAX_DIAGNOSTICS, &count);
    CHECK(status == PLATEBEND_OK);
    CHECK(count == 0);
    if (status != PLATEBEND_OK && count > 0) fprintf(stderr, "%s: %s\n", path, found[0].text);
    return m;
}

static platebend_result* solved(const platebend_model* m, const platebend_options* options) {
    platebend_result* result = NULL;
    CHECK(platebend_model_solve(m, options, &result) == PLATEBEND_OK);
    CHECK(result != NULL);
    if (result == NULL) exit(1);
    return result;
}

/* Every value of a and b by name, bit for bit. */
static int same_values(const platebend_result* a, const platebend_result* b) {
    size_t i, n = platebend_result_value_count(a);
    if (n == 0 || n != platebend_result_value_count(b)) return 0;
    for (i = 0; i < n; ++i) {
        const char* name = platebend_result_value_name(a, i);
        double x = 0, y = 1;
        if (name == NULL || strcmp(name, platebend_result_value_name(b, i)) != 0) return 0;
        if (platebend_result_value(a, name, &x) != PLATEBEND_OK) return 0;
        if (platebend_result_value(b, name, &y) != PLATEBEND_OK) return 0;
        if (!same_bits(x, y)) return 0;
    }
    return 1;
}

static const char* const column_names[] = {"r",        "w",        "slope",
                                           "moment_r", "moment_t", "shear",
                                           "stress_r", "stress_t", "stress_eq"};
#define COLUMN_COUNT (sizeof column_names / sizeof column_names[0])

static void test_setters_build_the_example(const char* example) {
    platebend_model* by_file = read_model(example);
    platebend_model* by_setters = flange_by_setters();
    platebend_result* a = solved(by_file, NULL);
    platebend_result* b = solved(by_setters, NULL);
    const char* text = NULL;
    double value = 0;
    size_t i, k;

    /* What the file gave reads back. */
    CHECK(platebend_model_get_text(by_file, "support.outer", &text) == PLATEBEND_OK &&
          strcmp(text, "clamped") == 0);
    CHECK(platebend_model_get_text(by_file, "title", &text) == PLATEBEND_OK &&
          strcmp(text, "steel flange, bolted rim, free bore") == 0);
    CHECK(platebend_model_get_number(by_file, "plate.outer_radius", &value) == PLATEBEND_OK &&
          value == 150.0);
    CHECK(platebend_model_get_number(by_file, "output.divisions", &value) == PLATEBEND_OK &&
          value == 100.0);

    CHECK(platebend_result_row_count(a) == 101 && platebend_result_row_count(b) == 101);
    CHECK(platebend_result_column_count(a) == COLUMN_COUNT);
    CHECK(platebend_result_column_count(b) == COLUMN_COUNT);
    for (k = 0; k < COLUMN_COUNT; ++k) {
        const double* x = platebend_result_column(a, column_names[k]);
        const double* y = platebend_result_column(b, column_names[k]);
        const char* name = platebend_result_column_name(a, k);
        CHECK(name != NULL && strcmp(name, column_names[k]) == 0);
        CHECK(x != NULL && y != NULL);
        if (x == NULL || y == NULL) continue;
        for (i = 0; i < 101; ++i) CHECK(same_bits(x[i], y[i]));
    }
    CHECK(platebend_result_column_name(a, COLUMN_COUNT) == NULL);
    CHECK(same_values(a, b));
    /* The clamped rim takes the whole pressure, q pi (b^2 - a^2). */
    CHECK(platebend_result_value(a, "total_load", &value) == PLATEBEND_OK);
    CHECK(fabs(value - 1.6 * 3.14159265358979323846 * (150.0 * 150.0 - 57.0 * 57.0)) <=
          1e-12 * value);
    /* 12 thick over a span of 93: past a tenth, thin-plate theory is warned
     * of, on the thickness; the deflection stays far below h/4. */
    CHECK(platebend_result_message_count(a) == 1);
    {
        int severity = 0, line = -1;
        const char* key = NULL;
        const char* words = NULL;
        CHECK(platebend_result_message(a, 0, &severity, &line, &key, &words) == PLATEBEND_OK);
        CHECK(severity == PLATEBEND_SEVERITY_WARNING && line == 0);
        CHECK(key != NULL && strcmp(key, "plate.thickness") == 0);
        CHECK(words != NULL && strstr(words, "Mindlin") != NULL);
        CHECK(strcmp(platebend_result_message_code(a, 0), "thick_plate") == 0);
        CHECK(platebend_result_message_code(a, 1) == NULL);
    }

    /* Names the result does not hold. */
    CHECK(platebend_result_column(a, "curvature") == NULL);
    CHECK(platebend_result_column(a, "W") == NULL);
    CHECK(platebend_result_column(a, "") == NULL);
    CHECK(platebend_result_column(a, NULL) == NULL);
    value = 42;
    CHECK(platebend_result_value(a, "w_min", &value) == PLATEBEND_INVALID_ARGUMENT);
    CHECK(platebend_result_value(a, NULL, &value) == PLATEBEND_INVALID_ARGUMENT);
    CHECK(value == 42);

    platebend_result_destroy(a);
    platebend_result_destroy(b);
    platebend_model_destroy(by_file);
    platebend_model_destroy(by_setters);
}

static void test_rows_not_kept(void) {
    platebend_model* m = flange_by_setters();
    platebend_options options;
    platebend_result *kept, *summary_only;
    size_t k;
    platebend_options_init(&options);
    CHECK(options.size == sizeof options && options.keep_rows == 1);
    kept = solved(m, &options);
    options.keep_rows = 0;
    summary_only = solved(m, &options);
    for (k = 0; k < COLUMN_COUNT; ++k)
        CHECK(platebend_result_column(summary_only, column_names[k]) == NULL);
    CHECK(platebend_result_column_count(summary_only) == 0);
    CHECK(platebend_result_row_count(summary_only) == 101);
    CHECK(same_values(kept, summary_only));
    platebend_result_destroy(kept);
    platebend_result_destroy(summary_only);
    platebend_model_destroy(m);
}

static void test_refused_model(void) {
    platebend_model* m = flange_by_setters();
    platebend_result* result = NULL;
    const char *key = NULL, *text = NULL;
    int severity = 0, line = -1;
    double value;
    CHECK(platebend_model_unset(m, "support.outer") == PLATEBEND_OK);
    CHECK(platebend_model_get_text(m, "support.outer", &text) == PLATEBEND_INVALID_ARGUMENT);
    CHECK(platebend_model_solve(m, NULL, &result) == PLATEBEND_INVALID_CASE);
    CHECK(result != NULL);
    if (result == NULL) return;
    CHECK(platebend_result_message_count(result) == 1);
    CHECK(platebend_result_message(result, 0, &severity, &line, &key, &text) == PLATEBEND_OK);
    CHECK(severity == PLATEBEND_SEVERITY_ERROR);
    CHECK(line == 0);
    CHECK(key != NULL && strcmp(key, "support.outer") == 0);
    CHECK(text != NULL && strncmp(text, "support.outer", 13) == 0);
    CHECK(platebend_result_message(result, 1, NULL, NULL, NULL, NULL) == PLATEBEND_INVALID_ARGUMENT);
    /* Nothing solved: no rows, no columns, no values. */
    CHECK(platebend_result_row_count(result) == 0);
    CHECK(platebend_result_column(result, "w") == NULL);
    CHECK(platebend_result_value_count(result) == 0);
    CHECK(platebend_result_value(result, "w_max", &value) == PLATEBEND_INVALID_ARGUMENT);
    platebend_result_destroy(result);

    /* A plate nothing holds is refused with its own status. */
    CHECK(platebend_model_set_text(m, "support.outer", "guided") == PLATEBEND_OK);
    CHECK(platebend_model_solve(m, NULL, &result) == PLATEBEND_PLATE_NOT_HELD);
    CHECK(result != NULL && platebend_result_message_count(result) == 1);
    if (result != NULL) {
        CHECK(platebend_result_message(result, 0, &severity, NULL, &key, NULL) == PLATEBEND_OK);
        CHECK(severity == PLATEBEND_SEVERITY_ERROR && strcmp(key, "") == 0);
    }
    platebend_result_destroy(result);
    platebend_model_destroy(m);
}

/* The model as far as the getters show it, to see that a failed read left it. */
static int reads_as_the_flange(const platebend_model* m) {
    double v = 0;
    const char* text = NULL;
    return platebend_model_get_number(m, "plate.outer_radius", &v) == PLATEBEND_OK && v == 150.0 &&
           platebend_model_get_number(m, "plate.poisson_ratio", &v) == PLATEBEND_OK && v == 0.3 &&
           platebend_model_get_number(m, "load.pressure", &v) == PLATEBEND_OK && v == 1.6 &&
           platebend_model_get_text(m, "support.outer", &text) == PLATEBEND_OK &&
           strcmp(text, "clamped") == 0;
}

/* A solid plate, one key a line; the last line is each file's own. */
#define CASE_HEAD                     \
    "[plate]\n"                 /* 1 */ \
    "inner_radius = 0\n"        /* 2 */ \
    "outer_radius = 100\n"      /* 3 */ \
    "thickness = 10\n"          /* 4 */ \
    "youngs_modulus = 206000\n" /* 5 */ \
    "poisson_ratio = 0.6\n"     /* 6 */ \
    "[support]\n"               /* 7 */ \
    "outer = \"clamped\"\n"     /* 8 */ \
    "[load]\n"                  /* 9 */

/* A modulus the checks take whose deflections overflow double: a status of
 * its own, no columns, no values, and a message saying so. */
static void test_overflow(void) {
    platebend_model* m = flange_by_setters();
    platebend_result* r = NULL;
    double value = 0;
    CHECK(platebend_model_set_number(m, "plate.youngs_modulus", 1e-308) == PLATEBEND_OK);
    CHECK(platebend_model_solve(m, NULL, &r) == PLATEBEND_RESULT_NOT_FINITE);
    CHECK(r != NULL);
    if (r != NULL) {
        CHECK(platebend_result_column(r, "w") == NULL);
        CHECK(platebend_result_value(r, "w_max", &value) == PLATEBEND_INVALID_ARGUMENT);
        CHECK(platebend_result_message_count(r) == 1);
        CHECK(strcmp(platebend_result_message_code(r, 0), "not_finite") == 0);
        /* Refused: no rows, as the header says, not the rows it would have had. */
        CHECK(platebend_result_row_count(r) == 0);
    }
    CHECK(strstr(platebend_status_text(PLATEBEND_RESULT_NOT_FINITE), "not finite") != NULL);
    platebend_result_destroy(r);
    platebend_model_destroy(m);
}

/* Stops after its third question. */
static int PLATEBEND_CALL stop_at_third(void* context) {
    int* asked = (int*)context;
    return ++*asked >= 3;
}

static int PLATEBEND_CALL never_stop(void* context) {
    ++*(int*)context;
    return 0;
}

/* A cancel function is asked during a long call, and a nonzero answer stops
 * it with PLATEBEND_CANCELLED: the seed plate's summary stays as it was, a
 * model gives no result. Asked and never stopping, it changes nothing. */
static void test_cancel(void) {
    platebend_plate plate = {1, 0, 206000, 0.3, 10, 0.1, 10, 100, 5000};
    platebend_options options;
    platebend_summary summary, plain, asked_summary;
    platebend_model* m = flange_by_setters();
    platebend_result* r = NULL;
    int asked = 0;

    platebend_options_init(&options);
    CHECK(options.cancel == NULL && options.cancel_context == NULL);
    memset(&summary, 0x5A, sizeof summary);
    options.cancel = stop_at_third;
    options.cancel_context = &asked;
    CHECK(platebend_solve(&plate, &options, NULL, 0, &summary) == PLATEBEND_CANCELLED);
    CHECK(asked == 3);
    {
        platebend_summary untouched;
        memset(&untouched, 0x5A, sizeof untouched);
        CHECK(memcmp(&summary, &untouched, sizeof summary) == 0);
    }
    CHECK(strstr(platebend_status_text(PLATEBEND_CANCELLED), "stopped") != NULL);

    /* Asked in chunks, it leaves the result bit for bit as without it. */
    asked = 0;
    options.cancel = never_stop;
    CHECK(platebend_solve(&plate, NULL, NULL, 0, &plain) == PLATEBEND_OK);
    CHECK(platebend_solve(&plate, &options, NULL, 0, &asked_summary) == PLATEBEND_OK);
    CHECK(asked > 3);
    CHECK(memcmp(&plain, &asked_summary, sizeof plain) == 0);

    /* A model of many rows, stopped. */
    asked = 0;
    options.cancel = stop_at_third;
    options.keep_rows = 0;
    CHECK(platebend_model_set_number(m, "output.divisions", 100000) == PLATEBEND_OK);
    CHECK(platebend_model_solve(m, &options, &r) == PLATEBEND_CANCELLED);
    CHECK(r == NULL && asked == 3);
    platebend_model_destroy(m);
}

static void test_unreadable_and_bad_files(void) {
    /* A misspelt key stops the reading before the ranges are checked. */
    static const char unknown_key[] = CASE_HEAD "presure = 1\n";
    static const char out_of_range[] = CASE_HEAD "pressure = 1\n";
    platebend_model* m = flange_by_setters();
    platebend_diagnostic found[PLATEBEND_MAX_DIAGNOSTICS];
    size_t count = 0;

    CHECK(platebend_model_read_file(m, "no-such-case.toml", found, PLATEBEND_MAX_DIAGNOSTICS,
                                    &count) == PLATEBEND_INPUT_UNREADABLE);
    CHECK(count == 1);
    CHECK(found[0].line == 0 && found[0].is_error == 1);
    CHECK(strstr(found[0].text, strerror(ENOENT)) != NULL);
    CHECK(reads_as_the_flange(m));

    count = 0;
    CHECK(platebend_model_read_text(m, unknown_key, sizeof unknown_key - 1, found,
                                    PLATEBEND_MAX_DIAGNOSTICS, &count) == PLATEBEND_INVALID_CASE);
    CHECK(count == 1);
    CHECK(found[0].line == 10 && found[0].field == -1 && found[0].is_error == 1);
    CHECK(strncmp(found[0].text, "load.presure", 12) == 0);
    CHECK(reads_as_the_flange(m));

    write_text("out-of-range.toml", out_of_range);
    count = 0;
    CHECK(platebend_model_read_file(m, "out-of-range.toml", found, PLATEBEND_MAX_DIAGNOSTICS,
                                    &count) == PLATEBEND_INVALID_CASE);
    CHECK(count == 1);
    CHECK(found[0].line == 6 && strncmp(found[0].text, "plate.poisson_ratio", 19) == 0);
    CHECK(reads_as_the_flange(m));
    platebend_model_destroy(m);
}

static void test_options_sizes(void) {
    static const platebend_plate plate = {0, 1, 206000, 0.3, 10, 1000, 10, 100, 50};
    platebend_options full, old;
    platebend_summary by_full, by_old;
    platebend_model* m = flange_by_setters();
    platebend_result* result = NULL;

    /* A 1.1 caller's struct ends before keep_rows: its fields are read, and
     * what lies beyond (here a 0) is not. */
    platebend_options_init(&full);
    full.converge = 1;
    old = full;
    old.size = offsetof(platebend_options, keep_rows);
    old.keep_rows = 0;
    CHECK(platebend_solve(&plate, &full, NULL, 0, &by_full) == PLATEBEND_OK);
    CHECK(platebend_solve(&plate, &old, NULL, 0, &by_old) == PLATEBEND_OK);
    CHECK(memcmp(&by_full, &by_old, sizeof by_full) == 0);
    CHECK(by_old.converged == 1);
    CHECK(platebend_model_solve(m, &old, &result) == PLATEBEND_OK);
    CHECK(result != NULL && platebend_result_column(result, "w") != NULL);
    platebend_result_destroy(result);

    /* Any other size is refused, and no result is made. */
    old.size = sizeof old + 8;
    CHECK(platebend_solve(&plate, &old, NULL, 0, &by_old) == PLATEBEND_INVALID_ARGUMENT);
    old.size = offsetof(platebend_options, keep_rows) - 1;
    CHECK(platebend_solve(&plate, &old, NULL, 0, &by_old) == PLATEBEND_INVALID_ARGUMENT);
    result = (platebend_result*)&old; /* anything but NULL */
    CHECK(platebend_model_solve(m, &old, &result) == PLATEBEND_INVALID_ARGUMENT);
    CHECK(result == NULL);
    old.size = 0;
    CHECK(platebend_model_solve(m, &old, &result) == PLATEBEND_INVALID_ARGUMENT);
    platebend_model_destroy(m);
}

/* The whole file's text; "" when it cannot be read. */
static char* file_text(const char* path) {
    static char text[1 << 20];
    FILE* f = fopen(path, "rb");
    size_t n = 0;
    if (f != NULL) {
        n = fread(text, 1, sizeof text - 1, f);
        fclose(f);
    }
    text[n] = '\0';
    return text;
}

/* The report from C: the page holds the result's values as %.6g prints
 * them, and names what its digest is of (the case file, or for a model
 * built or changed by the setters the inputs it lists); a result that holds
 * no solution, a NULL and a directory write nothing. */
static void test_report(const char* example) {
    platebend_model* by_file = read_model(example);
    platebend_model* by_setters = flange_by_setters();
    platebend_result* solution = solved(by_file, NULL);
    char wanted[128];
    double w_max = 0;
    CHECK(platebend_result_value(solution, "w_max", &w_max) == PLATEBEND_OK);
    snprintf(wanted, sizeof wanted, "<tr id=\"value-w_max\"><td>largest deflection |w|</td>"
             "<td><code>w_max</code></td><td class=\"num\">%.6g</td>", w_max);
    CHECK(platebend_model_report(by_file, solution, "report.html") == PLATEBEND_OK);
    CHECK(strstr(file_text("report.html"), wanted) != NULL);
    CHECK(strstr(file_text("report.html"), "SHA-256 of the case file:") != NULL);
    CHECK(platebend_model_report(by_setters, solution, "report.html") == PLATEBEND_OK);
    CHECK(strstr(file_text("report.html"), "not read from a case file") != NULL);
    CHECK(platebend_model_set_number(by_file, "plate.thickness", 12.0) == PLATEBEND_OK);
    CHECK(platebend_model_report(by_file, solution, "report.html") == PLATEBEND_OK);
    CHECK(strstr(file_text("report.html"), "not read from a case file") != NULL);

    platebend_model* refused = platebend_model_create();
    platebend_result* none = NULL;
    CHECK(platebend_model_solve(refused, NULL, &none) == PLATEBEND_INVALID_CASE && none != NULL);
    CHECK(platebend_model_report(refused, none, "refused.html") == PLATEBEND_INVALID_ARGUMENT);
    CHECK(access("refused.html", F_OK) != 0);
    CHECK(platebend_model_report(NULL, solution, "refused.html") == PLATEBEND_INVALID_ARGUMENT);
    CHECK(platebend_model_report(by_file, NULL, "refused.html") == PLATEBEND_INVALID_ARGUMENT);
    CHECK(platebend_model_report(by_file, solution, NULL) == PLATEBEND_INVALID_ARGUMENT);
    CHECK(access("refused.html", F_OK) != 0);
    CHECK(platebend_model_report(by_file, solution, ".") == PLATEBEND_OUTPUT_NOT_REGULAR);
    /* The page is HTML: never written under a PDF's name (the program prints PDF). */
    CHECK(platebend_model_report(by_file, solution, "calc.pdf") == PLATEBEND_INVALID_ARGUMENT);
    CHECK(platebend_model_report(by_file, solution, "CALC.Pdf") == PLATEBEND_INVALID_ARGUMENT);
    CHECK(access("calc.pdf", F_OK) != 0 && access("CALC.Pdf", F_OK) != 0);
    CHECK(platebend_model_report(by_file, solution, "calc.pdf.html") == PLATEBEND_OK);
    platebend_result_destroy(none);
    platebend_model_destroy(refused);
    platebend_result_destroy(solution);
    platebend_model_destroy(by_setters);
    platebend_model_destroy(by_file);
}

static void test_version(void) {
    int major = -1, minor = -1, patch = -1, used = 0;
    const char* text = platebend_version();
    CHECK(platebend_version_number() == PLATEBEND_VERSION_NUMBER);
    CHECK(sscanf(text, "%d.%d.%d%n", &major, &minor, &patch, &used) == 3);
    CHECK(text[used] == '\0');
    CHECK(major * 10000 + minor * 100 + patch == platebend_version_number());
}

/* The columns w and stress_eq of a case file, at full precision. */
static int print_columns(const char* path) {
    platebend_model* m = read_model(path);
    platebend_result* result = solved(m, NULL);
    const double* w = platebend_result_column(result, "w");
    const double* eq = platebend_result_column(result, "stress_eq");
    size_t i, n = platebend_result_row_count(result);
    if (w == NULL || eq == NULL || failures != 0) return 1;
    printf("w,stress_eq\n");
    for (i = 0; i < n; ++i) printf("%.17g,%.17g\n", w[i], eq[i]);
    platebend_result_destroy(result);
    platebend_model_destroy(m);
    return fflush(stdout) == 0 ? 0 : 1;
}

/* A stepped annulus in thick theory by the setters: the profile as the list
 * "thickness", the new keys listed after those of 1.2, the extra columns
 * and values, and a foundation too stiff for double refused with its
 * reason. */
static void test_profile_theory_and_foundation(void) {
    static const double profile[4][2] = {{20, 16}, {60, 16}, {60, 8}, {100, 6}};
    platebend_model* m = platebend_model_create();
    platebend_result* r = NULL;
    const double* h = NULL;
    double v = 0;
    const char *key = NULL, *text = NULL, *name = NULL;
    size_t i, listed = 0;
    char field[32];
    int severity = 0, line = 0;
    CHECK(m != NULL);
    if (m == NULL) return;
    CHECK(platebend_model_set_number(m, "plate.inner_radius", 20) == PLATEBEND_OK);
    CHECK(platebend_model_set_number(m, "plate.outer_radius", 100) == PLATEBEND_OK);
    CHECK(platebend_model_set_number(m, "plate.youngs_modulus", 200000) == PLATEBEND_OK);
    CHECK(platebend_model_set_number(m, "plate.poisson_ratio", 0.3) == PLATEBEND_OK);
    CHECK(platebend_model_set_text(m, "support.inner", "free") == PLATEBEND_OK);
    CHECK(platebend_model_set_text(m, "support.outer", "simply-supported") == PLATEBEND_OK);
    CHECK(platebend_model_set_number(m, "load.pressure", 0.1) == PLATEBEND_OK);
    CHECK(platebend_model_set_number(m, "output.divisions", 8) == PLATEBEND_OK);
    for (i = 0; i < 4; ++i) {
        snprintf(field, sizeof field, "thickness[%u].radius", (unsigned)i);
        CHECK(platebend_model_set_number(m, field, profile[i][0]) == PLATEBEND_OK);
        snprintf(field, sizeof field, "thickness[%u].value", (unsigned)i);
        CHECK(platebend_model_set_number(m, field, profile[i][1]) == PLATEBEND_OK);
    }
    CHECK(platebend_model_count(m, "thickness") == 4);
    CHECK(platebend_model_set_text(m, "analysis.theory", "thick") == PLATEBEND_OK);
    CHECK(platebend_model_set_text(m, "analysis.theory", "thik") == PLATEBEND_INVALID_ARGUMENT);
    CHECK(platebend_model_get_text(m, "analysis.theory", &text) == PLATEBEND_OK &&
          strcmp(text, "thick") == 0);
    /* 1.2's keys keep their indices; the new ones follow. */
    CHECK(strcmp(platebend_model_key_name(30), "pressure[].value") == 0);
    for (i = 0; (name = platebend_model_key_name(i)) != NULL; ++i)
        if (strcmp(name, "foundation.modulus") == 0 || strcmp(name, "thickness[].value") == 0)
            ++listed;
    CHECK(listed == 2);

    r = solved(m, NULL);
    if (r != NULL) {
        CHECK(platebend_result_row_count(r) == 10); /* the step at 60 twice */
        h = platebend_result_column(r, "thickness");
        CHECK(h != NULL && h[4] == 16 && h[5] == 8);
        CHECK(platebend_result_column(r, "rotation") != NULL);
        CHECK(platebend_result_column(r, "stress_shear") != NULL);
        CHECK(platebend_result_value(r, "stress_shear_max", &v) == PLATEBEND_OK && v > 0);
        platebend_result_destroy(r);
    }

    CHECK(platebend_model_set_number(m, "foundation.modulus", 1e9) == PLATEBEND_OK);
    r = NULL;
    CHECK(platebend_model_solve(m, NULL, &r) == PLATEBEND_NOT_ACCURATE);
    CHECK(r != NULL);
    if (r != NULL) {
        CHECK(platebend_result_message_count(r) == 1);
        CHECK(platebend_result_message(r, 0, &severity, &line, &key, &text) == PLATEBEND_OK &&
              severity == PLATEBEND_SEVERITY_ERROR && strstr(text, "foundation is too stiff") != NULL);
        CHECK(strcmp(platebend_result_message_code(r, 0), "not_accurate") == 0);
        CHECK(platebend_result_row_count(r) == 0 && platebend_result_column_count(r) == 0);
        platebend_result_destroy(r);
    }
    CHECK(strstr(platebend_status_text(PLATEBEND_NOT_ACCURATE), "accuracy") != NULL);
    platebend_model_destroy(m);
}

int main(int argc, char** argv) {
    char example[4096];
    if (argc == 3 && strcmp(argv[1], "--columns") == 0) return print_columns(argv[2]);
    if (argc != 3) return 2;
    /* The example's path before leaving for the scratch directory. */
    if (argv[1][0] == '/') {
        snprintf(example, sizeof example, "%s", argv[1]);
    } else if (getcwd(example, sizeof example) != NULL) {
        size_t used = strlen(example);
        snprintf(example + used, sizeof example - used, "/%s", argv[1]);
    } else {
        return 2;
    }
    mkdir(argv[2], 0755);
    if (chdir(argv[2]) != 0) return 2;
    test_setters_build_the_example(example);
    test_rows_not_kept();
    test_refused_model();
    test_cancel();
    test_overflow();
    test_unreadable_and_bad_files();
    test_options_sizes();
    test_report(example);
    test_version();
    test_profile_theory_and_foundation();
    printf("model API test: %s (%d failed checks)\n", failures == 0 ? "passed" : "FAILED", failures);
    return failures == 0 ? 0 : 1;
}
