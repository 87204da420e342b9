/* SPDX-License-Identifier: MIT */
/*
 * The table rebuilt from platebend_solve's rows with the C library's own
 * printf("%f"): an independent formatting of the in-memory results, which
 * the reference comparison sets beside main1's file, byte for byte.
 *
 *   platebend_solve_table INPUT OUTPUT [--rows] [--converge]
 *
 * With --rows it writes every row's ten doubles instead, "%.17g" (which reads
 * back exactly), comma-separated in the order r, w, slope, curvature,
 * moment_r, moment_t, stress_r, stress_t, stress_eq, pitch_error; with
 * --converge it solves to the converged solution.
 *
 * Exit status 0: table written; 3: the library refused the plate (no file
 * is written, the status goes to stderr); 2: usage or I/O trouble.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "c_support.h"
#include "platebend.h"

int main(int argc, char** argv) {
    platebend_plate plate;
    platebend_options options;
    platebend_row* rows;
    size_t count, i;
    int status, rows_only = 0, k;
    FILE* out;

    platebend_options_init(&options);
    for (k = 3; k < argc; ++k) {
        if (strcmp(argv[k], "--rows") == 0) rows_only = 1;
        else if (strcmp(argv[k], "--converge") == 0) options.converge = 1;
        else argc = 0;
    }
    if (argc < 3) {
        fprintf(stderr, "usage: platebend_solve_table INPUT OUTPUT [--rows] [--converge]\n");
        return 2;
    }
    status = platebend_read_file(argv[1], &plate);
    if (status != PLATEBEND_OK) {
        fprintf(stderr, "%s: %s\n", argv[1], platebend_status_text(status));
        return 3;
    }
    count = platebend_row_count(&plate);
    rows = (platebend_row*)malloc(count * sizeof *rows);
    if (rows == NULL) return 2;
    status = platebend_solve(&plate, &options, rows, count, NULL);
    if (status != PLATEBEND_OK) {
        fprintf(stderr, "%s: %s\n", argv[1], platebend_status_text(status));
        free(rows);
        return 3;
    }
    out = fopen(argv[2], "wb");
    if (out == NULL) return 2;
    if (rows_only) {
        for (i = 0; i < count; ++i) {
            const platebend_row* r = &rows[i];
            fprintf(out, "%.17g,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g\n", r->r,
                    r->w, r->slope, r->curvature, r->moment_r, r->moment_t, r->stress_r,
                    r->stress_t, r->stress_eq, r->pitch_error);
        }
        free(rows);
        return fclose(out) == 0 ? 0 : 2;
    }
    fwrite(table_header, 1, sizeof table_header, out);
    for (i = 0; i + 1 < count; ++i) {
        const platebend_row* r = &rows[i];
        fprintf(out, "%f\t%f\t%f\t%f\t%f\t%f\t%f\r\n", r->r, r->w, r->slope, r->curvature,
                r->moment_r, r->stress_r, r->pitch_error);
    }
    fprintf(out, "%f\t%f\t%f\t%f\t%f\t%f\r\n", rows[i].r, rows[i].w, rows[i].slope,
            rows[i].curvature, rows[i].moment_r, rows[i].stress_r);
    free(rows);
    return fclose(out) == 0 ? 0 : 2;
}
