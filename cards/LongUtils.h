/*
 * Stateless helpers that do the arithmetic through the compiler's overflow-checked builtins and
 * pick a limit from the operands' signs only when the result does not fit.
 */
#pragma once
// 64-bit chip arithmetic. Amounts arrive from peers, so products and sums saturate at the int64
// limits instead of overflowing.

#include <cstdint>
#include <limits>

class LongUtils {
public:
    static int64_t Min(int64_t value1, int64_t value2) { return value1 < value2 ? value1 : value2; }
    static int64_t Max(int64_t value1, int64_t value2) { return value1 > value2 ? value1 : value2; }

    static int64_t SaturatingAdd(int64_t a, int64_t b) {
        int64_t r;
        if (!__builtin_add_overflow(a, b, &r)) return r;
        // A sum overflows only when both operands have the same sign, so b alone picks the limit:
        // max + 1 gives max.
        return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    }
    static int64_t SaturatingSub(int64_t a, int64_t b) {
        int64_t r;
        if (!__builtin_sub_overflow(a, b, &r)) return r;
        // Subtracting a negative b can only overflow upward: 0 - min does not fit and gives max.
        return b < 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    }
    static int64_t SaturatingMul(int64_t a, int64_t b) {
        int64_t r;
        if (!__builtin_mul_overflow(a, b, &r)) return r;
        // Neither operand can be zero here, so equal signs mean a positive product: min * -1 gives
        // max.
        return ((a < 0) != (b < 0)) ? std::numeric_limits<int64_t>::min()
                                    : std::numeric_limits<int64_t>::max();
    }
};
