/* SPDX-License-Identifier: MIT */
/* Solves the typical plate through the linked library; exit 0 on success. */
#include <platebend.h>
#include <stdio.h>

int main(void) {
    const platebend_plate plate = {1, 0, 206000, 0.3, 10, 0.1, 10, 100, 50};
    platebend_summary summary;
    const int status = platebend_solve(&plate, NULL, NULL, 0, &summary);
    printf("platebend %s: %s, largest |w| %g\n", platebend_version(), platebend_status_text(status),
           summary.w.value);
    return status == PLATEBEND_OK && summary.row_count == 51 ? 0 : 1;
}
