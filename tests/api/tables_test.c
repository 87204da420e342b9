/* SPDX-License-Identifier: MIT */
/*
 * A result's tables as a C program reads them, linked against the shared
 * library: the load-deflection curve of a large-deflection model through
 * the table functions, number for number the indexed values of 1.3, with or
 * without the rows kept; no table where there is no curve; NULL and 0 for
 * whatever the result does not hold.
 *
 *   platebend_tables_test
 */
#include <stdio.h>
#include <string.h>

#include "c_support.h"
#include "platebend.h"

#define STEPS 5

/* A clamped disc, its rim held in the plane, deflecting to about 2.7
 * thicknesses by linear theory: the membrane carries much of the load. */
static const char kDisc[] =
    "[plate]\n"
    "inner_radius = 0\n"
    "outer_radius = 100.0\n"
    "thickness = 2.0\n"
    "youngs_modulus = 200000.0\n"
    "poisson_ratio = 0.3\n"
    "[support]\n"
    "outer = \"clamped\"\n"
    "outer_in_plane = \"held\"\n"
    "[load]\n"
    "pressure = 0.5\n"
    "[analysis]\n"
    "deflection = \"large\"\n";

static const char* const kCurveColumns[] = {"load_factor", "w_max", "w_max_linear"};
static const char* const kIndexedNames[] = {"curve_load_factor", "curve_w_max",
                                            "curve_w_max_linear"};

static int same_bits(double a, double b) { return memcmp(&a, &b, sizeof a) == 0; }

static platebend_result* solve_text(const char* text, int keep_rows) {
    platebend_model* m = platebend_model_create();
    platebend_diagnostic found[4];
    size_t count = 0;
    platebend_options options;
    platebend_result* result = NULL;
    if (m == NULL) exit(2);
    CHECK(platebend_model_read_text(m, text, strlen(text), found, 4, &count) == PLATEBEND_OK);
    if (count > 0) fprintf(stderr, "case: %s\n", found[0].text);
    platebend_options_init(&options);
    options.keep_rows = keep_rows;
    CHECK(platebend_model_solve(m, &options, &result) == PLATEBEND_OK);
    platebend_model_destroy(m);
    if (result == NULL) exit(1);
    return result;
}

/* The curve through the table functions against the indexed values. */
static void check_curve(const platebend_result* r) {
    const double* column[3];
    size_t c, k;
    CHECK(platebend_result_table_count(r) == 1);
    CHECK(platebend_result_table_name(r, 0) != NULL &&
          strcmp(platebend_result_table_name(r, 0), "curve") == 0);
    CHECK(platebend_result_table_name(r, 1) == NULL);
    CHECK(platebend_result_table_row_count(r, "curve") == STEPS);
    CHECK(platebend_result_table_column_count(r, "curve") == 3);
    for (c = 0; c < 3; ++c) {
        const char* name = platebend_result_table_column_name(r, "curve", c);
        CHECK(name != NULL && strcmp(name, kCurveColumns[c]) == 0);
        column[c] = platebend_result_table_column(r, "curve", kCurveColumns[c]);
        CHECK(column[c] != NULL);
        if (column[c] == NULL) return;
    }
    CHECK(platebend_result_table_column_name(r, "curve", 3) == NULL);
    for (k = 0; k < STEPS; ++k) {
        for (c = 0; c < 3; ++c) {
            char name[64];
            double indexed = -1;
            snprintf(name, sizeof name, "%s[%zu]", kIndexedNames[c], k);
            CHECK(platebend_result_value(r, name, &indexed) == PLATEBEND_OK);
            CHECK(same_bits(column[c][k], indexed));
        }
        /* The load steps of analysis.steps, in order. */
        CHECK(column[0][k] == (double)(k + 1) / STEPS);
        /* The membrane stiffens the plate: below the linear answer, and
         * rising with the load. */
        CHECK(column[1][k] > 0 && column[1][k] < column[2][k]);
        if (k > 0) CHECK(column[1][k] > column[1][k - 1]);
    }
    /* The linear column is linear in the load factor. */
    {
        double w_linear = 0;
        CHECK(platebend_result_value(r, "w_max_linear", &w_linear) == PLATEBEND_OK);
        for (k = 0; k < STEPS; ++k) CHECK(same_bits(column[2][k], column[0][k] * w_linear));
    }
}

/* Names the result does not hold, and NULL arguments. */
static void check_absent(const platebend_result* r) {
    CHECK(platebend_result_table_row_count(r, "modes") == 0);
    CHECK(platebend_result_table_column_count(r, "modes") == 0);
    CHECK(platebend_result_table_column_name(r, "modes", 0) == NULL);
    CHECK(platebend_result_table_column(r, "modes", "w_max") == NULL);
    CHECK(platebend_result_table_column(r, "curve", "w") == NULL);
    CHECK(platebend_result_table_column(r, "curve", NULL) == NULL);
    CHECK(platebend_result_table_column(r, NULL, "w_max") == NULL);
    CHECK(platebend_result_table_row_count(r, NULL) == 0);
    CHECK(platebend_result_table_column_count(r, NULL) == 0);
    CHECK(platebend_result_table_column_name(r, NULL, 0) == NULL);
    /* A table's columns are not the rows' columns, nor the other way. */
    CHECK(platebend_result_column(r, "load_factor") == NULL);
    CHECK(platebend_result_table_column(r, "curve", "r") == NULL);
}

int main(void) {
    char text[sizeof kDisc + 64];
    platebend_result* r;
    snprintf(text, sizeof text, "%ssteps = %d\n", kDisc, STEPS);

    /* With the rows and without: the table is held either way. */
    r = solve_text(text, 1);
    CHECK(platebend_result_row_count(r) == 101 && platebend_result_column(r, "w") != NULL);
    check_curve(r);
    check_absent(r);
    platebend_result_destroy(r);
    r = solve_text(text, 0);
    CHECK(platebend_result_column(r, "w") == NULL);
    check_curve(r);
    platebend_result_destroy(r);

    /* No steps, no curve: no table. */
    r = solve_text(kDisc, 1);
    CHECK(platebend_result_table_count(r) == 0);
    CHECK(platebend_result_table_name(r, 0) == NULL);
    CHECK(platebend_result_table_row_count(r, "curve") == 0);
    CHECK(platebend_result_table_column(r, "curve", "w_max") == NULL);
    platebend_result_destroy(r);

    /* A NULL result holds nothing. */
    CHECK(platebend_result_table_count(NULL) == 0);
    CHECK(platebend_result_table_name(NULL, 0) == NULL);
    CHECK(platebend_result_table_row_count(NULL, "curve") == 0);
    CHECK(platebend_result_table_column_count(NULL, "curve") == 0);
    CHECK(platebend_result_table_column_name(NULL, "curve", 0) == NULL);
    CHECK(platebend_result_table_column(NULL, "curve", "w_max") == NULL);

    if (failures) fprintf(stderr, "%d checks failed\n", failures);
    else printf("tables: all checks passed\n");
    return failures ? 1 : 0;
}
