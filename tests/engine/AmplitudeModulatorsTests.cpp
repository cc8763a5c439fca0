/*
 * Runs BlendEngine's sidechain duck, amplitude follow and AM kernels directly through
 * ModulatorRig, then through the full engine with enginerig::process, and compares outputs with
 * values worked by hand. Each rig prepares a fresh engine (2 channels, 512, 48 kHz) and hands a
 * whole vector to one kernel on channel 0 in a single call. Constant inputs of settleSamples let
 * the 1 ms envelopes settle before the last sample is read. Further cases trace the attack and
 * release curves, zero or negative times, non-finite input and the AM oscillator's phase over
 * minutes.
 */
#include "engine/BlendEngine.h"
#include "EngineTestRig.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
// Envelopes settle to within a few float steps of their input level.
constexpr float kSettledTolerance = 1.0e-5f;
// Single-precision exp, sin and a handful of multiplies.
constexpr float kFloatTolerance = 2.0e-6f;

constexpr double sampleRate = 48000.0;
constexpr int settleSamples = 4000; // with 1 ms times, (1 - 0.0206)^4000 is far below a float step

// Picks which engine method ModulatorRig::run calls.
enum class Kernel
{
    duck,
    follow,
    am
};

struct ModulatorRig
{
    BlendEngine engine;

    // A new rig per case keeps envelope and oscillator state from leaking between cases.
    ModulatorRig() { enginerig::prepare (engine, 2, 512, sampleRate); }

    std::vector<float> run (Kernel kernel, const std::vector<float>& x, const std::vector<float>& y,
                            const SidechainParams& sidechain, const AmParams& am = {})
    {
        const juce::ScopedNoDenormals noDenormals;
        std::vector<float> out (x.size());
        const int n = (int) x.size();
        switch (kernel)
        {
            case Kernel::duck:   engine.processSidechainDuck (0, x.data(), y.data(), out.data(), n, sampleRate, sidechain); break;
            case Kernel::follow: engine.processAmplitudeFollow (0, x.data(), y.data(), out.data(), n, sampleRate, sidechain); break;
            case Kernel::am:     engine.processAM (0, x.data(), y.data(), out.data(), n, sampleRate, am); break;
        }
        return out;
    }
};

// Attack and release of 1 ms both settle well within settleSamples, so only threshold and depth
// shape the result.
SidechainParams fastEnvelope (float threshold, float depth)
{
    SidechainParams params;
    params.attackMs = 1.0f;
    params.releaseMs = 1.0f;
    params.threshold = threshold;
    params.depth = depth;
    return params;
}

std::vector<float> constant (float value, int length = settleSamples)
{
    return std::vector<float> ((size_t) length, value);
}
} // namespace

TEST (AmplitudeModulators, DuckAndFollowGainsAtSettledEnvelopes)
{
    struct Case
    {
        const char* name;
        Kernel kernel;
        float xLevel, threshold, depth;
        // Worked for duck at X 0.1: an envelope of 0.25 counts as full level, so 0.1 is 0.4 of it,
        // (0.4 - 0.2) / 0.8 = 0.25, and depth 50 takes half that off, giving 1 - 0.125 = 0.875.
        float gain; // of Y, worked from the settled envelope
    };
    const Case cases[] = {
        { "duck: envelope 0.25 counts as full level", Kernel::duck, 0.25f, 0, 100, 0.0f },
        { "duck: envelope 0.125 halves Y", Kernel::duck, 0.125f, 0, 100, 0.5f },
        { "duck: negative X rectified", Kernel::duck, -0.125f, 0, 100, 0.5f },
        { "duck: threshold 100 passes Y", Kernel::duck, 1.0f, 100, 100, 1.0f },
        { "duck: depth 0 passes Y", Kernel::duck, 1.0f, 0, 0, 1.0f },
        { "duck: threshold 20, depth 50", Kernel::duck, 0.1f, 20, 50, 0.875f },        // g = (0.4 - 0.2) / 0.8
        { "follow: depth 0 passes Y", Kernel::follow, 0.5f, 0, 0, 1.0f },
        { "follow: envelope times Y", Kernel::follow, 0.5f, 0, 100, 0.5f },
        { "follow: envelope limited to 1", Kernel::follow, 2.0f, 0, 100, 1.0f },
        { "follow: threshold 100 silences below 1", Kernel::follow, 0.9f, 100, 100, 0.0f },
        { "follow: threshold 20, depth 50", Kernel::follow, 0.6f, 20, 50, 0.75f },   // g = 0.5, 0.25 + 0.5
    };

    for (const auto& c : cases)
    {
        ModulatorRig rig;
        const auto out = rig.run (c.kernel, constant (c.xLevel), constant (0.8f), fastEnvelope (c.threshold, c.depth));
        // Y is a constant 0.8, so the last sample is the gain times 0.8.
        EXPECT_NEAR (out.back(), c.gain * 0.8f, kSettledTolerance) << c.name;
    }
}

TEST (AmplitudeModulators, RisingInputUsesAttackAndFallingUsesRelease)
{
    SidechainParams params;
    params.attackMs = 1.0f;
    params.releaseMs = 10.0f;
    params.threshold = 0.0f;
    params.depth = 100.0f;

    // Follow at depth 100, threshold 0, Y = 1: the output is the envelope itself.
    std::vector<float> x (200, 0.0f);
    // X holds 1 for 100 samples, then 0, so the first half rises on attack and the second falls on
    // release.
    std::fill (x.begin(), x.begin() + 100, 1.0f);

    ModulatorRig rig;
    const auto out = rig.run (Kernel::follow, x, constant (1.0f, 200), params);

    // One-pole coefficient 1 - exp(-1 / (rate * time)): 48 samples of time constant for the
    // attack, 480 for the release.
    const double attack = 1.0 - std::exp (-1.0 / (sampleRate * 0.001));
    const double release = 1.0 - std::exp (-1.0 / (sampleRate * 0.01));
    // The level reached after 100 attack samples, from which the fall starts.
    const double peak = 1.0 - std::pow (1.0 - attack, 100);
    for (int k = 0; k < 100; ++k)
    {
        // k + 1 because output sample 0 already includes one step of the envelope.
        EXPECT_NEAR (out[(size_t) k], 1.0 - std::pow (1.0 - attack, k + 1), kSettledTolerance) << "rise " << k;
        EXPECT_NEAR (out[(size_t) (100 + k)], peak * std::pow (1.0 - release, k + 1), kSettledTolerance) << "fall " << k;
    }
}

TEST (AmplitudeModulators, TimesAtOrBelowZeroRespondAtOnce)
{
    // A negative time would give a negative coefficient and an envelope that runs away.
    for (const float timeMs : { 0.0f, -5.0f, -1000.0f })
    {
        SidechainParams params = fastEnvelope (0.0f, 100.0f);
        params.attackMs = timeMs;
        params.releaseMs = timeMs;

        ModulatorRig rig;
        const auto x = testsignals::noise (1, 20000, 7, 0.5f);
        std::vector<float> xs (x.getReadPointer (0), x.getReadPointer (0) + 20000);
        const auto out = rig.run (Kernel::follow, xs, constant (1.0f, 20000), params);

        // With an instant response, follow at depth 100 and Y = 1 outputs |X| itself; every 997th
        // sample is checked.
        for (size_t i = 0; i < out.size(); i += 997)
            EXPECT_NEAR (out[i], std::abs (xs[i]), kFloatTolerance) << "time " << timeMs << " sample " << i;
    }
}

TEST (AmplitudeModulators, EnvelopesRecoverFromNonFiniteInput)
{
    for (const auto kernel : { Kernel::duck, Kernel::follow })
    {
        auto x = constant (0.125f);
        // NaN and both infinities at samples 10..12; about 4000 samples of 0.125 follow to bring
        // the envelope back.
        x[10] = std::numeric_limits<float>::quiet_NaN();
        x[11] = std::numeric_limits<float>::infinity();
        x[12] = -std::numeric_limits<float>::infinity();

        ModulatorRig rig;
        const auto out = rig.run (kernel, x, constant (0.8f), fastEnvelope (0.0f, 100.0f));
        // The same settled gains as the 0.125 duck case and the follow envelope of 0.125.
        const float gain = kernel == Kernel::duck ? 0.5f : 0.125f;
        EXPECT_NEAR (out.back(), gain * 0.8f, kSettledTolerance);
    }
}

TEST (AmplitudeModulators, AmWithoutOscillatorMultipliesYByOffsetX)
{
    AmParams params;
    params.depth = 100.0f;
    // Depth and offset are percentages: 100 and 50 give (x + 0.5) * y.
    params.dcOffset = 50.0f;
    params.lfoRateHz = 0.0f;

    const std::vector<float> x { 0.0f, 0.5f, -0.5f, 1.0f, 0.25f };
    const std::vector<float> y { 1.0f, 0.5f, 1.0f, 0.0f, -0.8f };
    ModulatorRig rig;
    const auto out = rig.run (Kernel::am, x, y, {}, params);
    for (size_t i = 0; i < x.size(); ++i)
        EXPECT_NEAR (out[i], (x[i] + 0.5f) * y[i], kFloatTolerance) << i;

    // Depth 40 and offset 10 scale to (0.4 x + 0.1) y, run on the same rig.
    params.depth = 40.0f;
    params.dcOffset = 10.0f;
    const auto scaled = rig.run (Kernel::am, x, y, {}, params);
    for (size_t i = 0; i < x.size(); ++i)
        EXPECT_NEAR (scaled[i], (0.4f * x[i] + 0.1f) * y[i], kFloatTolerance) << i;
}

TEST (AmplitudeModulators, AmOscillatorAddsASineToX)
{
    AmParams params;
    params.depth = 50.0f;
    params.dcOffset = 20.0f;
    params.lfoRateHz = 1.0f;

    // Over the first few hundred samples the float phase is exact to well below the tolerance.
    const int n = 500;
    // X alternates 0.25 and 0, so an X term left out of the sum would show on every other sample.
    std::vector<float> x ((size_t) n), y ((size_t) n, 0.5f);
    for (int i = 0; i < n; ++i)
        x[(size_t) i] = i % 2 == 0 ? 0.25f : 0.0f;

    ModulatorRig rig;
    const auto out = rig.run (Kernel::am, x, y, {}, params);
    const double increment = juce::MathConstants<double>::twoPi / sampleRate;
    for (int i = 0; i < n; ++i)
    {
        // A 1 Hz sine from phase 0 plus X, times depth 0.5, plus offset 0.2, then times Y = 0.5.
        const double modulator = (std::sin (i * increment) + x[(size_t) i]) * 0.5 + 0.2;
        EXPECT_NEAR (out[(size_t) i], modulator * 0.5, kSettledTolerance) << i;
    }
}

TEST (AmplitudeModulators, AmOscillatorKeepsRunningAfterMinutes)
{
    // 2^25 samples at 48 kHz are nearly twelve minutes; an unwrapped float phase
    // would have stopped moving by then.
    AmParams params;
    params.depth = 100.0f;
    params.dcOffset = 0.0f;
    params.lfoRateHz = 1.0f;

    // 2^25 / 4096 = 8192 blocks before the check.
    const int block = 4096;
    const std::vector<float> silent ((size_t) block, 0.0f), unity ((size_t) block, 1.0f);
    std::vector<float> out ((size_t) block);

    BlendEngine engine;
    enginerig::prepare (engine, 1, block, sampleRate);
    const juce::ScopedNoDenormals noDenormals;
    // Silent X and unity Y at depth 100 and offset 0 make the output the sine itself.
    for (int done = 0; done < (1 << 25); done += block)
        engine.processAM (0, silent.data(), unity.data(), out.data(), block, sampleRate, params);

    // The next second still swings through a full cycle.
    float lowest = 1.0f, highest = -1.0f;
    // Twelve blocks, 49152 samples, cover a little more than one 1 Hz cycle.
    for (int done = 0; done < 48000; done += block)
    {
        engine.processAM (0, silent.data(), unity.data(), out.data(), block, sampleRate, params);
        lowest = std::min (lowest, *std::min_element (out.begin(), out.end()));
        highest = std::max (highest, *std::max_element (out.begin(), out.end()));
    }
    // Both extremes must come within 0.001 of ±1.
    EXPECT_LT (lowest, -0.999f);
    EXPECT_GT (highest, 0.999f);
}

TEST (AmplitudeModulators, RunThroughTheEngineWithTheirMakeupGains)
{
    struct Case
    {
        const char* name;
        int algorithm;
        float x, y, kernelOutput, makeup;
    };
    const Case cases[] = {
        { "duck", 5, 0.125f, 0.8f, 0.4f, 1.18f },
        { "follow", 6, 0.5f, 0.8f, 0.4f, 3.06f },
        { "AM", 8, 0.25f, 0.8f, 0.6f, 1.75f },   // (0.25 + 0.5) 0.8 with the defaults
    };

    for (const auto& c : cases)
    {
        BlendEngine engine;
        // Prepared for a block of settleSamples, so one call covers the whole input.
        enginerig::prepare (engine, 2, settleSamples, sampleRate);
        enginerig::Settings settings;
        settings.sidechain = fastEnvelope (0.0f, 100.0f);

        const auto x = testsignals::dc (2, settleSamples, c.x);
        const auto y = testsignals::dc (2, settleSamples, c.y);
        const auto out = enginerig::process (engine, c.algorithm, x, y, 2, sampleRate, settings);

        // The settled kernel value passed through the makeup gain and the output stage.
        const float expected = enginerig::throughOutputStage (c.kernelOutput, c.makeup);
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_NEAR (out.getSample (ch, settleSamples - 1), expected, 3.0f * kSettledTolerance) << c.name;
    }
}
