#include "SpectralTestSupport.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

namespace
{
constexpr double kSampleRate = 48000.0;
// Rounding of two forward and one inverse single-precision transform per frame.
constexpr float kTransformTolerance = 2.0e-5f;
// A bin-centred sine fills three bins of this window; the little it leaks beyond
// them stays under this share of its amplitude.
constexpr double kLeakage = 0.02;

std::vector<float> binSine (int bin, int size, float amplitude = 0.25f, double phase = 0.0)
{
    std::vector<float> samples ((size_t) (4 * size));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * bin * (double) i / size + phase);
    return samples;
}

std::vector<float> sum (std::vector<float> a, const std::vector<float>& b)
{
    for (size_t i = 0; i < a.size(); ++i)
        a[i] += b[i];
    return a;
}

// Output level over the settled last two frame lengths, relative to the reference's level.
double relativeLevel (const std::vector<float>& out, const std::vector<float>& reference, int size)
{
    return spectraltest::rms (out, (size_t) (2 * size), (size_t) (4 * size)) / spectraltest::rms (reference, (size_t) size, (size_t) (3 * size));
}

std::vector<float> runBlock (int algorithm, int resolution, const std::vector<float>& x, const std::vector<float>& y,
                             SpectralGateParams gate = {}, PhaseSwapParams swap = {}, BinInterleaveParams interleave = {})
{
    gate.resolution = swap.resolution = interleave.resolution = resolution;
    BlendEngine engine;
    engine.prepare (1, 512, kSampleRate, {}, gate, swap, interleave);
    return spectraltest::streamKernel (engine, algorithm, x, y, 512, {}, gate, swap, interleave);
}
} // namespace

// Gate at threshold 0, phase swap at amount 0, and interleave with chunks of 8 bins
// at N = 8 (bins 0 to 4) all hand X's spectrum on unchanged.
TEST (SpectralBlocks, PassThroughSettingsGiveXDelayedThroughTheEngine)
{
    struct Case { int algorithm; int resolution; };
    const Case cases[] = { { 10, 3 }, { 10, 2 }, { 10, 7 }, { 11, 3 }, { 11, 9 }, { 12, 3 }, { 12, 0 } };
    constexpr float amplitude = 0.01f;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.algorithm) + " at resolution " + std::to_string (c.resolution));
        spectraltest::EngineSettings settings;
        settings.gate.threshold = 0.0f;
        settings.swap.amount = 0.0f;
        settings.interleave.chunkBins = 8;
        settings.gate.resolution = settings.swap.resolution = settings.interleave.resolution = c.resolution;
        BlendEngine engine;
        settings.prepare (engine, 2, 256, kSampleRate);

        const int latency = BlendEngine::getLatencySamples (c.algorithm, c.resolution);
        const auto x = testsignals::noise (2, 6 * latency + 300, 81, amplitude);
        const auto y = testsignals::noise (2, 6 * latency + 300, 82, amplitude);
        const auto out = settings.process (engine, c.algorithm, x, y, kSampleRate, 256);

        const float makeup = BlendEngine::makeupGainFor (c.algorithm, 1, c.resolution);
        const float tolerance = kTransformTolerance * amplitude + spectraltest::EngineSettings::clipDeviationBound (3.0f * amplitude);
        for (int ch = 0; ch < 2; ++ch)
            for (int n = latency; n < x.getNumSamples(); ++n)
                ASSERT_NEAR (out.getSample (ch, n), makeup * spectraltest::windowGainAt (n, latency) * x.getSample (ch, n - latency), tolerance)
                    << "channel " << ch << " n " << n;
    }
}

TEST (SpectralBlocks, GatePassesXWhereYIsLoudRelativeToItsLoudestBin)
{
    // N = 1024. Y: a full sine on bin 256 (the tilt's pivot) and a 0.35 one on bin c; X: equal
    // sines on both. Bin c's three bins of Y sit at 0.35, 0.175, 0.175 of Y's loudest.
    constexpr int size = 1024;
    struct Case { float threshold, tilt; int bin; bool passes; };
    const Case cases[] = {
        { 40.0f, 0.0f, 100, false },   // limit 0.4 everywhere
        { 40.0f, 100.0f, 100, true },  // limit 0.4 (2 f - 1 + 1) = 0.156 at f = 0.195
        { 40.0f, -100.0f, 450, true }, // limit 0.4 (1 - (2 f - 1)) = 0.097 at f = 0.879
        { 40.0f, 100.0f, 450, false }, // limit 0.703 at f = 0.879
        { 17.0f, 0.0f, 100, true },
    };

    const auto loud = binSine (256, size, 1.0f);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.threshold) + " %, tilt " + std::to_string (c.tilt) + ", bin " + std::to_string (c.bin));
        const auto y = sum (loud, binSine (c.bin, size, 0.35f));
        const auto xPivot = binSine (256, size), xBin = binSine (c.bin, size, 0.25f, 1.0);

        SpectralGateParams gate;
        gate.threshold = c.threshold;
        gate.tilt = c.tilt;
        const auto pivotOut = runBlock (10, 10, xPivot, y, gate);
        EXPECT_NEAR (relativeLevel (pivotOut, xPivot, size), 1.0, kLeakage);

        EXPECT_NEAR (relativeLevel (runBlock (10, 10, xBin, y, gate), xBin, size), c.passes ? 1.0 : 0.0, kLeakage);
    }
}

TEST (SpectralBlocks, GateIsSilentForSilentYAboveThresholdZero)
{
    const auto x = spectraltest::samplesOf (testsignals::noise (1, 4096, 83, 0.5f));
    const std::vector<float> silent (x.size(), 0.0f);
    SpectralGateParams gate;
    gate.threshold = 0.001f;
    EXPECT_EQ (runBlock (10, 8, x, silent, gate), silent);
}

TEST (SpectralBlocks, PhaseSwapMovesXPhaseTowardsY)
{
    // N = 1024, bin 128 (f = 0.25): X = sin, Y = cos, a quarter turn ahead. The output keeps
    // X's level and turns by the weight clamp ((2 f - 1) t + 1) a times that quarter turn.
    constexpr int size = 1024;
    constexpr double quarter = juce::MathConstants<double>::halfPi;
    struct Case { float amount, tilt; double turn; };
    const Case cases[] = { { 100.0f, 0.0f, quarter }, { 50.0f, 0.0f, quarter / 2 }, { 100.0f, 100.0f, quarter / 2 },
                           { 100.0f, -100.0f, quarter }, { 0.0f, 0.0f, 0.0 }, { 250.0f, 0.0f, quarter } };
    const auto x = binSine (128, size, 0.25f);
    const auto y = binSine (128, size, 0.8f, quarter);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.amount) + " %, tilt " + std::to_string (c.tilt));
        PhaseSwapParams swap;
        swap.amount = c.amount;
        swap.tilt = c.tilt;
        const auto out = runBlock (11, 10, x, y, {}, swap);

        const auto expected = binSine (128, size, 0.25f * (float) (size - 1) / size, c.turn); // delayed N: a whole number of cycles
        for (int n = 2 * size; n < 4 * size; ++n)
            ASSERT_NEAR (out[(size_t) n], expected[(size_t) n], 0.25 * kLeakage) << "n " << n;
    }
}

TEST (SpectralBlocks, InterleaveTakesChunksAlternatelyTiltedTowardsOneEnd)
{
    // N = 4096 (bins 0 to 2048); each sine's three bins lie inside one chunk.
    constexpr int size = 4096;
    struct Case { int chunk; float tilt; int bin; bool fromY; };
    const Case cases[] = {
        { 8, 0.0f, 12, true }, { 8, 0.0f, 20, false }, { 4, 0.0f, 10, false }, { 4, 0.0f, 14, true },
        { 8, 100.0f, 204, false },   // odd chunk, but f <= 0.25 stays with X
        { 8, 100.0f, 1844, true },   // even chunk, but f > 0.75 goes to Y
        { 8, -100.0f, 100, true }, { 8, -100.0f, 1844, false },
        { 16, 0.0f, 12, true },      // chunks are held to 8 bins
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("chunk " + std::to_string (c.chunk) + ", tilt " + std::to_string (c.tilt) + ", bin " + std::to_string (c.bin));
        BinInterleaveParams interleave;
        interleave.chunkBins = c.chunk;
        interleave.tilt = c.tilt;
        const auto sine = binSine (c.bin, size);
        const std::vector<float> silent (sine.size(), 0.0f);

        EXPECT_NEAR (relativeLevel (runBlock (12, 12, sine, silent, {}, {}, interleave), sine, size), c.fromY ? 0.0 : 1.0, kLeakage);
        EXPECT_NEAR (relativeLevel (runBlock (12, 12, silent, sine, {}, {}, interleave), sine, size), c.fromY ? 1.0 : 0.0, kLeakage);
    }
}
