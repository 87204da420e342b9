/* SPDX-License-Identifier: MIT */
/* A downstream program: solves the plate in IN and writes its table to OUT
 * through the installed (or added) library.   consumer IN OUT */
#include <platebend.h>
#include <stdio.h>

int main(int argc, char** argv) {
    int status;
    if (argc != 3) return 2;
    status = platebend_run_files(argv[1], argv[2]);
    printf("platebend %s: %s\n", platebend_version(), platebend_status_text(status));
    return status == PLATEBEND_OK ? 0 : 1;
}
