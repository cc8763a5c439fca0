#include "engine/BlendEngine.h"
#include "EngineTestRig.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
// Ramps of 1/8192 per sample turn a read position into a value: a tolerance of
// 1e-6 is under 0.01 of a sample, far finer than any wrong delay.
constexpr float rampStep = 1.0f / 8192.0f;
constexpr float kReadTolerance = 1.0e-6f;
// The soft clip of the near-transparent output stage bends full scale by under 1e-6.
constexpr float kOutputStageTolerance = 2.0e-6f;

constexpr double sampleRate = 48000.0;
constexpr int length = 6000;
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

std::vector<float> ramp (int n = length)
{
    std::vector<float> r ((size_t) n);
    for (int i = 0; i < n; ++i)
        r[(size_t) i] = (float) (i + 1) * rampStep; // slot 0 written reads differently from never written
    return r;
}

std::vector<float> constant (float value, int n = length) { return std::vector<float> ((size_t) n, value); }

std::vector<float> noise (juce::int64 seed, int n = length)
{
    const auto b = testsignals::noise (1, n, seed);
    return { b.getReadPointer (0), b.getReadPointer (0) + n };
}

struct DelayRig
{
    BlendEngine engine;

    DelayRig() { enginerig::prepare (engine, 2, 512, sampleRate); }

    // Runs in uneven blocks so that the lines carry over block boundaries.
    std::vector<float> fm (const std::vector<float>& x, const std::vector<float>& y, const FmParams& fmParams,
                           const WsParams& ws, double rate = sampleRate)
    {
        return inBlocks (x, y, [&] (const float* xs, const float* ys, float* out, int n)
                         { engine.processFM (0, xs, ys, out, n, rate, fmParams, ws); });
    }

    std::vector<float> scrub (const std::vector<float>& x, const std::vector<float>& y, const ScrubParams& params)
    {
        return inBlocks (x, y, [&] (const float* xs, const float* ys, float* out, int n)
                         { engine.processScrub (0, xs, ys, out, n, params); });
    }

    template <typename Kernel>
    static std::vector<float> inBlocks (const std::vector<float>& x, const std::vector<float>& y, Kernel kernel)
    {
        std::vector<float> out (x.size());
        for (size_t start = 0; start < x.size(); start += 300)
            kernel (x.data() + start, y.data() + start, out.data() + start, (int) std::min<size_t> (300, x.size() - start));
        return out;
    }
};

FmParams fmParams (float depth, float feedback = 0.0f)
{
    FmParams p;
    p.depth = depth;
    p.feedback = feedback;
    return p;
}

WsParams wsParams (float windowMs, float drive, float smoothing = 0.0f)
{
    WsParams p;
    p.windowMs = windowMs;
    p.drive = drive;
    p.smoothing = smoothing;
    return p;
}

ScrubParams scrubParams (float scale, float bias, float smoothing = 0.0f)
{
    ScrubParams p;
    p.scale = scale;
    p.bias = bias;
    p.smoothing = smoothing;
    return p;
}

// The newest sample written to a history slot by sample i of a run, 0 when none was.
float lastWrittenTo (const std::vector<float>& x, int slot, int i)
{
    const int m = i - ((i - slot) % 2048 + 2048) % 2048;
    return m >= 0 ? x[(size_t) m] : 0.0f;
}
} // namespace

TEST (DelayModulators, FmAtDepthZeroDelaysYByExactly1024)
{
    for (const float feedback : { 0.0f, 100.0f })
    {
        DelayRig rig;
        const auto y = noise (3);
        const auto out = rig.fm (noise (4), y, fmParams (0.0f, feedback), wsParams (10.0f, 100.0f, 50.0f));
        for (int i = 0; i < length; ++i)
            ASSERT_EQ (out[(size_t) i], i < 1024 ? 0.0f : y[(size_t) (i - 1024)]) << "feedback " << feedback << " sample " << i;
    }
}

TEST (DelayModulators, FmDelayFollowsTheDrivenModulatorWithinTheWindow)
{
    struct Case
    {
        const char* name;
        float windowMs, depth, drive, x;
        int delay; // 1024 - clamp (drive x depth w, -w, w)
    };
    const Case cases[] = {
        { "full depth, w = 240", 10, 100, 100, 1.0f, 784 },
        { "half depth", 10, 50, 100, 1.0f, 904 },
        { "half modulator", 10, 100, 100, 0.5f, 904 },
        { "drive 200 clamped to the window", 10, 100, 200, 1.0f, 784 },
        { "negative modulator", 10, 100, 100, -1.0f, 1264 },
        { "window 50 ms capped at 1022", 50, 100, 100, 1.0f, 2 },
        { "window 50 ms, negative", 50, 100, 100, -1.0f, 2046 },
        { "window below 1 ms counts as 1", 0.1f, 100, 100, 1.0f, 1000 },
    };

    for (const auto& c : cases)
    {
        DelayRig rig;
        const auto out = rig.fm (constant (c.x), ramp(), fmParams (c.depth), wsParams (c.windowMs, c.drive));
        for (int i = 2048; i < length; i += 7)
            ASSERT_NEAR (out[(size_t) i], (float) (i + 1 - c.delay) * rampStep, kReadTolerance) << c.name << " sample " << i;
    }
}

TEST (DelayModulators, FmSmoothingApproachesTheOffsetGeometrically)
{
    // Smoothing 100: a = 0.99, so after n samples the offset is 240 (1 - 0.99^n).
    DelayRig rig;
    const auto out = rig.fm (constant (1.0f), ramp(), fmParams (100.0f), wsParams (10.0f, 100.0f, 100.0f));
    for (int i = 1024; i < length; i += 5)
    {
        const double offset = 240.0 * (1.0 - std::pow (0.99, i + 1));
        ASSERT_NEAR (out[(size_t) i], (float) ((i + 1 - 1024 + offset) * rampStep), kReadTolerance) << i;
    }
}

TEST (DelayModulators, FmReadsTheNominalPointWhenTheModulatorIsNotFinite)
{
    auto x = constant (1.0f);
    x[2000] = notANumber;
    x[2001] = infinity;
    x[2002] = -infinity;

    DelayRig rig;
    const auto out = rig.fm (x, ramp(), fmParams (100.0f, 50.0f), wsParams (10.0f, 100.0f));
    for (int i = 2000; i < 2003; ++i)
        EXPECT_NEAR (out[(size_t) i], (float) (i + 1 - 1024) * rampStep, kReadTolerance) << i;

    // Feedback makes the delay depend on the past output; it only has to come back to a
    // finite, modulated read point.
    for (int i = 2003; i < length; ++i)
        ASSERT_TRUE (std::isfinite (out[(size_t) i])) << i;
    EXPECT_GT (std::abs (out.back() - (float) (length - 1024) * rampStep), 100.0f * rampStep);
}

TEST (DelayModulators, ExtremeSettingsNeverReadOutsideTheLines)
{
    // Values a restored state or the second sequencer could carry; the sanitizers watch the reads.
    struct Case
    {
        const char* name;
        FmParams fm;
        WsParams ws;
        ScrubParams scrub;
        double rate;
    };
    const Case cases[] = {
        { "huge depth and scale", fmParams (1.0e30f), wsParams (10, 100), scrubParams (1.0e30f, 0), sampleRate },
        { "infinite feedback and scale", fmParams (50, infinity), wsParams (10, 100), scrubParams (infinity, 100), sampleRate },
        { "NaN everywhere", fmParams (notANumber, notANumber), wsParams (notANumber, notANumber, notANumber), scrubParams (notANumber, notANumber, notANumber), sampleRate },
        { "NaN sample rate", fmParams (100), wsParams (10, 200), scrubParams (-1.0e6f, -1.0e6f), notANumber },
        { "negative window and smoothing", fmParams (100), wsParams (-10, 100, -500), scrubParams (50, 0, -500), sampleRate },
    };

    for (const auto& c : cases)
    {
        DelayRig rig;
        const auto x = noise (5), y = noise (6);
        for (const auto& out : { rig.fm (x, y, c.fm, c.ws, c.rate), rig.scrub (x, y, c.scrub) })
            for (int i = 0; i < length; ++i)
                ASSERT_TRUE (std::isfinite (out[(size_t) i])) << c.name << " sample " << i;
    }
}

TEST (DelayModulators, ScrubAtRestDelaysXByExactly1024)
{
    for (const float smoothing : { 0.0f, 50.0f, 100.0f })
    {
        DelayRig rig;
        const auto x = noise (7);
        const auto out = rig.scrub (x, noise (8), scrubParams (0.0f, 0.0f, smoothing));
        for (int i = 0; i < length; ++i)
            ASSERT_EQ (out[(size_t) i], i < 1024 ? 0.0f : x[(size_t) (i - 1024)]) << "smoothing " << smoothing << " sample " << i;
    }
}

TEST (DelayModulators, ScrubBiasMovesTheReadPoint)
{
    const auto x = ramp();
    {
        // u = -1: the read point stands on slot 1023 and repeats it until it is overwritten.
        DelayRig rig;
        const auto out = rig.scrub (x, constant (0.3f), scrubParams (0.0f, -100.0f));
        for (int i = 0; i < length; ++i)
        {
            const float expected = i < 1023 ? 0.0f : x[(size_t) (1023 + (i - 1023) / 2048 * 2048)];
            ASSERT_EQ (out[(size_t) i], expected) << "standing, sample " << i;
        }
    }
    {
        // u = +1: two samples of history per sample; slot 2i - 3071 for i in 1536..2559.
        DelayRig rig;
        const auto out = rig.scrub (x, constant (0.3f), scrubParams (0.0f, 100.0f));
        for (int i = 1536; i < 2560; ++i)
            ASSERT_EQ (out[(size_t) i], x[(size_t) (2 * i - 3071)]) << "double speed, sample " << i;
    }
}

TEST (DelayModulators, ScrubVelocitiesOfManyTurnsWrapLikeOne)
{
    // Each of these velocities moves the offset by 3 samples modulo the line length,
    // so all read slot (4i - 1021) mod 2048.
    const auto x = ramp();
    for (const float scale : { 2051.0f, 2048003.0f, -2045.0f, -2050045.0f })
    {
        DelayRig rig;
        const auto out = rig.scrub (x, constant (1.0f), scrubParams (scale, 0.0f));
        for (int i = 0; i < length; ++i)
        {
            const int slot = ((4 * i - 1021) % 2048 + 2048) % 2048;
            ASSERT_EQ (out[(size_t) i], lastWrittenTo (x, slot, i)) << "scale " << scale << " sample " << i;
        }
    }
}

TEST (DelayModulators, ScrubSurvivesHugeAndNonFiniteWheelInput)
{
    // Huge and infinite velocities end in bounded time; on a constant X any read point gives X.
    auto y = constant (0.0f);
    y[3000] = 1.0e30f;
    y[3001] = infinity;
    y[3002] = notANumber;
    y[3003] = -infinity;

    DelayRig rig;
    const auto out = rig.scrub (constant (0.5f), y, scrubParams (1.0e6f, 0.0f));
    for (int i = 2048; i < length; ++i)
        ASSERT_EQ (out[(size_t) i], 0.5f) << i;
}

TEST (DelayModulators, RunThroughTheEngineWithUnityMakeup)
{
    for (const int algorithm : { 9, 14 })
    {
        BlendEngine engine;
        enginerig::prepare (engine, 2, 2048, sampleRate);
        enginerig::Settings settings;
        settings.fm.depth = 0.0f;
        settings.scrub.scale = 0.0f;
        settings.scrub.bias = 0.0f;

        const auto x = testsignals::noise (2, 2048, 9, 0.5f);
        const auto y = testsignals::noise (2, 2048, 10, 0.5f);
        enginerig::process (engine, algorithm, x, y, 2, sampleRate, settings);
        const auto out = enginerig::process (engine, algorithm, x, y, 2, sampleRate, settings);

        // The second block plays the first half of the delayed input's previous block.
        const auto& delayed = algorithm == 9 ? y : x;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 2048; i += 3)
                ASSERT_NEAR (out.getSample (ch, i), enginerig::throughOutputStage (delayed.getSample (ch, (i + 1024) % 2048), 1.0f),
                             kOutputStageTolerance) << "algorithm " << algorithm << " channel " << ch << " sample " << i;
    }
}
