#include "SpectralTestSupport.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <complex>
#include <limits>

namespace
{
constexpr double kSampleRate = 48000.0;
// expf and powf in single precision against the same formulas worked in double.
constexpr float kCoefficientTolerance = 1.0e-6f;
// Rounding of two forward and one inverse single-precision transform per frame.
constexpr float kTransformTolerance = 3.0e-5f;

std::vector<float> noiseSamples (int length, juce::int64 seed, float amplitude = 0.5f)
{
    return spectraltest::samplesOf (testsignals::noise (1, length, seed, amplitude));
}

BlendEngine& prepared (BlendEngine& engine, const VocoderParams& vocoder, int channels = 1, double sampleRate = kSampleRate)
{
    engine.prepare (channels, 512, sampleRate, vocoder, {}, {}, {});
    return engine;
}

// Attack and release at 0 give coefficients of 1: the envelope is the modulator's magnitude.
VocoderParams instantEnvelope (int resolution, float emphasisDb = 0.0f)
{
    VocoderParams vocoder;
    vocoder.resolution = resolution;
    vocoder.attackMs = 0.0f;
    vocoder.releaseMs = 0.0f;
    vocoder.hfEmphasisDb = emphasisDb;
    return vocoder;
}
} // namespace

TEST (FftVocoder, CoefficientsCountFramesAndStayWithinZeroToOne)
{
    struct Case { double sampleRate; int resolution; float attackMs, releaseMs, emphasisDb; float attack, release, emphasis; };
    const Case cases[] = {
        { 48000.0, 7, 5.0f, 50.0f, 0.0f, 0.12482667f, 0.013244867f, 1.0f },
        { 44100.0, 7, 5.0f, 50.0f, 6.0f, 0.13508558f, 0.014407694f, 1.9952623f },
        { 48000.0, 10, 0.5f, 500.0f, -12.0f, 0.99997669f, 0.010609980f, 0.25118864f },
        // Times at or below zero (reachable through the second sequencer) follow at once.
        { 48000.0, 7, 0.0f, -5.0f, 12.0f, 1.0f, 1.0f, 3.9810717f },
        { 48000.0, 7, -0.5f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f },
    };

    for (const auto& c : cases)
    {
        VocoderParams vocoder;
        vocoder.resolution = c.resolution;
        vocoder.attackMs = c.attackMs;
        vocoder.releaseMs = c.releaseMs;
        vocoder.hfEmphasisDb = c.emphasisDb;
        BlendEngine engine;
        const auto& state = prepared (engine, vocoder, 1, c.sampleRate).getFftVocoderState();
        EXPECT_NEAR (state.attackCoeff, c.attack, kCoefficientTolerance) << c.attackMs << " ms";
        EXPECT_NEAR (state.releaseCoeff, c.release, kCoefficientTolerance) << c.releaseMs << " ms";
        EXPECT_NEAR (state.emphasisGain, c.emphasis, kCoefficientTolerance) << c.emphasisDb << " dB";
    }
}

TEST (FftVocoder, NewTimesRefreshCoefficientsWithoutClearingAnything)
{
    VocoderParams vocoder;
    vocoder.resolution = 7;
    BlendEngine engine;
    prepared (engine, vocoder);
    const auto x = noiseSamples (1000, 1), y = noiseSamples (1000, 2);
    spectraltest::streamKernel (engine, 1, x, y, 100);

    const auto before = engine.getFftVocoderState().channelStates[0];
    vocoder.attackMs = 20.0f;
    engine.setupFftVocoder (vocoder.resolution, 1, kSampleRate, vocoder);

    const auto& state = engine.getFftVocoderState();
    EXPECT_NEAR (state.attackCoeff, 1.0f - std::exp (-1.0f / 30.0f), kCoefficientTolerance); // 1500 frames/s * 20 ms
    EXPECT_NEAR (state.releaseCoeff, 0.013244867f, kCoefficientTolerance);
    EXPECT_EQ (state.channelStates[0].envelope, before.envelope);
    EXPECT_EQ (state.channelStates[0].outputRing, before.outputRing);
    EXPECT_EQ (state.channelStates[0].writeIndex, before.writeIndex);
}

// With its own carrier as the modulator and no smoothing, every bin keeps its magnitude.
TEST (FftVocoder, CarrierAsItsOwnModulatorComesBackDelayed)
{
    for (int resolution : { 3, 7 })
    {
        SCOPED_TRACE (resolution);
        const int size = 1 << resolution;
        BlendEngine engine;
        prepared (engine, instantEnvelope (resolution));
        const auto y = noiseSamples (6 * size, 3);
        const auto out = spectraltest::streamKernel (engine, 1, y, y, 50);

        for (int n = 0; n < size / 4; ++n)
            ASSERT_EQ (out[(size_t) n], 0.0f);
        for (int n = size; n < (int) y.size(); ++n)
            ASSERT_NEAR (out[(size_t) n], spectraltest::windowGainAt (n, size) * y[(size_t) (n - size)], kTransformTolerance) << "n " << n;
    }
}

TEST (FftVocoder, EnvelopeAttacksToEachModulatorBinAndReleasesByTheCoefficient)
{
    // N = 8: a constant modulator's windowed frame has the window's own spectrum.
    constexpr int size = 8;
    constexpr float level = 0.5f;
    VocoderParams vocoder;
    vocoder.resolution = 3;
    vocoder.attackMs = 0.1f;   // 2.4 frames at 24000 frames/s
    vocoder.releaseMs = 0.1f;  // the first, partly filled frames can overshoot
    BlendEngine engine;
    prepared (engine, vocoder);

    const std::vector<float> constant (4000, level);
    spectraltest::streamKernel (engine, 1, constant, noiseSamples (4000, 4), 100);

    const auto& envelope = engine.getFftVocoderState().channelStates[0].envelope;
    ASSERT_GE (envelope.size(), 5u);
    for (int k = 0; k <= size / 2; ++k)
    {
        std::complex<double> bin;
        for (int i = 0; i < size; ++i)
            bin += spectraltest::windowValue (i, size) * std::polar (1.0, -juce::MathConstants<double>::twoPi * k * i / size);
        EXPECT_NEAR (envelope[(size_t) k], level * std::abs (bin), kTransformTolerance) << "bin " << k;
    }
    EXPECT_NEAR (envelope[0], level * 7.0 * std::sqrt (2.0 / 3.0) * 0.5, kTransformTolerance); // the window sums to 7 * 0.40824830

    // A silent modulator: once the ring holds only zeros, each frame keeps 1 - releaseCoeff.
    vocoder.releaseMs = 50.0f;
    engine.setupFftVocoder (vocoder.resolution, 1, kSampleRate, vocoder);
    const std::vector<float> silent (size, 0.0f);
    spectraltest::streamKernel (engine, 1, silent, noiseSamples (size, 5), 1);
    const auto before = envelope;
    spectraltest::streamKernel (engine, 1, std::vector<float> (2, 0.0f), noiseSamples (2, 6), 1);
    const float kept = 1.0f - engine.getFftVocoderState().releaseCoeff;
    for (size_t k = 0; k < before.size(); ++k)
        EXPECT_NEAR (envelope[k], before[k] * kept, 1.0e-7f) << "bin " << k;
}

TEST (FftVocoder, EmphasisRisesLinearlyFromDcToNyquist)
{
    // A sine on bin k of N = 4096, carrier and modulator alike: the output is the sine
    // times 1 + (E - 1) k / 2048, E the emphasis as a linear gain.
    struct Case { float emphasisDb; int bin; double gain; };
    const Case cases[] = { { 0.0f, 1024, 1.0 }, { 12.0f, 1024, 2.4905359 }, { 12.0f, 1536, 3.2358038 },
                           { -12.0f, 512, 0.81279716 } };
    constexpr int size = 4096;
    // A bin-centred sine spreads over a few bins around its own, where the slope is almost the same.
    constexpr double kMainLobeTolerance = 0.01;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.emphasisDb) + " dB, bin " + std::to_string (c.bin));
        BlendEngine engine;
        prepared (engine, instantEnvelope (12, c.emphasisDb));
        const auto y = spectraltest::samplesOf (testsignals::sine (1, 4 * size, c.bin * kSampleRate / size, kSampleRate, 0.25f));
        const auto out = spectraltest::streamKernel (engine, 1, y, y, 4096);

        const double ratio = spectraltest::rms (out, 2 * size, 4 * size) / spectraltest::rms (y, size, 3 * size);
        EXPECT_NEAR (ratio, c.gain * (size - 1) / size, c.gain * kMainLobeTolerance);
    }
}

TEST (FftVocoder, SilentCarrierGivesSilenceWhileEnvelopesTrackTheirOwnModulator)
{
    VocoderParams vocoder;
    vocoder.resolution = 6;
    BlendEngine engine;
    prepared (engine, vocoder, 2);

    const auto x = noiseSamples (2000, 7);
    const std::vector<float> silent (x.size(), 0.0f);
    std::vector<float> out0 (x.size(), 1.0f), out1 (x.size(), 1.0f);
    engine.processFftVocoder (0, x.data(), silent.data(), out0.data(), (int) x.size());
    engine.processFftVocoder (1, silent.data(), silent.data(), out1.data(), (int) x.size());

    EXPECT_EQ (out0, silent);
    EXPECT_EQ (out1, silent);
    const auto& channels = engine.getFftVocoderState().channelStates;
    EXPECT_GT (*std::max_element (channels[0].envelope.begin(), channels[0].envelope.end()), 0.01f);
    EXPECT_EQ (channels[1].envelope, std::vector<float> (channels[1].envelope.size(), 0.0f));
}

TEST (FftVocoder, RecoversOnceNonFiniteInputHasPassed)
{
    constexpr int size = 512;
    VocoderParams vocoder;
    vocoder.resolution = 9;
    BlendEngine engine;
    prepared (engine, vocoder);

    auto x = noiseSamples (8 * size, 8);
    auto y = noiseSamples (8 * size, 9);
    x[100] = std::numeric_limits<float>::quiet_NaN();
    x[300] = std::numeric_limits<float>::infinity();
    y[700] = -std::numeric_limits<float>::infinity();
    const auto out = spectraltest::streamKernel (engine, 1, x, y, 128);

    // Input from sample 701 on is finite: its frames are clean from 701 + N on, and so is
    // every output sample from a frame N later.
    const std::vector<float> tail (out.begin() + 701 + 2 * size, out.end());
    EXPECT_TRUE (std::all_of (tail.begin(), tail.end(), [] (float s) { return std::isfinite (s); }));
    EXPECT_GT (spectraltest::rms (tail, 0, tail.size()), 0.01);
    for (float e : engine.getFftVocoderState().channelStates[0].envelope)
        ASSERT_TRUE (std::isfinite (e));
}
