#include "render/export/FloatText.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {
const char kPairs[] = "00010203040506070809101112131415161718192021222324"
                      "25262728293031323334353637383940414243444546474849"
                      "50515253545556575859606162636465666768697071727374"
                      "75767778798081828384858687888990919293949596979899";

// The four digits of n (below 10 000) at out.
void fourDigits(char* out, unsigned n) {
    std::memcpy(out, kPairs + 2 * (n / 100), 2);
    std::memcpy(out + 2, kPairs + 2 * (n % 100), 2);
}

const std::uint64_t kPowers[] = {1,
                                 10,
                                 100,
                                 1000,
                                 10000,
                                 100000,
                                 1000000,
                                 10000000,
                                 100000000,
                                 1000000000,
                                 10000000000,
                                 100000000000,
                                 1000000000000,
                                 10000000000000,
                                 100000000000000,
                                 1000000000000000,
                                 10000000000000000,
                                 100000000000000000,
                                 1000000000000000000,
                                 10000000000000000000u};
// 10^-20 to 10^9: which power of ten a magnitude is past, for the first guess of its
// exponent (the exact digits then decide).
const double kDecades[] = {1e-20, 1e-19, 1e-18, 1e-17, 1e-16, 1e-15, 1e-14, 1e-13, 1e-12, 1e-11,
                           1e-10, 1e-9,  1e-8,  1e-7,  1e-6,  1e-5,  1e-4,  1e-3,  1e-2,  1e-1,
                           1e0,   1e1,   1e2,   1e3,   1e4,   1e5,   1e6,   1e7,   1e8,   1e9};

// round(m · 10^k / 2^shift), half to even, exactly.
template <typename Wide> std::uint64_t scaledDigits(std::uint64_t m, int k, int shift) {
    Wide scaled = k < 20 ? Wide(m) * kPowers[k] : Wide(m) * kPowers[19] * kPowers[k - 19];
    if (shift > 0) {
        const Wide rest = scaled & ((Wide(1) << shift) - 1);
        const Wide half = Wide(1) << (shift - 1);
        scaled >>= shift;
        // Half to even, without a branch: the data decide it at random.
        scaled += unsigned(rest > half) | (unsigned(rest == half) & unsigned(scaled & 1));
    }
    return std::uint64_t(scaled);
}
} // namespace

char* formatFloat(char* out, float value) {
    // Exactly, in integers, for the numbers a mesh is made of (from 2^-63, about 1e-19, up
    // to 2^24; normals have components near zero): the float is m / 2^shift, and m · 10^k,
    // for the k that puts nine digits before the point, fits in 128 bits (in 64 from 1e-4
    // up); it is rounded half to even as printf rounds it. The numbers outside that range,
    // infinities and NaNs take the general road, which the standard defines as printf's text.
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    *out = '-'; // kept for -0 and every negative number
    out += bits >> 31;
    const int biased = int(bits >> 23) & 0xff;
    if ((bits & 0x7fffffffu) == 0) {
        *out = '0';
        return out + 1;
    }
    if (biased < 127 - 63 || biased > 150)
        return std::to_chars(out, out + kFloatTextLength, std::fabs(value),
                             std::chars_format::general, 9)
            .ptr;
    const std::uint64_t mantissa = (bits & 0x7fffffu) | 0x800000u;
    const int shift = 150 - biased; // 0 to 86
    // The decimal exponent: floor(e · log10 2) is right or one too low.
    int exponent = ((biased - 127) * 78913) >> 18; // -19 to 6
    exponent += std::fabs(double(value)) >= kDecades[exponent + 21];
    std::uint64_t digits;
    for (;;) {
        const int k = 8 - exponent; // 1 to 28
        digits = k <= 12 ? scaledDigits<std::uint64_t>(mantissa, k, shift)
                         : scaledDigits<unsigned __int128>(mantissa, k, shift);
        if (digits >= kPowers[9]) {
            ++exponent; // rounded up to ten digits: one place fewer is right
        } else if (digits < kPowers[8]) {
            --exponent;
        } else {
            break;
        }
    }

    // Nine digits, then room for the copies of fixed size below, which are single moves.
    char text[24] = {};
    text[0] = char('0' + digits / 100000000);
    const unsigned rest = unsigned(digits % 100000000);
    fourDigits(text + 1, rest / 10000);
    fourDigits(text + 5, rest % 10000);
    std::uint64_t tail; // the last eight digits, the last in the highest byte
    std::memcpy(&tail, text + 1, 8);
    tail ^= 0x3030303030303030u;                                      // a zero byte for each '0'
    const int significant = tail ? 9 - __builtin_clzll(tail) / 8 : 1; // without trailing zeros
    if (exponent < -4) {                                              // "1.5e-05"
        out[0] = text[0];
        out[1] = '.';
        std::memcpy(out + 2, text + 1, 8);
        out += significant > 1 ? significant + 1 : 1;
        std::memcpy(out, "e-", 2);
        std::memcpy(out + 2, kPairs + 2 * -exponent, 2);
        return out + 4;
    }
    if (exponent < 0) { // "0.00123"
        std::memcpy(out, "0.000", 5);
        out += 1 - exponent;
        std::memcpy(out, text, 16);
        return out + significant;
    }
    std::memcpy(out, text, 16); // "1234567", "12.5"
    if (significant <= exponent + 1) return out + exponent + 1;
    out[exponent + 1] = '.';
    std::memcpy(out + exponent + 2, text + exponent + 1, 8);
    return out + significant + 1;
}
