/*
 * Tests the per-sample operator kernel, BlendEngine::processMath, both directly on DC inputs with
 * hand-worked results and through the engine as algorithm 4 with its makeup gain. Further tests
 * cover the toInt16 quantiser that XOR uses, the tilt low-passes and their recovery from
 * non-finite input. MathRig keeps one prepared engine, so low-pass state persists across its run
 * calls, and one test depends on that.
 */
#include "engine/BlendEngine.h"
#include "EngineTestRig.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
// Single-precision tanh and a few multiplies against values worked in double.
constexpr float kFloatTolerance = 2.0e-6f;

constexpr double sampleRate = 48000.0;

// Runs processMath on one channel of an engine prepared for two channels; runOne feeds a single
// sample.
struct MathRig
{
    BlendEngine engine;

    MathRig() { enginerig::prepare (engine, 2, 512, sampleRate); }

    std::vector<float> run (const std::vector<float>& x, const std::vector<float>& y, const MathParams& params, int channel = 0)
    {
        std::vector<float> out (x.size());
        engine.processMath (channel, x.data(), y.data(), out.data(), (int) x.size(), sampleRate, params);
        return out;
    }

    float runOne (float x, float y, const MathParams& params) { return run ({ x }, { y }, params)[0]; }
};

// Balance 50 weights both inputs by 1 and every other control is zero, so only the operation acts.
MathParams neutral (int operation)
{
    MathParams params;
    params.operation = operation;
    params.balance = 50.0f;
    params.tame = 0.0f;
    params.drive = 0.0f;
    params.dcOffset = 0.0f;
    params.rectify = 0.0f;
    params.tilt = 0.0f;
    return params;
}
} // namespace

TEST (MathOperators, EachOperationOnDcInputs)
{
    struct Case
    {
        const char* name;
        int operation;
        float x, y;
        float balance, tame, drive, dcOffset, rectify;
        float expected; // tanh (v P / T) T, worked by hand
    };

    // Worked examples: subtract 0.5 - 0.25 = 0.25 and tanh 0.25 = 0.2449. Divide 0.5 / 0.25 = 2
    // clamps to 1 and gives tanh 1 = 0.7616. Rectify 50 gives exactly half of tanh(-0.25). Divide
    // and XOR at tame 100 end near 0.15, since tanh(1 / 0.15) * 0.15 = 0.1499995, while the min,
    // max, absolute difference and add rows at tame 100 give plain tanh of their result. XOR of -1
    // and 1 is 0x8001 ^ 0x7FFF = -2, and -2 / 32767 = -6.1037e-5.
    const Case cases[] = {
        { "multiply", 1, 0.5f, 0.5f, 50, 0, 0, 0, 0, 0.244918662f },                  // tanh 0.25
        { "multiply with dc offset", 1, 0.5f, 0.5f, 50, 0, 0, 50, 0, 0.462117157f },  // (0.5 + 0.5) 0.5
        { "multiply at balance 0", 1, 0.5f, 0.5f, 0, 0, 0, 0, 0, 0.0f },             // gy = 0
        { "multiply, drive 100", 1, 0.5f, 0.5f, 50, 0, 100, 0, 0, 0.0996679946f },    // tanh(~1 * ~1 * 0.1)
        { "subtract", 2, 0.5f, 0.25f, 50, 0, 0, 0, 0, 0.244918662f },
        { "subtract, rectify 100", 2, 0.25f, 0.5f, 50, 0, 0, 0, 100, 0.0f },
        { "subtract, rectify 50", 2, 0.25f, 0.5f, 50, 0, 0, 0, 50, -0.122459331f },
        { "divide, clamped to 1", 3, 0.5f, 0.25f, 50, 0, 0, 0, 0, 0.761594156f },
        { "divide by silent Y", 3, 0.5f, 0.0f, 50, 0, 0, 0, 0, 0.761594156f },
        { "divide by negative zero", 3, 0.5f, -0.0f, 50, 0, 0, 0, 0, 0.761594156f },
        { "divide by tiny negative", 3, 0.5f, -0.0005f, 50, 0, 0, 0, 0, -0.761594156f },
        { "divide by silent Y, tame 100", 3, 0.5f, 0.0f, 50, 100, 0, 0, 0, 0.149999514f },
        { "divide, unclamped", 3, 0.125f, 0.5f, 50, 0, 0, 0, 0, 0.244918662f },
        { "min", 4, 0.5f, -0.25f, 50, 100, 0, 0, 0, -0.244918662f },
        { "max", 5, 0.5f, -0.25f, 50, 100, 0, 0, 0, 0.462117157f },
        { "XOR of 1 and 0, tame 0", 6, 1.0f, 0.0f, 50, 0, 0, 0, 0, 0.761594156f },
        { "XOR of 1 and 0, tame 100", 6, 1.0f, 0.0f, 50, 100, 0, 0, 0, 0.149999514f },
        { "XOR of equal inputs", 6, 0.5f, 0.5f, 50, 0, 0, 0, 0, 0.0f },
        { "XOR of -1 and 1", 6, -1.0f, 1.0f, 50, 0, 0, 0, 0, -6.10370189e-5f },
        { "absolute difference", 7, 0.25f, 0.75f, 50, 100, 0, 0, 0, 0.462117157f },
        { "sign multiply, negative Y", 8, 0.5f, -0.25f, 50, 0, 0, 0, 0, -0.462117157f },
        { "sign multiply, zero Y", 8, 0.5f, 0.0f, 50, 0, 0, 0, 0, 0.462117157f },
        { "add", 9, 0.25f, 0.5f, 50, 100, 0, 0, 0, 0.635148952f },
        { "add at balance 0", 9, 0.25f, 0.5f, 0, 0, 0, 0, 0, 0.462117157f },          // 2 a
        { "add at balance 100", 9, 0.25f, 0.5f, 100, 0, 0, 0, 0, 0.761594156f },      // 2 b
        { "add, drive 100", 9, 0.5f, 0.5f, 50, 0, 100, 0, 0, 0.559740723f },          // tanh(2 10^-0.5)
        { "unknown operation multiplies", 0, 0.5f, 0.5f, 50, 0, 0, 0, 0, 0.244918662f },
    };

    for (const auto& c : cases)
    {
        // A new rig per case keeps low-pass state from leaking between rows.
        MathRig rig;
        auto params = neutral (c.operation);
        params.balance = c.balance;
        params.tame = c.tame;
        params.drive = c.drive;
        params.dcOffset = c.dcOffset;
        params.rectify = c.rectify;
        EXPECT_NEAR (rig.runOne (c.x, c.y, params), c.expected, kFloatTolerance) << c.name;
    }
}

TEST (MathOperators, XorQuantiserWords)
{
    struct Case
    {
        float s;
        int16_t word;
    };
    const float infinity = std::numeric_limits<float>::infinity();
    // 0.5 * 32767 = 16383.5 truncates to 16383, and the clamps differ by side: 32767 above, -32768
    // below.
    const Case cases[] = {
        { 1.0f, 32767 }, { -1.0f, -32767 }, { 0.5f, 16383 }, { -0.5f, -16383 },   // truncated toward zero
        { 2.0f, 32767 }, { -2.0f, -32768 }, { -1.00003f, -32767 },               // -32767.98 is not below -32768
        { infinity, 32767 }, { -infinity, -32768 },
        { std::numeric_limits<float>::quiet_NaN(), 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (BlendEngine::toInt16 (c.s), c.word) << c.s;
}

TEST (MathOperators, TiltSplitsEachInputAroundItsLowpass)
{
    // Settled on DC the low-passes equal the inputs: a (1 - t) for X and b (1 + t) for Y.
    MathRig rig;
    auto params = neutral (9);
    params.tilt = 100.0f;
    const auto out = rig.run (std::vector<float> (2000, 0.25f), std::vector<float> (2000, 0.125f), params);
    EXPECT_NEAR (out.back(), std::tanh (0.0f + 0.25f), kFloatTolerance);

    params.tilt = -50.0f;
    const auto reversed = rig.run (std::vector<float> (2000, 0.25f), std::vector<float> (2000, 0.125f), params);
    EXPECT_NEAR (reversed.back(), std::tanh (0.375f + 0.0625f), kFloatTolerance);
}

TEST (MathOperators, LowpassesRunWhileTiltIsOff)
{
    MathRig rig;
    auto params = neutral (9);
    params.tilt = 0.005f; // |t| = 0.00005: off
    const auto off = rig.run (std::vector<float> (2000, 0.25f), std::vector<float> (2000, 0.125f), params);
    // With tilt off the result is the plain sum 0.375, but the low-passes keep tracking the
    // inputs.
    EXPECT_NEAR (off.back(), std::tanh (0.375f), kFloatTolerance);

    // Switched on, the first sample already sees settled low-passes.
    params.tilt = 100.0f;
    // The same rig already ran 2000 samples, so its low-passes sit at the DC values when tilt
    // switches on.
    EXPECT_NEAR (rig.runOne (0.25f, 0.125f, params), std::tanh (0.25f), kFloatTolerance);
}

TEST (MathOperators, NonFiniteInputDoesNotStickInTheLowpasses)
{
    MathRig rig;
    auto params = neutral (9);
    params.tilt = 100.0f;
    // NaN and infinities hit both low-passes at three samples; by the end the output must be back
    // at the settled tilt value.
    std::vector<float> x (3000, 0.25f), y (3000, 0.125f);
    x[10] = std::numeric_limits<float>::quiet_NaN();
    y[11] = std::numeric_limits<float>::infinity();
    x[12] = -std::numeric_limits<float>::infinity();

    const auto out = rig.run (x, y, params);
    EXPECT_NEAR (out.back(), std::tanh (0.25f), kFloatTolerance);
}

TEST (MathOperators, RunsThroughTheEngineWithItsMakeupGain)
{
    struct Case
    {
        int operation;
        float x, y, kernelOutput, makeup;
    };
    // The divide row relies on the default tame of 100, which gives the 0.15 kernel output.
    const Case cases[] = {
        { 1, 0.5f, 0.5f, 0.244918662f, 2.9f },
        { 3, 0.5f, 0.0f, 0.149999514f, 0.16f }, // tame 100 (the default)
        { 9, 0.25f, 0.5f, 0.635148952f, 0.65f },
    };

    for (const auto& c : cases)
    {
        BlendEngine engine;
        enginerig::prepare (engine, 2, 256, sampleRate);
        enginerig::Settings settings;
        settings.math.operation = c.operation;

        const auto x = testsignals::dc (2, 256, c.x);
        const auto y = testsignals::dc (2, 256, c.y);
        const auto out = enginerig::process (engine, 4, x, y, 2, sampleRate, settings);

        // The expected sample is the kernel result passed through the output stage with this
        // operation's makeup gain.
        const float expected = enginerig::throughOutputStage (c.kernelOutput, c.makeup);
        for (int ch = 0; ch < 2; ++ch)
            for (int i : { 0, 255 })
                EXPECT_NEAR (out.getSample (ch, i), expected, kFloatTolerance) << "operation " << c.operation;
    }
}
