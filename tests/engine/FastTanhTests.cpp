#include "engine/FastTanh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace
{
// Measured over every float: at most 4 ulp from std::tanh (2 from the correctly rounded
// tanh; std::tanh itself is not correctly rounded) and at most 1.8e-7 away from it.
constexpr std::int64_t kTanhUlps = 4;
constexpr double kTanhAbsolute = 1.8e-7;

float floatFromBits (std::uint32_t bits)
{
    float value;
    std::memcpy (&value, &bits, sizeof (value));
    return value;
}

// Distance in representable floats; +0 and -0 are one value.
std::int64_t ulpsBetween (float a, float b)
{
    const auto ordered = [] (float f)
    {
        std::int32_t bits;
        std::memcpy (&bits, &f, sizeof (bits));
        return bits < 0 ? (std::int64_t) std::numeric_limits<std::int32_t>::min() - bits : (std::int64_t) bits;
    };
    return std::llabs (ordered (a) - ordered (b));
}
} // namespace

TEST (FastTanh, WithinAFewUlpOfStdTanhOverTheWholeFloatRange)
{
    std::int64_t worstUlps = 0;
    double worstAbsolute = 0.0;
    float worstAt = 0.0f;
    int beyondOneOrNotOdd = 0;

    const auto check = [&] (float x)
    {
        const float fast = fastTanh (x);
        const float reference = std::tanh (x);
        const auto ulps = ulpsBetween (fast, reference);
        if (ulps > worstUlps)
        {
            worstUlps = ulps;
            worstAt = x;
        }
        worstAbsolute = std::max (worstAbsolute, std::abs ((double) fast - (double) reference));
        if (std::abs (fast) > 1.0f || fastTanh (-x) != -fast)
            ++beyondOneOrNotOdd;
    };

    // Every 97th float from +0 to +infinity (denormals included), then every float near the
    // points where the reduction moves to the next power of two ((k + 1/2) ln 2 / 2) and
    // where the result reaches 1.
    constexpr std::uint32_t positiveInfinityBits = 0x7F800000u;
    for (std::uint32_t bits = 0; bits < positiveInfinityBits; bits += 97)
        check (floatFromBits (bits));

    for (const float centre : { 0.17328680f, 0.51986039f, 0.86643398f, 9.01f })
    {
        std::uint32_t bits;
        std::memcpy (&bits, &centre, sizeof (bits));
        for (std::uint32_t b = bits - 20000; b <= bits + 20000; ++b)
            check (floatFromBits (b));
    }

    EXPECT_LE (worstUlps, kTanhUlps) << "at " << worstAt;
    EXPECT_LE (worstAbsolute, kTanhAbsolute);
    EXPECT_EQ (beyondOneOrNotOdd, 0);
}

TEST (FastTanh, InfinitiesNaNAndSignedZero)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr float largest = std::numeric_limits<float>::max();

    struct Case { float x; float expected; };
    const Case cases[] = { { inf, 1.0f }, { -inf, -1.0f }, { largest, 1.0f }, { -largest, -1.0f },
                           { 10.0f, 1.0f }, { -20.0f, -1.0f } };
    for (const auto& c : cases)
        EXPECT_EQ (fastTanh (c.x), c.expected) << c.x;

    EXPECT_TRUE (std::isnan (fastTanh (std::numeric_limits<float>::quiet_NaN())));
    EXPECT_TRUE (std::isnan (fastTanh (-std::numeric_limits<float>::quiet_NaN())));

    EXPECT_EQ (fastTanh (0.0f), 0.0f);
    EXPECT_FALSE (std::signbit (fastTanh (0.0f)));
    EXPECT_TRUE (std::signbit (fastTanh (-0.0f)));
}
