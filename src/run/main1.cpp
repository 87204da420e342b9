// The library's only export and its load entry.
#include "platebend.h"

#include "run/float_environment.h"
#include "run/run.h"
#include "run/solver_state.h"

#if defined(_WIN32)
#  include <windows.h>
#endif

namespace {

// The one process-wide record. Zero when the library is loaded, and never
// cleared between calls: every call overwrites the fields it uses.
platebend::SolverState g_state;

}  // namespace

extern "C" PLATEBEND_API void main1(void) {
    // Nothing may escape to the host, and the host gets no report: the
    // presence of a complete OUT_M.xls is the result.
    try {
        const platebend::FloatEnvironmentGuard defined_arithmetic;
        platebend::run_calculation(g_state, "IN_FM.txt", "OUT_M.xls");
    } catch (...) {
    }
}

#if defined(_WIN32)
// Loading and unloading need no work; every notification succeeds.
BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
#endif
