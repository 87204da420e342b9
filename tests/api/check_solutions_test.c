/* SPDX-License-Identifier: MIT */
/*
 * platebend_check_solutions, the warnings of many solved plates in one
 * call, against platebend_check_solution and its codes plate by plate,
 * linked against the shared library: every record (index, code, text) in
 * order for plates with none, one and several findings, refused plates
 * skipped (and checked with statuses NULL); a room too small gets nothing
 * and the size; the arguments it refuses.
 *
 *   platebend_check_solutions_test
 */
#include <stdio.h>
#include <string.h>

#include "c_support.h"
#include "platebend.h"

enum { n = 6, kRoom = 1 << 16 };

/* Records expected from the calls one by one, into out; their size. */
static size_t expected_records(const platebend_plate* plates, const platebend_summary* summaries,
                               const int32_t* statuses, char* out, size_t room) {
    static platebend_diagnostic found[PLATEBEND_MAX_DIAGNOSTICS];
    size_t used = 0;
    for (size_t i = 0; i < n; ++i) {
        size_t count = 0;
        if (statuses != NULL && statuses[i] != PLATEBEND_OK) continue;
        CHECK(platebend_check_solution(&plates[i], &summaries[i], found,
                                       PLATEBEND_MAX_DIAGNOSTICS, &count) == PLATEBEND_OK);
        for (size_t k = 0; k < count; ++k) {
            const char* code = platebend_check_solution_code(&plates[i], &summaries[i], k);
            int length = snprintf(out + used, room - used, "%zu\t%s\t%s", i, code ? code : "?",
                                  found[k].text);
            CHECK(length > 0 && (size_t)length < room - used);
            used += (size_t)length + 1; /* and its NUL, written by snprintf */
        }
    }
    return used;
}

int main(void) {
    platebend_plate plates[n] = {
        {1, 0, 206000, 0.3, 8, 0.1, 10, 100, 50},     /* none */
        {1, 0, 206000, 0.3, 12, 0.1, 10, 100, 50},    /* thick */
        {2, 1, 206000, 0.3, 2, 5000, 5, 100, 40},     /* large deflection, edge residual */
        {1, 7, 206000, 0.3, 12, 0.1, 10, 100, 50},    /* refused (no such edge), and thick */
        {1, 1, 206000, 0.3, 20, 0.1, 10, 100, 30},    /* thick, edge residual */
        {1, 2, 70000, 0.33, 1, 0.5, 20, 80, 20},      /* large deflection */
    };
    platebend_summary summaries[n];
    int32_t statuses[n];
    static char got[kRoom], expected[kRoom];
    size_t written = 0, size;
    CHECK(platebend_solve_many(plates, n, NULL, 1, 1, NULL, 0, summaries, statuses) ==
          PLATEBEND_OK);
    CHECK(statuses[3] != PLATEBEND_OK);

    size = expected_records(plates, summaries, statuses, expected, sizeof expected);
    CHECK(size > 0);
    memset(got, 0x5A, sizeof got);
    CHECK(platebend_check_solutions(plates, summaries, statuses, n, got, sizeof got, &written) ==
          PLATEBEND_OK);
    CHECK(written == size && memcmp(got, expected, size) == 0);
    CHECK(got[size] == 0x5A); /* not a byte more */
    /* Several findings of one plate, one record each. */
    CHECK(memcmp(got, "1\tthick_plate\twarning: ", 23) == 0);

    /* The size alone, and a room a byte short: nothing written. */
    written = 0;
    CHECK(platebend_check_solutions(plates, summaries, statuses, n, NULL, 0, &written) ==
          PLATEBEND_OK);
    CHECK(written == size);
    memset(got, 0x5A, sizeof got);
    CHECK(platebend_check_solutions(plates, summaries, statuses, n, got, size - 1, &written) ==
          PLATEBEND_OK);
    CHECK(written == size && got[0] == 0x5A);

    /* Without statuses every plate is checked: the refused one's all-zero
     * summary too, as platebend_check_solution would check it. */
    size = expected_records(plates, summaries, NULL, expected, sizeof expected);
    CHECK(platebend_check_solutions(plates, summaries, NULL, n, got, sizeof got, &written) ==
          PLATEBEND_OK);
    CHECK(written == size && memcmp(got, expected, size) == 0);

    /* No findings, no plates: nothing. */
    CHECK(platebend_check_solutions(plates, summaries, statuses, 1, got, sizeof got, &written) ==
          PLATEBEND_OK);
    CHECK(written == 0);
    CHECK(platebend_check_solutions(NULL, NULL, NULL, 0, NULL, 0, &written) == PLATEBEND_OK);
    CHECK(written == 0);

    /* Refused arguments. */
    CHECK(platebend_check_solutions(NULL, summaries, statuses, n, got, sizeof got, &written) ==
          PLATEBEND_INVALID_ARGUMENT);
    CHECK(platebend_check_solutions(plates, NULL, statuses, n, got, sizeof got, &written) ==
          PLATEBEND_INVALID_ARGUMENT);
    CHECK(platebend_check_solutions(plates, summaries, statuses, n, got, sizeof got, NULL) ==
          PLATEBEND_INVALID_ARGUMENT);
    CHECK(platebend_check_solutions(plates, summaries, statuses, n, NULL, 10, &written) ==
          PLATEBEND_INVALID_ARGUMENT);

    if (failures) fprintf(stderr, "%d checks failed\n", failures);
    else printf("check_solutions: all checks passed\n");
    return failures ? 1 : 0;
}
