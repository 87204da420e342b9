// SPDX-License-Identifier: MIT
// The floating-point environment every calculation runs in.
//
// The tables are defined for IEEE double arithmetic rounded to nearest, with
// gradual underflow and no traps: a division by zero must give an infinity,
// not stop the host. A host process may have changed any of that (a
// flush-to-zero or trapping mode, a rounding mode, 64-bit x87 precision), so
// the library's entry sets the defined environment for the length of a call
// and gives the host its own back afterwards.
#pragma once

#if defined(__i386__) || defined(__x86_64__)
#  include <xmmintrin.h>
#else
#  include <cfenv>
#endif

namespace platebend {

#if defined(__i386__) || defined(__x86_64__)

// SSE: all exceptions masked, round to nearest, no flush-to-zero or
// denormals-are-zero. x87 (used by parts of a 32-bit C++ runtime): all
// exceptions masked, 53-bit precision, round to nearest.
constexpr unsigned kDefinedMxcsr = 0x1F80;
constexpr unsigned short kDefinedX87Control = 0x027F;

struct FloatEnvironmentGuard {
    unsigned saved_mxcsr;
    unsigned short saved_x87;

    FloatEnvironmentGuard() : saved_mxcsr(_mm_getcsr()), saved_x87(0) {
        __asm__ volatile("fnstcw %0" : "=m"(saved_x87));
        const unsigned short defined = kDefinedX87Control;
        __asm__ volatile("fldcw %0" : : "m"(defined));
        _mm_setcsr(kDefinedMxcsr);
    }
    ~FloatEnvironmentGuard() {
        // Flags raised here are ours; clearing them keeps the host's
        // unmasked x87 exceptions from firing on its next instruction.
        __asm__ volatile("fnclex");
        __asm__ volatile("fldcw %0" : : "m"(saved_x87));
        _mm_setcsr(saved_mxcsr);
    }
    FloatEnvironmentGuard(const FloatEnvironmentGuard&) = delete;
    FloatEnvironmentGuard& operator=(const FloatEnvironmentGuard&) = delete;
};

// Within the defined environment: the x87 unit at its full 64-bit precision,
// for a computation in long double (which the defined 53 bits would round to
// double).
struct ExtendedPrecisionGuard {
    unsigned short saved;
    ExtendedPrecisionGuard() : saved(0) {
        __asm__ volatile("fnstcw %0" : "=m"(saved));
        const unsigned short extended = static_cast<unsigned short>(saved | 0x0300);
        __asm__ volatile("fldcw %0" : : "m"(extended));
    }
    ~ExtendedPrecisionGuard() { __asm__ volatile("fldcw %0" : : "m"(saved)); }
    ExtendedPrecisionGuard(const ExtendedPrecisionGuard&) = delete;
    ExtendedPrecisionGuard& operator=(const ExtendedPrecisionGuard&) = delete;
};

#else

struct ExtendedPrecisionGuard {};

struct FloatEnvironmentGuard {
    std::fenv_t saved;

    FloatEnvironmentGuard() {
        std::feholdexcept(&saved);  // saves, clears flags, masks traps
        std::fesetround(FE_TONEAREST);
    }
    ~FloatEnvironmentGuard() { std::fesetenv(&saved); }
    FloatEnvironmentGuard(const FloatEnvironmentGuard&) = delete;
    FloatEnvironmentGuard& operator=(const FloatEnvironmentGuard&) = delete;
};

#endif

}  // namespace platebend
