/* SPDX-License-Identifier: MIT */
/*
 * Prints the layout of every struct of platebend.h as one JSON object:
 *   {"platebend_plate": {"size": 56, "align": 8,
 *                        "fields": [["load_kind", 0, 4], ...]}, ...}
 * each field with its offset and size, in declaration order. The Python
 * package's ctypes mirrors are compared with it (layout_test.py).
 */
#include <stddef.h>
#include <stdio.h>

#include "platebend.h"

/* Set once the first struct has been printed, so begin writes the opening brace of the top-level
   object for the first struct and a separating comma before every later one. */
static int first_struct = 1;
/* Reset to 1 by each begin, so the first field of each struct gets no comma while the rest get
   one; it is per struct, not global. */
static int first_field = 1;

/* Opens one member of the top-level object and leaves its fields array open, so the calls must run
   as begin, any number of field calls, then end. Example: the first call prints "{" then the
   platebend_plate entry, and the second prints "," before the platebend_diagnostic entry. */
static void begin(const char* name, size_t size, size_t align) {
    printf("%s\n  \"%s\": {\"size\": %zu, \"align\": %zu, \"fields\": [",
           first_struct ? "{" : ",", name, size, align);
    first_struct = 0;
    first_field = 1;
}

/* Names are printed without JSON escaping, which works here because FIELD only passes stringized C
   identifiers. */
static void field(const char* name, size_t offset, size_t size) {
    printf("%s\n    [\"%s\", %zu, %zu]", first_field ? "" : ",", name, offset, size);
    first_field = 0;
}

/* Closes the fields array and the struct's object together; begin has already printed everything
   else up to the "[". */
static void end(void) { printf("]}"); }

/* Stringizing the type makes each JSON key exactly the C type name, which the Python side looks
   up; _Alignof needs C11. */
#define BEGIN(type) begin(#type, sizeof(type), _Alignof(type))
/* sizeof does not evaluate its operand, so the null-pointer member access only names the member's
   type and never reads memory. */
#define FIELD(type, member) \
    field(#member, offsetof(type, member), sizeof(((type*)0)->member))

/* The output order of structs and of fields within each struct is exactly the order of these
   calls, so a field added to the header appears in the JSON only once a FIELD line for it is added
   here. */
int main(void) {
    BEGIN(platebend_plate);
    FIELD(platebend_plate, load_kind);
    FIELD(platebend_plate, edge_kind);
    FIELD(platebend_plate, e);
    FIELD(platebend_plate, nu);
    FIELD(platebend_plate, h);
    FIELD(platebend_plate, load);
    FIELD(platebend_plate, r1);
    FIELD(platebend_plate, r2);
    FIELD(platebend_plate, ndiv);
    end();

    BEGIN(platebend_diagnostic);
    FIELD(platebend_diagnostic, line);
    FIELD(platebend_diagnostic, field);
    FIELD(platebend_diagnostic, is_error);
    FIELD(platebend_diagnostic, text);
    end();

    BEGIN(platebend_row);
    FIELD(platebend_row, r);
    FIELD(platebend_row, w);
    FIELD(platebend_row, slope);
    FIELD(platebend_row, curvature);
    FIELD(platebend_row, moment_r);
    FIELD(platebend_row, stress_r);
    FIELD(platebend_row, pitch_error);
    FIELD(platebend_row, moment_t);
    FIELD(platebend_row, stress_t);
    FIELD(platebend_row, stress_eq);
    end();

    BEGIN(platebend_extreme);
    FIELD(platebend_extreme, value);
    FIELD(platebend_extreme, r);
    end();

    BEGIN(platebend_summary);
    FIELD(platebend_summary, w);
    FIELD(platebend_summary, stress_r);
    FIELD(platebend_summary, stress_t);
    FIELD(platebend_summary, stress_eq);
    FIELD(platebend_summary, max_abs_slope);
    FIELD(platebend_summary, max_abs_moment_r);
    FIELD(platebend_summary, end_slope);
    FIELD(platebend_summary, end_moment_r);
    FIELD(platebend_summary, edge_residual);
    FIELD(platebend_summary, row_count);
    FIELD(platebend_summary, iterations);
    FIELD(platebend_summary, converged);
    end();

    BEGIN(platebend_options);
    FIELD(platebend_options, size);
    FIELD(platebend_options, progress);
    FIELD(platebend_options, progress_context);
    FIELD(platebend_options, converge);
    FIELD(platebend_options, max_iterations);
    FIELD(platebend_options, tolerance);
    FIELD(platebend_options, keep_rows);
    FIELD(platebend_options, cancel);
    FIELD(platebend_options, cancel_context);
    end();

    BEGIN(platebend_case);
    FIELD(platebend_case, inner_radius);
    FIELD(platebend_case, outer_radius);
    FIELD(platebend_case, thickness);
    FIELD(platebend_case, youngs_modulus);
    FIELD(platebend_case, poisson_ratio);
    FIELD(platebend_case, inner_support);
    FIELD(platebend_case, outer_support);
    FIELD(platebend_case, pressure);
    FIELD(platebend_case, pressure_from);
    FIELD(platebend_case, ring_load);
    FIELD(platebend_case, ring_radius);
    FIELD(platebend_case, divisions);
    end();

    BEGIN(platebend_case_row);
    FIELD(platebend_case_row, r);
    FIELD(platebend_case_row, w);
    FIELD(platebend_case_row, slope);
    FIELD(platebend_case_row, moment_r);
    FIELD(platebend_case_row, moment_t);
    FIELD(platebend_case_row, shear);
    FIELD(platebend_case_row, stress_r);
    FIELD(platebend_case_row, stress_t);
    FIELD(platebend_case_row, stress_eq);
    end();

    BEGIN(platebend_edge_reaction);
    FIELD(platebend_edge_reaction, support);
    FIELD(platebend_edge_reaction, force_per_length);
    FIELD(platebend_edge_reaction, force);
    FIELD(platebend_edge_reaction, moment);
    end();

    BEGIN(platebend_case_summary);
    FIELD(platebend_case_summary, w);
    FIELD(platebend_case_summary, stress_eq);
    FIELD(platebend_case_summary, governing);
    FIELD(platebend_case_summary, stress_r);
    FIELD(platebend_case_summary, stress_t);
    FIELD(platebend_case_summary, inner);
    FIELD(platebend_case_summary, outer);
    FIELD(platebend_case_summary, total_load);
    FIELD(platebend_case_summary, balance_residual);
    FIELD(platebend_case_summary, error_estimate);
    FIELD(platebend_case_summary, row_count);
    end();

    BEGIN(platebend_result_contents);
    FIELD(platebend_result_contents, size);
    FIELD(platebend_result_contents, row_count);
    FIELD(platebend_result_contents, column_count);
    FIELD(platebend_result_contents, value_count);
    FIELD(platebend_result_contents, message_count);
    FIELD(platebend_result_contents, table_count);
    FIELD(platebend_result_contents, names_size);
    end();

    /* Closes the top-level object opened by the first begin; the output is valid JSON only because
       at least one struct is printed before this. */
    printf("\n}\n");
    /* A failed write, such as to a full pipe or disk, gives exit status 1, so truncated JSON is
       not reported as success. */
    return ferror(stdout) ? 1 : 0;
}
