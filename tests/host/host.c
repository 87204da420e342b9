/*
 * A minimal host: loads the platebend library at run time, looks up main1
 * by name and calls it in a directory, the way host programs use it.
 *
 *   platebend_host LIBRARY [DIR] [CALLS]
 *
 * Exit status 0 when main1 was called (CALLS times, default once); 2 when
 * the library or the symbol could not be loaded. With PLATEBEND_HOST_PEAK
 * set in the environment it prints the process's peak resident memory
 * (Linux: VmHWM) afterwards.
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

static entry_fn load_main1(const char* library) {
#if defined(_WIN32)
    HMODULE module = LoadLibraryA(library);
    if (module == NULL) return NULL;
    return (entry_fn)(void (*)(void))GetProcAddress(module, "main1");
#else
    void* module = dlopen(library, RTLD_NOW | RTLD_LOCAL);
    entry_fn fn;
    void* symbol;
    if (module == NULL) return NULL;
    symbol = dlsym(module, "main1");
    *(void**)(&fn) = symbol;
    return fn;
#endif
}

int main(int argc, char** argv) {
    entry_fn main1;
    int calls = 1;
    int i;
    if (argc < 2) {
        fprintf(stderr, "usage: platebend_host LIBRARY [DIR] [CALLS]\n");
        return 2;
    }
    main1 = load_main1(argv[1]);
    if (main1 == NULL) {
        fprintf(stderr, "platebend_host: cannot load main1 from %s\n", argv[1]);
        return 2;
    }
    if (argc > 2 && change_dir(argv[2]) != 0) {
        fprintf(stderr, "platebend_host: cannot enter %s\n", argv[2]);
        return 2;
    }
    if (argc > 3) calls = atoi(argv[3]);
    for (i = 0; i < calls; ++i) main1();
    if (getenv("PLATEBEND_HOST_PEAK") != NULL) print_peak_memory();
    return 0;
}
