/*
 * Tests the frequency-splice kernel, algorithm 7, by streaming single-channel signals through a
 * BlendEngine set up with setupFrequencySplice and comparing the output with what each parameter
 * should give. The helpers build sines centred on a bin and measure the settled output level
 * against a reference. Most tests need a fresh engine, so no frame state carries between cases.
 * The LFO test instead keeps one engine and reads its per-channel state after each call. The cases
 * cover the one-frame delay with its window gain, the hard switch at the crossover, the width
 * crossfade, the tilt slope, LFO phase wrapping and unusable settings.
 */
#include "SpectralTestSupport.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
// Frame length in samples; it is both the delay the tests expect and the bin spacing divisor, so a
// bin is sampleRate / 2048 Hz wide.
constexpr int kFrame = 2048;
// Rounding of two forward and one inverse single-precision transform per frame.
constexpr float kTransformTolerance = 2.0e-5f;
// A bin-centred sine fills three bins of this window; the little it leaks beyond
// them stays under this share of its amplitude.
constexpr double kLeakage = 0.02;

std::vector<float> binSine (int bin, double sampleRate, float amplitude = 0.25f, int length = 4 * kFrame)
{
    return spectraltest::samplesOf (testsignals::sine (1, length, bin * sampleRate / kFrame, sampleRate, amplitude));
}

// Takes a by value and adds b element by element, so b must be at least as long as a.
std::vector<float> sum (std::vector<float> a, const std::vector<float>& b)
{
    for (size_t i = 0; i < a.size(); ++i)
        a[i] += b[i];
    return a;
}

// Output level over the settled part, relative to the level of the reference.
double relativeLevel (const std::vector<float>& out, const std::vector<float>& reference)
{
    // The two windows are one frame apart to match the kFrame delay, so the same stretch of signal
    // is compared, and the output's first frame is skipped while it settles.
    return spectraltest::rms (out, 2 * kFrame, 4 * kFrame) / spectraltest::rms (reference, kFrame, 3 * kFrame);
}

// A new engine per call keeps each result independent of earlier calls.
std::vector<float> splice (double sampleRate, const std::vector<float>& x, const std::vector<float>& y, const FreqSpliceParams& params)
{
    BlendEngine engine;
    engine.setupFrequencySplice (1, sampleRate);
    return spectraltest::streamKernel (engine, 7, x, y, 700, params);
}
} // namespace

TEST (FrequencySplice, EqualInputsWithoutTiltComeBackDelayed2048)
{
    struct Case { float width, lfoRateHz, crossoverHz; };
    const Case cases[] = { { 0.0f, 0.0f, 1000.0f }, { 50.0f, 0.0f, 300.0f }, { 100.0f, 20.0f, 5000.0f } };

    const auto x = spectraltest::samplesOf (testsignals::noise (1, 4 * kFrame, 71, 0.5f));
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        FreqSpliceParams params;
        params.width = c.width;
        params.lfoRateHz = c.lfoRateHz;
        params.crossoverHz = c.crossoverHz;
        // x is both inputs, so any X/Y crossfade, at any width, crossover or LFO setting, yields
        // the same spectrum.
        const auto out = splice (48000.0, x, x, params);
        // The opening samples must be exactly zero, not merely small.
        for (int n = 0; n < 512; ++n)
            ASSERT_EQ (out[(size_t) n], 0.0f);
        // Every later sample is the input from one frame earlier scaled by the window gain at that
        // position.
        for (int n = kFrame; n < (int) x.size(); ++n)
            ASSERT_NEAR (out[(size_t) n], spectraltest::windowGainAt (n, kFrame) * x[(size_t) (n - kFrame)], kTransformTolerance) << "n " << n;
    }
}

TEST (FrequencySplice, ThroughTheEngineTheDelayIs2048AtAnyResolution)
{
    spectraltest::EngineSettings settings;
    settings.vocoder.resolution = 3; // the engine's makeup reads it; the splice ignores it
    BlendEngine engine;
    settings.prepare (engine, 1, 1000, 48000.0);

    // A small amplitude keeps the output stage's clip close to linear, so the deviation bound
    // added to the tolerance stays small.
    constexpr float amplitude = 0.01f;
    const auto x = testsignals::noise (1, 3 * kFrame, 72, amplitude);
    const auto out = settings.process (engine, 7, x, x, 48000.0, 1000);

    const float makeup = BlendEngine::makeupGainFor (7, 1, 3);
    EXPECT_EQ (BlendEngine::getLatencySamples (7, 3), kFrame);
    // The transform error scales with the signal, hence kTransformTolerance times the amplitude.
    const float tolerance = kTransformTolerance * amplitude + spectraltest::EngineSettings::clipDeviationBound (amplitude);
    for (int n = kFrame; n < 3 * kFrame; ++n)
        ASSERT_NEAR (out.getSample (0, n), makeup * spectraltest::windowGainAt (n, kFrame) * x.getSample (0, n - kFrame), tolerance)
            << "n " << n;
}

TEST (FrequencySplice, HardSwitchAtTheCrossoverBin)
{
    // Bin b = trunc (crossover * 2048 / sr): a sine on bin b - 2 still lies wholly below it
    // and one on bin b + 1 wholly at or above it.
    struct Case { double sampleRate; float crossoverHz; int bin; };
    // At 48000 Hz, 1000 * 2048 / 48000 = 42.67 truncates to 42; at 44100 Hz it is 46.44, giving
    // 46.
    const Case cases[] = { { 48000.0, 1000.0f, 42 }, { 44100.0, 1000.0f, 46 }, { 96000.0, 1000.0f, 21 },
                           { 192000.0, 1000.0f, 10 }, { 44100.0, 100.0f, 4 }, { 48000.0, 50.0f, 4 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.sampleRate) + " Hz, crossover " + std::to_string (c.crossoverHz));
        FreqSpliceParams params;
        params.crossoverHz = c.crossoverHz;
        const auto below = binSine (c.bin - 2, c.sampleRate);
        const auto above = binSine (c.bin + 1, c.sampleRate);

        // Each input's sine lies on the side the splice takes from that input, so both survive and
        // the level matches their sum; swapped, each sine sits on the side taken from the other
        // input, so nothing passes.
        EXPECT_NEAR (relativeLevel (splice (c.sampleRate, below, above, params), sum (below, above)), 1.0, kLeakage);
        EXPECT_NEAR (relativeLevel (splice (c.sampleRate, above, below, params), sum (below, above)), 0.0, kLeakage);
    }
}

TEST (FrequencySplice, WidthCrossfadesLinearlyAcrossTheBand)
{
    // b = 42 at 48000 Hz, width 50 %: W = 21, bins up to 32 from X, 33 to 52 rising
    // towards Y by 1/21 a bin, 53 and above from Y.
    struct Case { int bin; double xShare; };
    // In the band the X share at bin k is (53 - k) / 21: bin 42 gives 11/21 and bin 47 gives 6/21.
    const Case cases[] = { { 31, 1.0 }, { 42, 11.0 / 21.0 }, { 47, 6.0 / 21.0 }, { 54, 0.0 } };
    FreqSpliceParams params;
    params.width = 50.0f;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.bin);
        const auto sine = binSine (c.bin, 48000.0);
        // Silencing the other input isolates each input's share; the two shares add to 1.
        const std::vector<float> silent (sine.size(), 0.0f);
        EXPECT_NEAR (relativeLevel (splice (48000.0, sine, silent, params), sine), c.xShare, kLeakage);
        EXPECT_NEAR (relativeLevel (splice (48000.0, silent, sine, params), sine), 1.0 - c.xShare, kLeakage);
    }
}

TEST (FrequencySplice, TiltIsLinearFromDcToNyquist)
{
    // Gain (2 k / 1024 - 1) t + 1, cut at 0.
    struct Case { float tilt; int bin; double gain; };
    // With t = tilt / 100, tilt -100 at bin 256 gives (0.5 - 1)(-1) + 1 = 1.5. Tilt 300 at bin 128
    // gives -1.25, which is cut to 0, so tilt beyond 100 % is not clamped and only the gain is
    // floored.
    const Case cases[] = { { -100.0f, 256, 1.5 }, { 100.0f, 768, 1.5 }, { -100.0f, 896, 0.25 },
                           { 100.0f, 128, 0.25 }, { 50.0f, 512, 1.0 }, { 300.0f, 128, 0.0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.tilt) + " % at bin " + std::to_string (c.bin));
        FreqSpliceParams params;
        params.tilt = c.tilt;
        const auto sine = binSine (c.bin, 48000.0);
        // Equal inputs leave the tilt as the only thing shaping the level.
        EXPECT_NEAR (relativeLevel (splice (48000.0, sine, sine, params), sine), c.gain, kLeakage);
    }
}

TEST (FrequencySplice, LfoPhaseStepsPerFrameAndStaysWrapped)
{
    // 20 Hz at 48000 Hz: 2 pi * 20 * 512 / 48000 = 1.3404130 rad a frame.
    constexpr double step = 1.3404130;
    BlendEngine engine;
    engine.setupFrequencySplice (1, 48000.0);
    FreqSpliceParams params;
    params.lfoRateHz = 20.0f;

    // One 512-sample call is expected to advance the phase by exactly one step.
    const auto x = spectraltest::samplesOf (testsignals::noise (1, 512, 73, 0.1f));
    const auto& state = engine.getFrequencySpliceState().channelStates[0];
    for (int frame = 1; frame <= 300; ++frame)
    {
        spectraltest::streamKernel (engine, 7, x, x, 512, params);
        // The expected phase is wrapped into [0, 2 pi), and the tolerance widens with the frame
        // count.
        const double expected = std::fmod (frame * step, juce::MathConstants<double>::twoPi);
        // Single-precision steps accumulate a little rounding over the frames.
        ASSERT_NEAR (state.lfoPhase, expected, 1.0e-4 * frame) << "frame " << frame;
        // The stored phase must stay wrapped rather than grow without bound.
        ASSERT_LT (state.lfoPhase, juce::MathConstants<float>::twoPi);
    }

    // Rate 0 freezes the phase.
    const float frozen = state.lfoPhase;
    params.lfoRateHz = 0.0f;
    spectraltest::streamKernel (engine, 7, x, x, 512, params);
    EXPECT_EQ (state.lfoPhase, frozen);
}

TEST (FrequencySplice, UnusableSettingsStayFinite)
{
    struct Case { double sampleRate; float crossoverHz, width, lfoRateHz; };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The cases are a zero sample rate, NaN crossover and width, huge width with infinite LFO
    // rate, and hugely negative crossover with negative width and NaN rate.
    const Case cases[] = { { 0.0, 1000.0f, 50.0f, 5.0f }, { 48000.0, nan, nan, 5.0f },
                           { 48000.0, 1000.0f, 1.0e30f, std::numeric_limits<float>::infinity() },
                           { 48000.0, -1.0e30f, -50.0f, nan } };

    const auto x = spectraltest::samplesOf (testsignals::noise (1, 3 * kFrame, 74, 0.5f));
    const auto y = spectraltest::samplesOf (testsignals::noise (1, 3 * kFrame, 75, 0.5f));
    for (const auto& c : cases)
    {
        FreqSpliceParams params;
        params.crossoverHz = c.crossoverHz;
        params.width = c.width;
        params.lfoRateHz = c.lfoRateHz;
        // A fresh engine per case keeps a bad phase from one case out of the next.
        BlendEngine engine;
        engine.setupFrequencySplice (1, c.sampleRate);
        const auto out = spectraltest::streamKernel (engine, 7, x, y, 512, params);
        EXPECT_TRUE (std::all_of (out.begin(), out.end(), [] (float s) { return std::isfinite (s); })) << c.sampleRate;
        EXPECT_TRUE (std::isfinite (engine.getFrequencySpliceState().channelStates[0].lfoPhase));
    }
}
