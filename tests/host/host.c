/* SPDX-License-Identifier: MIT */
/*
 * A minimal host: loads the platebend library at run time, looks up main1
 * by name and calls it once in each directory given, in one process, the
 * way host programs use it.
 *
 *   platebend_host LIBRARY [DIR...]
 *
 * Exit status 0 when main1 was called; 2 when the library or the symbol
 * could not be loaded or a directory could not be entered.
 *
 * Environment:
 *   PLATEBEND_HOST_PEAK     print the peak resident memory afterwards
 *                           (Linux: VmHWM)
 *   PLATEBEND_HOST_STDCALL  call main1 through a stdcall pointer, as hosts
 *                           that declare it so do (32-bit Windows)
 *   PLATEBEND_HOST_RELOAD   unload and load the library again before each
 *                           call, as hosts that load it per use do
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#if defined(_WIN32)
#  include <direct.h>
#  include <windows.h>
#  define change_dir _chdir
#else
#  include <dlfcn.h>
#  include <unistd.h>
#  define change_dir chdir
#endif

typedef void (*entry_fn)(void);
#if defined(_WIN32) && defined(__i386__)
typedef void(__stdcall* stdcall_entry_fn)(void);
#endif

#if defined(_WIN32)
typedef HMODULE module_t;
static module_t open_library(const char* path) { return LoadLibraryA(path); }
static void close_library(module_t m) { FreeLibrary(m); }
static entry_fn find_main1(module_t m) { return (entry_fn)(void (*)(void))GetProcAddress(m, "main1"); }
#else
typedef void* module_t;
static module_t open_library(const char* path) { return dlopen(path, RTLD_NOW | RTLD_LOCAL); }
static void close_library(module_t m) { dlclose(m); }
static entry_fn find_main1(module_t m) {
    entry_fn fn;
    void* symbol = dlsym(m, "main1");
    memcpy(&fn, &symbol, sizeof fn);
    return fn;
}
#endif

static void print_peak_memory(void) {
#if defined(__linux__)
    char line[256];
    FILE* status = fopen("/proc/self/status", "r");
    if (status == NULL) return;
    while (fgets(line, sizeof line, status) != NULL) {
        if (strncmp(line, "VmHWM:", 6) == 0) fputs(line, stdout);
    }
    fclose(status);
#endif
}

static void call(entry_fn main1) {
#if defined(_WIN32) && defined(__i386__)
    if (getenv("PLATEBEND_HOST_STDCALL") != NULL) {
        ((stdcall_entry_fn)main1)();
        return;
    }
#endif
    main1();
}

int main(int argc, char** argv) {
    module_t module;
    entry_fn main1;
    int i;
    if (argc < 2) {
        fprintf(stderr, "usage: platebend_host LIBRARY [DIR...]\n");
        return 2;
    }
    module = open_library(argv[1]);
    main1 = module != NULL ? find_main1(module) : NULL;
    if (main1 == NULL) {
        fprintf(stderr, "platebend_host: cannot load main1 from %s\n", argv[1]);
        return 2;
    }
    for (i = 2; i < argc; ++i) {
        if (getenv("PLATEBEND_HOST_RELOAD") != NULL) {
            close_library(module);
            module = open_library(argv[1]);
            main1 = module != NULL ? find_main1(module) : NULL;
            if (main1 == NULL) return 2;
        }
        if (change_dir(argv[i]) != 0) {
            fprintf(stderr, "platebend_host: cannot enter %s\n", argv[i]);
            return 2;
        }
        call(main1);
    }
    if (getenv("PLATEBEND_HOST_PEAK") != NULL) print_peak_memory();
    close_library(module);
    return 0;
}
