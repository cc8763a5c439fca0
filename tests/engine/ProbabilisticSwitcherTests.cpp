#include "engine/BlendEngine.h"
#include "EngineTestRig.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Single-precision sin and cos of the fade angle against double.
constexpr float kFadeTolerance = 2.0e-6f;
// The soft clip of the near-transparent output stage bends full scale by under 1e-6.
constexpr float kOutputStageTolerance = 2.0e-6f;

ProbabilisticParams switcher (float bias, float holdMs, float stereo, float crossfadeMs)
{
    ProbabilisticParams p;
    p.bias = bias;
    p.holdMs = holdMs;
    p.stereo = stereo;
    p.crossfadeMs = crossfadeMs;
    return p;
}

juce::AudioBuffer<float> runSwitcher (BlendEngine& engine, const juce::AudioBuffer<float>& x,
                                      const juce::AudioBuffer<float>& y, int outputChannels,
                                      double sampleRate, const ProbabilisticParams& params)
{
    juce::AudioBuffer<float> out (outputChannels, x.getNumSamples());
    out.clear();
    engine.processProbabilistic (x, y, out, x.getNumSamples(), sampleRate, params);
    return out;
}

// The coin as the switcher tosses it: Y when the draw reaches X's biased share.
bool coinPicksY (juce::Random& random, float x, float y, float bias)
{
    const float share = std::abs (x) / (std::abs (x) + std::abs (y) + 1.0e-12f);
    const float threshold = bias > 0.0f ? (1.0f - bias) * share : (bias < 0.0f ? share - (1.0f - share) * bias : share);
    return random.nextFloat() >= threshold;
}
} // namespace

TEST (ProbabilisticSwitcher, FullBiasPicksOneSourceForGood)
{
    for (const float bias : { 100.0f, -100.0f, 250.0f, -250.0f })
    {
        BlendEngine engine;
        enginerig::prepare (engine, 2, 512, 48000.0);
        const auto x = testsignals::noise (2, 4096, 1);
        const auto y = testsignals::noise (2, 4096, 2);
        const auto out = runSwitcher (engine, x, y, 2, 48000.0, switcher (bias, 1.0f, 50.0f, 0.0f));

        const auto& expected = bias > 0.0f ? y : x;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 4096; ++i)
                ASSERT_EQ (out.getSample (ch, i), expected.getSample (ch, i)) << "bias " << bias << " channel " << ch << " sample " << i;
    }
}

TEST (ProbabilisticSwitcher, HoldAndCrossfadeRoundToTheNearestSample)
{
    // X speaks only at sample 0 and Y from sample 1 on, so channel 0 keeps X through the
    // hold, switches to Y at sample H and fades in over F samples.
    struct Case
    {
        double sampleRate;
        float holdMs, crossfadeMs;
        int hold, fade;
    };
    const Case cases[] = {
        { 48000.0, 5.0f, 50.0f, 240, 120 },     // F = min (240 / 2, 2400)
        { 44100.0, 5.0f, 50.0f, 221, 110 },     // 220.5 rounds away from zero
        { 44100.0, 100.0f, 5.0f, 4410, 221 },   // 220.5 again
        { 44100.0, 100.0f, 1.0f, 4410, 44 },    // 44.1
        { 48000.0, 60.0f, 80.0f, 2880, 1440 },  // crossfade limited to 50 ms, then to half the hold
        { 48000.0, 150.0f, 0.0f, 4800, 0 },     // hold limited to 100 ms
        { 44100.0, 2.5f, 0.0f, 110, 0 },        // 110.25
    };

    for (const auto& c : cases)
    {
        const int n = c.hold + c.fade + 50;
        auto x = testsignals::silence (1, n);
        x.setSample (0, 0, 1.0f);
        auto y = testsignals::dc (1, n, 1.0f);
        y.setSample (0, 0, 0.0f);

        BlendEngine engine;
        enginerig::prepare (engine, 1, 512, c.sampleRate);
        const auto out = runSwitcher (engine, x, y, 1, c.sampleRate, switcher (0.0f, c.holdMs, 100.0f, c.crossfadeMs));

        for (int i = 1; i < n; ++i)
        {
            float expected = 1.0f;
            if (i < c.hold)
                expected = 0.0f;
            else if (i < c.hold + c.fade)
                expected = (float) std::sin ((double) (i - c.hold) / c.fade * juce::MathConstants<double>::halfPi);
            ASSERT_NEAR (out.getSample (0, i), expected, kFadeTolerance) << c.sampleRate << " Hz, hold " << c.holdMs << " ms, sample " << i;
        }
    }
}

TEST (ProbabilisticSwitcher, CrossfadeKeepsEqualPower)
{
    // Hold 100 ms and crossfade 10 ms at 10 kHz: F = 100. Sample k of the fade is
    // sin (k / 100 pi / 2) Y + cos (k / 100 pi / 2) X; from sample 100 on, Y alone.
    const double rate = 10000.0;
    const auto x = testsignals::dc (1, 300, 0.3f);
    const auto y = testsignals::dc (1, 300, 0.8f);

    BlendEngine engine;
    enginerig::prepare (engine, 1, 512, rate);
    const auto out = runSwitcher (engine, x, y, 1, rate, switcher (100.0f, 100.0f, 100.0f, 10.0f));

    for (int k = 0; k < 300; ++k)
    {
        const double angle = std::min (k, 100) / 100.0 * juce::MathConstants<double>::halfPi;
        const double expected = std::sin (angle) * 0.8 + std::cos (angle) * 0.3;
        ASSERT_NEAR (out.getSample (0, k), expected, kFadeTolerance) << k;
    }
}

TEST (ProbabilisticSwitcher, DrawsReplayFromTheSeededCoin)
{
    // Hold 0: channel 0 tosses at every sample, then channel 1 draws its independence
    // and, when independent, its own coin.
    struct Case
    {
        float stereo, bias;
    };
    const Case cases[] = { { 0.0f, 0.0f }, { 50.0f, 0.0f }, { 100.0f, 0.0f }, { 50.0f, 40.0f }, { 50.0f, -40.0f } };

    for (const auto& c : cases)
    {
        const juce::int64 seed = 1234;
        const int n = 2000;
        const auto x = testsignals::noise (2, n, 11);
        const auto y = testsignals::noise (2, n, 12);

        BlendEngine engine;
        enginerig::prepare (engine, 2, 512, 48000.0);
        engine.setRandomSeed (seed);
        const auto out = runSwitcher (engine, x, y, 2, 48000.0, switcher (c.bias, 0.0f, c.stereo, 20.0f));

        juce::Random replay (seed);
        const float bias = c.bias / 100.0f;
        int independentDraws = 0;
        for (int i = 0; i < n; ++i)
        {
            const bool firstY = coinPicksY (replay, x.getSample (0, i), y.getSample (0, i), bias);
            const bool independent = c.stereo / 100.0f > replay.nextFloat();
            const bool secondY = independent ? coinPicksY (replay, x.getSample (1, i), y.getSample (1, i), bias) : firstY;
            independentDraws += independent ? 1 : 0;

            ASSERT_EQ (out.getSample (0, i), (firstY ? y : x).getSample (0, i)) << "stereo " << c.stereo << " sample " << i;
            ASSERT_EQ (out.getSample (1, i), (secondY ? y : x).getSample (1, i)) << "stereo " << c.stereo << " sample " << i;
        }
        if (c.stereo == 0.0f)
            EXPECT_EQ (independentDraws, 0);
        if (c.stereo == 100.0f)
            EXPECT_EQ (independentDraws, n);
    }
}

TEST (ProbabilisticSwitcher, SilentInputsGiveY)
{
    // Both inputs silent at sample 0: the coin picks Y, and the 5 ms hold keeps it on sample 1.
    auto x = testsignals::silence (1, 2);
    auto y = testsignals::silence (1, 2);
    x.setSample (0, 1, 0.5f);
    y.setSample (0, 1, 0.25f);

    BlendEngine engine;
    enginerig::prepare (engine, 1, 512, 48000.0);
    const auto out = runSwitcher (engine, x, y, 1, 48000.0, switcher (0.0f, 5.0f, 100.0f, 0.0f));
    EXPECT_EQ (out.getSample (0, 1), 0.25f);
}

TEST (ProbabilisticSwitcher, RunsThroughTheEngineWithAMonoX)
{
    // A mono X feeds both output channels; bias -100 plays it with the makeup of 0.87.
    const auto x = testsignals::noise (1, 1024, 21, 0.5f);
    const auto y = testsignals::noise (2, 1024, 22, 0.5f);

    BlendEngine engine;
    enginerig::prepare (engine, 2, 1024, 48000.0);
    enginerig::Settings settings;
    settings.probabilistic = switcher (-100.0f, 5.0f, 100.0f, 0.0f);
    const auto out = enginerig::process (engine, 13, x, y, 2, 48000.0, settings);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 1024; ++i)
            ASSERT_NEAR (out.getSample (ch, i), enginerig::throughOutputStage (x.getSample (0, i), 0.87f), kOutputStageTolerance)
                << "channel " << ch << " sample " << i;
}
