// SPDX-License-Identifier: MIT
// Addition and multiplication with the operands in the written order.
//
// IEEE 754 leaves the sign of a NaN computed from two NaN operands to the
// hardware; x86 returns the first operand's. A compiler may swap the
// operands of a commutative + or *, so the same expression could print
// "nan" from one build and "-nan" from another. These helpers pin the
// written order on x86 (the left operand's NaN wins, as the expression
// reads), so every build of the library prints the same table. For every
// value that is not a NaN they are exactly + and *.
#pragma once

namespace platebend {

#if (defined(__x86_64__) || defined(__i386__)) && defined(__SSE2_MATH__) && \
    (defined(__GNUC__) || defined(__clang__))

inline double add(double a, double b) {
    __asm__("addsd %1, %0" : "+x"(a) : "x"(b));
    return a;
}

inline double mul(double a, double b) {
    __asm__("mulsd %1, %0" : "+x"(a) : "x"(b));
    return a;
}

#else

inline double add(double a, double b) { return a + b; }
inline double mul(double a, double b) { return a * b; }

#endif

// The helpers where `pinned`, the plain operators otherwise (for code whose
// NaN results are recomputed with pinned order anyway).
template <bool pinned>
inline double add_in_order(double a, double b) {
    if constexpr (pinned) return add(a, b);
    return a + b;
}

template <bool pinned>
inline double mul_in_order(double a, double b) {
    if constexpr (pinned) return mul(a, b);
    return a * b;
}

}  // namespace platebend
