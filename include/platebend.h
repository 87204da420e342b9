/*
 * platebend: bending of thin circular and annular plates under an
 * axisymmetric load.
 *
 * The library has one entry point. A call of main1() reads "IN_FM.txt" from
 * the current directory, solves the plate equation and writes the table
 * "OUT_M.xls" beside it. The call reports nothing: after it returns,
 * "OUT_M.xls" either holds the complete table of that call or does not
 * exist (an unreadable input, an unknown edge condition code or a division
 * count whose step count overflows leaves no table).
 *
 * main1 is not re-entrant: the host must not run two calls at once.
 *
 * Calling convention: main1 uses the C default (cdecl) convention. It takes
 * no arguments, so on 32-bit Windows a host that declares it stdcall calls it
 * exactly the same way; the exported name is the plain "main1".
 */
#ifndef PLATEBEND_H
#define PLATEBEND_H

#if defined(_WIN32) || defined(__CYGWIN__)
#  if defined(PLATEBEND_BUILDING)
#    define PLATEBEND_API __declspec(dllexport)
#  else
#    define PLATEBEND_API __declspec(dllimport)
#  endif
#elif defined(__GNUC__)
#  define PLATEBEND_API __attribute__((visibility("default")))
#else
#  define PLATEBEND_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

PLATEBEND_API void main1(void);

#ifdef __cplusplus
}
#endif

#endif /* PLATEBEND_H */
