// SPDX-License-Identifier: MIT
// The entry existing hosts call, and the DLL's load entry.
#include "platebend.h"

#if defined(_WIN32)
#  include <windows.h>
#endif

// The fixed names in the host's current directory. Nothing is reported: the
// presence of a complete OUT_M.xls is the result. Each call has its own
// record, so calls from several threads each leave a complete table.
extern "C" PLATEBEND_API void main1(void) { platebend_run_files("IN_FM.txt", "OUT_M.xls"); }

#if defined(_WIN32)
// Loading and unloading need no work; every notification succeeds.
BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
#endif
