/* SPDX-License-Identifier: MIT */
/* Preloaded into the program (LD_PRELOAD): the disk fails to sync a
 * directory. PLATEBEND_TEST_FAIL_SYNC names the call that fails with EIO
 * when given a directory: "fsync" (a single file's rename recorded in its
 * directory) or "syncfs" (a batch's renames recorded at once). Syncs of
 * files, and every other call, go through. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static int fails(const char* call, int fd) {
    const char* wanted = getenv("PLATEBEND_TEST_FAIL_SYNC");
    struct stat info;
    return wanted != NULL && strcmp(wanted, call) == 0 && fstat(fd, &info) == 0 &&
           S_ISDIR(info.st_mode);
}

__attribute__((visibility("default"))) int fsync(int fd) {
    if (fails("fsync", fd)) {
        errno = EIO;
        return -1;
    }
    int (*real)(int) = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
    return real(fd);
}

__attribute__((visibility("default"))) int syncfs(int fd) {
    if (fails("syncfs", fd)) {
        errno = EIO;
        return -1;
    }
    int (*real)(int) = (int (*)(int))dlsym(RTLD_NEXT, "syncfs");
    return real(fd);
}
