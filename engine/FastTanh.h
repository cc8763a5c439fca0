#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

// tanh without a library call or a branch, so that a loop over a block of samples runs in
// SIMD lanes, several times cheaper than std::tanh per sample. Within a few ulp of
// std::tanh over the whole float range (the tests hold it to that), never beyond +-1,
// +-1 at +-infinity and NaN for NaN, so non-finite samples fare as they do with std::tanh.
// (juce::dsp::FastMathApproximations::tanh is a rational fit, far from these bounds.)
inline float fastTanh (float x) noexcept
{
    // tanh |x| = e / (e + 2) with e = expm1 (2 |x|), which keeps full precision for small x.
    // From 10 on, tanh rounds to 1 (NaN passes the clamp).
    constexpr float saturation = 10.0f;

    const float a = std::min (std::abs (x), saturation);
    const float v = a + a;

    // v = k ln 2 + r with |r| <= ln 2 / 2; ln 2 split so that k ln2High is exact.
    constexpr float log2e = 1.44269504f;
    constexpr float ln2High = 0.693145751953125f;
    constexpr float ln2Low = 1.42860677e-6f;
    constexpr float roundingShift = 12582912.0f; // 1.5 * 2^23: adding it rounds to an integer
    const float shifted = v * log2e + roundingShift;
    const float k = shifted - roundingShift;
    const float r = (v - k * ln2High) - k * ln2Low;

    // expm1 (r) by its Taylor series, to below float precision for |r| <= ln 2 / 2.
    const float series = 1.0f / 2.0f + r * (1.0f / 6.0f + r * (1.0f / 24.0f + r * (1.0f / 120.0f
                       + r * (1.0f / 720.0f + r * (1.0f / 5040.0f)))));
    const float expm1R = r + r * r * series;

    // 2^k from k's bits in the shifted sum (0 <= k <= 29 here).
    std::uint32_t shiftedBits;
    std::memcpy (&shiftedBits, &shifted, sizeof (shiftedBits));
    const std::uint32_t scaleBits = (shiftedBits - 0x4B400000u + 127u) << 23;
    float scale;
    std::memcpy (&scale, &scaleBits, sizeof (scale));

    const float e = scale * expm1R + (scale - 1.0f);

    return std::copysign (e / (e + 2.0f), x);
}

// For the function that holds a block loop over fastTanh: where the toolchain can pick a
// function's variant when the program loads, the loop is also compiled for AVX2, twice the
// lanes of the x86-64 baseline. Both variants compute the same bits. ThreadSanitizer's runtime
// is not ready when the loader picks the variant, so its builds keep the baseline alone.
#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__) && defined(__linux__) && ! defined(__SANITIZE_THREAD__)
 #define FAST_TANH_WIDE_LANES __attribute__ ((target_clones ("avx2", "default")))
#else
 #define FAST_TANH_WIDE_LANES
#endif
