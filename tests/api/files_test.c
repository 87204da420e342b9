/* SPDX-License-Identifier: MIT */
/* platebend_run_files against what file systems and shared directories do:
 * symbolic links (the caller's followed, another user's refused), a refused
 * call through a link, permission bits and owners kept, a directory that
 * refuses the temporary file, a sticky directory that refuses the rename,
 * concurrent in-place rewrites, a write failing part-way in place, and the
 * file of an open descriptor (/proc/self/fd/N).
 *
 * Cases that need a second user run when the test is root (a child process
 * becomes "nobody"); as another user they say SKIP with the reason. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <dirent.h>

#include "c_support.h"

#define NOBODY 65534

static char base[64];
static char* expected;  /* the table of the typical plate */
static long expected_size;
static int skipped = 0;

static const char* at(const char* name) {
    static char paths[8][512];
    static int next = 0;
    char* p = paths[next++ % 8];
    snprintf(p, 512, "%s/%s", base, name);
    return p;
}

static int holds_table(const char* path) {
    long size = 0;
    char* bytes = read_all(path, &size);
    int same = bytes != NULL && size == expected_size && memcmp(bytes, expected, (size_t)size) == 0;
    free(bytes);
    return same;
}

static long size_of(const char* path) {
    struct stat info;
    return stat(path, &info) == 0 ? (long)info.st_size : -1;
}

static int is_link(const char* path) {
    struct stat info;
    return lstat(path, &info) == 0 && S_ISLNK(info.st_mode);
}

/* No temporary file left in a directory. */
static int no_temporary_files(const char* dir) {
    DIR* d = opendir(dir);
    struct dirent* e;
    int clean = 1;
    if (d == NULL) return 0;
    while ((e = readdir(d)) != NULL) {
        if (strstr(e->d_name, ".tmp") != NULL) clean = 0;
    }
    closedir(d);
    return clean;
}

static void skip(const char* what, const char* why) {
    printf("SKIP %s: %s\n", what, why);
    ++skipped;
}

/* (at() keeps the last eight paths: a path kept longer is copied.) */

/* Runs platebend_run_files in a child process as `uid` (when not -1), with a
 * file size limit when `size_limit` > 0; returns the status. */
static int run_as(int uid, const char* input, const char* output, long size_limit) {
    pid_t child = fork();
    int status = 0;
    if (child == 0) {
        if (size_limit > 0) {
            struct rlimit limit = {(rlim_t)size_limit, (rlim_t)size_limit};
            signal(SIGXFSZ, SIG_IGN);
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (uid >= 0 && (setgid((gid_t)uid) != 0 || setuid((uid_t)uid) != 0)) _exit(100);
        _exit(platebend_run_files(input, output));
    }
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

static void test_own_links_are_followed(void) {
    char input[512];
    snprintf(input, sizeof input, "%s", at("IN_FM.txt"));
    mkdir(at("shared"), 0755);
    mkdir(at("work"), 0755);
    write_text(at("shared/plate.xls"), "old table");
    CHECK(symlink("../shared/plate.xls", at("work/OUT_M.xls")) == 0);
    CHECK(platebend_run_files(input, at("work/OUT_M.xls")) == PLATEBEND_OK);
    CHECK(is_link(at("work/OUT_M.xls")));  /* the link stays a link */
    CHECK(holds_table(at("shared/plate.xls")));
    CHECK(no_temporary_files(at("shared")) && no_temporary_files(at("work")));

    /* A link to a file not there yet: the file is made where it points. */
    CHECK(symlink("../shared/new.xls", at("work/new.xls")) == 0);
    CHECK(platebend_run_files(input, at("work/new.xls")) == PLATEBEND_OK);
    CHECK(is_link(at("work/new.xls")) && holds_table(at("shared/new.xls")));

    /* A refused call empties the target instead of removing the link. */
    CHECK(platebend_run_files(at("no-such-input.txt"), at("work/OUT_M.xls")) ==
          PLATEBEND_INPUT_UNREADABLE);
    CHECK(is_link(at("work/OUT_M.xls")) && size_of(at("shared/plate.xls")) == 0);

    /* A chain of links, the last one relative to its own directory. */
    CHECK(symlink("../work/OUT_M.xls", at("shared/chain.xls")) == 0);
    CHECK(platebend_run_files(input, at("shared/chain.xls")) == PLATEBEND_OK);
    CHECK(is_link(at("shared/chain.xls")) && holds_table(at("shared/plate.xls")));
}

static void test_permission_bits_are_kept(void) {
    const char* private_table = at("private.xls");
    struct stat info;
    write_text(private_table, "old");
    chmod(private_table, 0600);
    CHECK(platebend_run_files(at("IN_FM.txt"), private_table) == PLATEBEND_OK);
    CHECK(stat(private_table, &info) == 0 && (info.st_mode & 07777) == 0600);
    CHECK(holds_table(private_table));
    chmod(private_table, 0640);
    CHECK(platebend_run_files(at("IN_FM.txt"), private_table) == PLATEBEND_OK);
    CHECK(stat(private_table, &info) == 0 && (info.st_mode & 07777) == 0640);
}

/* A directory that takes no new file: the table is rewritten in place. */
static void test_directory_refusing_new_files(int as_root) {
    const char* locked = at("locked");
    const char* table = at("locked/OUT_M.xls");
    const int user = as_root ? NOBODY : -1;
    mkdir(locked, 0755);
    write_text(table, "stale table from an earlier call");
    chmod(table, 0666);
    if (!as_root) chmod(locked, 0555);
    CHECK(run_as(user, at("IN_FM.txt"), table, 0) == PLATEBEND_OK);
    CHECK(holds_table(table));
    CHECK(no_temporary_files(locked));

    /* Four at once take turns under the lock: one complete table. */
    {
        pid_t children[4];
        int i, status;
        for (i = 0; i < 4; ++i) {
            children[i] = fork();
            if (children[i] == 0) {
                int k;
                for (k = 0; k < 5; ++k) {
                    if (run_as(user, at("IN_FM.txt"), table, 0) != PLATEBEND_OK) _exit(1);
                }
                _exit(0);
            }
        }
        for (i = 0; i < 4; ++i) {
            CHECK(waitpid(children[i], &status, 0) == children[i] && WIFEXITED(status) &&
                  WEXITSTATUS(status) == 0);
        }
        CHECK(holds_table(table));
    }

    /* A write failing part-way (the file size limit) leaves the file empty:
     * no earlier table, no part of this one. */
    CHECK(run_as(user, at("IN_FM.txt"), table, 1000) == PLATEBEND_OUTPUT_FAILED);
    CHECK(size_of(table) == 0);
    chmod(locked, 0755);
}

/* A sticky shared directory and another user's 0666 table: the rename over
 * it is refused (EPERM), and the table is copied in place. */
static void test_sticky_directory(int as_root) {
    const char* shared = at("sticky");
    const char* table = at("sticky/OUT_M.xls");
    struct stat info;
    if (!as_root) {
        skip("sticky directory", "needs a file of another user (run as root)");
        return;
    }
    mkdir(shared, 0777);
    chmod(shared, 01777);
    write_text(table, "stale table of another user");
    chmod(table, 0666);
    CHECK(run_as(NOBODY, at("IN_FM.txt"), table, 0) == PLATEBEND_OK);
    CHECK(holds_table(table));
    CHECK(stat(table, &info) == 0 && info.st_uid == 0);
    CHECK(no_temporary_files(shared));
}

static void test_other_users(int as_root) {
    const char* target = at("victim.xls");
    const char* planted = at("planted.xls");
    const char* theirs = at("theirs.xls");
    struct stat info;
    if (!as_root) {
        skip("links and files of another user", "needs root to make them");
        return;
    }
    /* A link planted by another user is left alone, and so is its target. */
    write_text(target, "someone else's file");
    CHECK(symlink("victim.xls", planted) == 0);
    CHECK(lchown(planted, NOBODY, NOBODY) == 0);
    CHECK(platebend_run_files(at("IN_FM.txt"), planted) == PLATEBEND_OUTPUT_LINK_REFUSED);
    CHECK(platebend_run_files(at("no-such-input.txt"), planted) == PLATEBEND_OUTPUT_LINK_REFUSED);
    CHECK(is_link(planted) && size_of(target) == (long)strlen("someone else's file"));

    /* A colleague's file keeps its owner, group and bits. */
    write_text(theirs, "old");
    CHECK(chown(theirs, NOBODY, NOBODY) == 0 && chmod(theirs, 0640) == 0);
    CHECK(platebend_run_files(at("IN_FM.txt"), theirs) == PLATEBEND_OK);
    CHECK(stat(theirs, &info) == 0 && info.st_uid == NOBODY && info.st_gid == NOBODY &&
          (info.st_mode & 07777) == 0640);
    CHECK(holds_table(theirs));
}

/* The file behind an open descriptor (a shell's redirection) is written in
 * place: the same file afterwards, not a new one renamed over it. */
static void test_descriptor_paths(void) {
    const char* redirected = at("redirected.xls");
    char path[64];
    struct stat before, after;
    int fd;
    write_text(redirected, "previous");
    fd = open(redirected, O_WRONLY);
    CHECK(fd >= 0 && fstat(fd, &before) == 0);
    snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    CHECK(platebend_run_files(at("IN_FM.txt"), path) == PLATEBEND_OK);
    CHECK(stat(redirected, &after) == 0 && after.st_ino == before.st_ino);
    CHECK(holds_table(redirected));
    close(fd);
}

int main(int argc, char** argv) {
    int as_root = geteuid() == 0;
    char* reference;
    if (argc != 1) return 2;
    (void)argv;
    strcpy(base, "/tmp/platebend-files-XXXXXX");
    if (mkdtemp(base) == NULL) return 2;
    chmod(base, 0755);  /* "nobody" passes through */
    umask(022);
    write_text(at("IN_FM.txt"), typical_plate_text);
    chmod(at("IN_FM.txt"), 0644);
    reference = (char*)at("reference.xls");
    if (platebend_run_files(at("IN_FM.txt"), reference) != PLATEBEND_OK) return 2;
    expected = read_all(reference, &expected_size);
    if (expected == NULL || expected_size < 1000) return 2;

    test_own_links_are_followed();
    test_permission_bits_are_kept();
    test_directory_refusing_new_files(as_root);
    test_sticky_directory(as_root);
    test_other_users(as_root);
    test_descriptor_paths();

    if (failures == 0) {
        char command[128];
        snprintf(command, sizeof command, "rm -rf '%s'", base);
        if (system(command) != 0) fprintf(stderr, "could not remove %s\n", base);
    }
    printf("file handling test: %s (%d failed checks, %d skipped)\n",
           failures == 0 ? "passed" : "FAILED", failures, skipped);
    free(expected);
    return failures == 0 ? 0 : 1;
}
