/* SPDX-License-Identifier: MIT */
/*
 * platebend_result_read, a result's contents in one call, against the calls
 * one by one, linked against the shared library: the counts, each column's
 * address and each value bit for bit, the names in order, for results of
 * every shape (a closed form with and without its rows, a large deflection
 * whose curve's values outgrow a small room, the modes' many columns, a
 * refused model); what a room too small for them gets; and the arguments it
 * refuses, writing nothing.
 *
 *   platebend_result_read_test
 */
#include <stdio.h>
#include <string.h>

#include "c_support.h"
#include "platebend.h"

static const char kFlange[] =
    "[plate]\ninner_radius = 57.0\nouter_radius = 150.0\nthickness = 12.0\n"
    "youngs_modulus = 206000.0\npoisson_ratio = 0.3\n"
    "[support]\ninner = \"free\"\nouter = \"clamped\"\n"
    "[load]\npressure = 1.6\n[output]\ndivisions = 50\n";

/* A clamped disc in large deflection with its load-deflection curve: three
 * indexed values per step, more than a room of 64 values. */
static const char kDisc[] =
    "[plate]\ninner_radius = 0\nouter_radius = 100.0\nthickness = 2.0\n"
    "youngs_modulus = 200000.0\npoisson_ratio = 0.3\n"
    "[support]\nouter = \"clamped\"\nouter_in_plane = \"held\"\n"
    "[load]\npressure = 0.5\n[analysis]\ndeflection = \"large\"\nsteps = 30\n";

/* Free vibration: a column per mode after r. */
static const char kModes[] =
    "[plate]\ninner_radius = 0\nouter_radius = 25.0\nthickness = 0.5\n"
    "youngs_modulus = 193000.0\npoisson_ratio = 0.29\ndensity = 7.9e-9\n"
    "[support]\nouter = \"clamped\"\n[analysis]\nkind = \"modes\"\nmodes = 40\n"
    "[output]\ndivisions = 20\n";

/* No outer support: refused, with its findings as messages. */
static const char kRefused[] =
    "[plate]\ninner_radius = 0\nouter_radius = 100.0\nthickness = 2.0\n"
    "youngs_modulus = 200000.0\npoisson_ratio = 0.3\n[load]\npressure = 0.1\n";

enum { kRoom = 512, kNames = 32768 };

static int same_bits(double a, double b) { return memcmp(&a, &b, sizeof a) == 0; }

static platebend_result* solve_text(const char* text, int keep_rows) {
    platebend_model* m = platebend_model_create();
    platebend_diagnostic found[4];
    size_t count = 0;
    platebend_options options;
    platebend_result* result = NULL;
    if (m == NULL) exit(2);
    platebend_model_read_text(m, text, strlen(text), found, 4, &count);
    platebend_options_init(&options);
    options.keep_rows = keep_rows;
    platebend_model_solve(m, &options, &result);
    platebend_model_destroy(m);
    if (result == NULL) exit(1);
    return result;
}

static platebend_result_contents fresh_contents(void) {
    platebend_result_contents c;
    memset(&c, 0x5A, sizeof c);
    c.size = sizeof c;
    return c;
}

/* Everything the one call gives against the calls one by one. */
static void check_against_calls(const char* what, const platebend_result* r) {
    static const double* columns[kRoom];
    static double values[kRoom];
    static char names[kNames];
    platebend_result_contents c = fresh_contents();
    size_t i;
    const char* name = names;
    CHECK(platebend_result_read(r, &c, columns, kRoom, values, kRoom, names, kNames) ==
          PLATEBEND_OK);
    CHECK(c.size == sizeof c);
    CHECK(c.row_count == platebend_result_row_count(r));
    CHECK(c.column_count == platebend_result_column_count(r));
    CHECK(c.value_count == platebend_result_value_count(r));
    CHECK(c.message_count == platebend_result_message_count(r));
    CHECK(c.table_count == platebend_result_table_count(r));
    CHECK(c.column_count <= kRoom && c.value_count <= kRoom && c.names_size <= kNames);
    for (i = 0; i < c.column_count && i < kRoom; ++i, name += strlen(name) + 1) {
        const char* expected = platebend_result_column_name(r, i);
        CHECK(expected != NULL && strcmp(name, expected) == 0);
        CHECK(columns[i] == platebend_result_column(r, expected));
    }
    for (i = 0; i < c.value_count && i < kRoom; ++i, name += strlen(name) + 1) {
        const char* expected = platebend_result_value_name(r, i);
        double value = 0;
        CHECK(expected != NULL && strcmp(name, expected) == 0);
        CHECK(platebend_result_value(r, expected, &value) == PLATEBEND_OK);
        CHECK(same_bits(values[i], value));
    }
    /* The names' text is exactly names_size bytes. */
    CHECK((size_t)(name - names) == c.names_size);
    if (failures) fprintf(stderr, "  (in %s)\n", what);
}

/* A room too small: the counts all the same, the arrays as far as they
 * reach and not a byte beyond, the names not at all. */
static void check_small_room(const platebend_result* r) {
    const double* columns[3];
    double values[4];
    char names[8];
    platebend_result_contents c = fresh_contents();
    double value = 0;
    memset(columns, 0x5A, sizeof columns);
    memset(values, 0x5A, sizeof values);
    memset(names, 0x5A, sizeof names);
    CHECK(platebend_result_read(r, &c, columns, 2, values, 3, names, 7) == PLATEBEND_OK);
    CHECK(c.column_count == platebend_result_column_count(r) && c.column_count > 2);
    CHECK(c.value_count == platebend_result_value_count(r) && c.value_count > 3);
    CHECK(c.names_size > 7);
    CHECK(columns[0] == platebend_result_column(r, platebend_result_column_name(r, 0)));
    CHECK(columns[1] == platebend_result_column(r, platebend_result_column_name(r, 1)));
    CHECK(platebend_result_value(r, platebend_result_value_name(r, 2), &value) == PLATEBEND_OK);
    CHECK(same_bits(values[2], value));
    {
        const double* untouched_column;
        double untouched_value;
        memset(&untouched_column, 0x5A, sizeof untouched_column);
        memset(&untouched_value, 0x5A, sizeof untouched_value);
        CHECK(memcmp(&columns[2], &untouched_column, sizeof columns[2]) == 0);
        CHECK(memcmp(&values[3], &untouched_value, sizeof values[3]) == 0);
    }
    for (size_t i = 0; i < sizeof names; ++i) CHECK(names[i] == 0x5A);
    /* The counts alone: no arrays at all. */
    c = fresh_contents();
    CHECK(platebend_result_read(r, &c, NULL, 0, NULL, 0, NULL, 0) == PLATEBEND_OK);
    CHECK(c.column_count == platebend_result_column_count(r));
}

/* Arguments it refuses, leaving the contents as they were. */
static void check_refusals(const platebend_result* r) {
    const double* columns[1];
    double values[1];
    char names[1];
    platebend_result_contents c = fresh_contents(), before;
    before = c;
    CHECK(platebend_result_read(NULL, &c, columns, 1, values, 1, names, 1) ==
          PLATEBEND_INVALID_ARGUMENT);
    CHECK(platebend_result_read(r, NULL, columns, 1, values, 1, names, 1) ==
          PLATEBEND_INVALID_ARGUMENT);
    CHECK(platebend_result_read(r, &c, NULL, 1, values, 1, names, 1) ==
          PLATEBEND_INVALID_ARGUMENT);
    CHECK(platebend_result_read(r, &c, columns, 1, NULL, 1, names, 1) ==
          PLATEBEND_INVALID_ARGUMENT);
    CHECK(platebend_result_read(r, &c, columns, 1, values, 1, NULL, 1) ==
          PLATEBEND_INVALID_ARGUMENT);
    CHECK(memcmp(&c, &before, sizeof c) == 0);
    /* A size of another version: an older caller's smaller struct, or a
     * larger one of a version this library does not know. */
    c.size = sizeof c - sizeof(size_t);
    CHECK(platebend_result_read(r, &c, NULL, 0, NULL, 0, NULL, 0) == PLATEBEND_INVALID_ARGUMENT);
    c.size = sizeof c + sizeof(size_t);
    CHECK(platebend_result_read(r, &c, NULL, 0, NULL, 0, NULL, 0) == PLATEBEND_INVALID_ARGUMENT);
    CHECK(c.row_count == before.row_count);
}

int main(void) {
    platebend_result* r;

    r = solve_text(kFlange, 1);
    check_against_calls("the flange with its rows", r);
    check_small_room(r);
    check_refusals(r);
    platebend_result_destroy(r);

    r = solve_text(kFlange, 0);
    check_against_calls("the flange without rows", r);
    CHECK(platebend_result_column_count(r) == 0);
    platebend_result_destroy(r);

    r = solve_text(kDisc, 1);
    check_against_calls("a large deflection with its curve", r);
    CHECK(platebend_result_value_count(r) > 64 && platebend_result_table_count(r) == 1);
    platebend_result_destroy(r);

    r = solve_text(kModes, 1);
    check_against_calls("forty modes", r);
    CHECK(platebend_result_column_count(r) > 32);
    platebend_result_destroy(r);

    r = solve_text(kRefused, 1);
    check_against_calls("a refused model", r);
    CHECK(platebend_result_message_count(r) > 0 && platebend_result_row_count(r) == 0);
    platebend_result_destroy(r);

    if (failures) fprintf(stderr, "%d checks failed\n", failures);
    else printf("result_read: all checks passed\n");
    return failures ? 1 : 0;
}
