/*
 * Tests BlendEngine's two filter-bank vocoders: algorithm 3 (classic) and algorithm 2 (distorted).
 * Coefficients and kernel output are compared with ReferenceBank, which rebuilds the log-spaced
 * band-pass bank and steps each band one sample at a time. Kernels are reached either directly
 * through runKernel, which needs prepare() and usually setupFilterBankVocoder() first, or through
 * BlendEngine::process via VocoderRig. In every call Y is the carrier and X the modulator. The
 * tests also cover when the bank is rebuilt, the release decay, recovery from non-finite input,
 * in-place output and unusable settings.
 */
#include "EngineTestRig.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
constexpr double kSampleRate = 48000.0;
constexpr int classicAlgorithm = 3;
constexpr int distortedAlgorithm = 2;

// Coefficients come out of single-precision pow, sin and cos.
constexpr float kCoefficientTolerance = 1.0e-5f;
// The kernels sum the bands in SIMD partial sums, the reference one by one; the
// difference is rounding, relative to the sum of the bands' magnitudes.
constexpr float kBandSumTolerance = 1.0e-4f;

// Resolution 7 throughout; the defaults of 0.5 drive and 0 dB emphasis make the distorted gain and
// every band's emphasis neutral.
VocoderParams vocoderParams (float attackMs = 5.0f, float releaseMs = 50.0f, float emphasisDb = 0.0f, float drive = 0.5f)
{
    VocoderParams p;
    p.resolution = 7;
    p.attackMs = attackMs;
    p.releaseMs = releaseMs;
    p.hfEmphasisDb = emphasisDb;
    p.drive = drive;
    return p;
}

// The filter bank written out one band and one sample at a time, in double where the
// order of the band sum is free; per band it runs the same single-precision steps.
struct ReferenceBank
{
    // Coefficients, the band's emphasis gain and 1/Q, then separate biquad histories for the
    // carrier (c) and the modulator (m), plus the band envelope.
    struct Band { float b0, b1, b2, a1, a2, gain, invQ; float cx1 = 0, cx2 = 0, cy1 = 0, cy2 = 0, mx1 = 0, mx2 = 0, my1 = 0, my2 = 0, env = 0; };
    std::vector<Band> bands;
    float attackCoeff, releaseCoeff;

    ReferenceBank (int count, float sr, const VocoderParams& p)
    {
        // Bands are spaced logarithmically from 20 Hz to Nyquist: band i spans 20 * base^(i /
        // count) to 20 * base^((i + 1) / count). At 48 kHz with one band, base is 1200 and the
        // band spans 20 Hz to 24 kHz.
        const float base = sr * 0.5f / 20.0f;
        const float topGain = std::pow (10.0f, p.hfEmphasisDb / 20.0f);
        for (int i = 0; i < count; ++i)
        {
            const float lo = 20.0f * std::pow (base, (float) i / (float) count);
            const float hi = 20.0f * std::pow (base, (float) (i + 1) / (float) count);
            const float fc = std::sqrt (lo * hi);
            const float w = fc * 6.2831855f / sr;
            // Q is the centre over the bandwidth, with the bandwidth floored at 1 Hz so narrow
            // bands cannot make Q blow up.
            const float q = fc / std::max (1.0f, hi - lo);
            const float alpha = std::sin (w) / (2.0f * q);
            const float a0 = 1.0f + alpha;
            const float t = count > 1 ? (float) i / (float) (count - 1) : 0.0f;
            // b0 is sin (w) / 2 and b2 is its negative, both over a0, with b1 zero. The emphasis
            // gain rises linearly from 1 at band 0 to topGain at the last band. Q is floored at
            // 0.001 before inverting.
            bands.push_back ({ 0.5f * std::sin (w) / a0, 0.0f, -0.5f * std::sin (w) / a0, -2.0f * std::cos (w) / a0,
                               (1.0f - alpha) / a0, 1.0f + (topGain - 1.0f) * t, 1.0f / std::max (q, 0.001f) });
        }
        // One-pole per-sample coefficient: 5 ms at 48 kHz is 240 samples, giving 1 - exp (-1 /
        // 240) = 0.004158.
        attackCoeff = 1.0f - std::exp (-1.0f / (sr * p.attackMs * 0.001f));
        releaseCoeff = 1.0f - std::exp (-1.0f / (sr * p.releaseMs * 0.001f));
    }

    // Returns the sum of envelope * carrier band * gain (* invQ) and the sum of its magnitudes.
    std::pair<double, double> step (float c, float m, bool divideByQ)
    {
        // Accumulating in double makes the reference independent of summation order, so only the
        // kernel's rounding remains.
        double sum = 0.0, magnitude = 0.0;
        for (auto& b : bands)
        {
            // Direct form I; the histories shift only after the output is formed, and carrier and
            // modulator run through identical coefficients.
            const float yc = b.b0 * c + b.b1 * b.cx1 + b.b2 * b.cx2 - b.a1 * b.cy1 - b.a2 * b.cy2;
            b.cx2 = b.cx1; b.cx1 = c; b.cy2 = b.cy1; b.cy1 = yc;
            const float ym = b.b0 * m + b.b1 * b.mx1 + b.b2 * b.mx2 - b.a1 * b.my1 - b.a2 * b.my2;
            b.mx2 = b.mx1; b.mx1 = m; b.my2 = b.my1; b.my1 = ym;
            const float e = std::abs (ym);
            // The attack coefficient applies while the modulator band's magnitude exceeds the
            // envelope; otherwise the release coefficient applies.
            b.env = b.env + (e - b.env) * (e > b.env ? attackCoeff : releaseCoeff);
            // Only the classic sum multiplies each band by invQ; the distorted sum does not.
            const float term = divideByQ ? b.env * yc * b.gain * b.invQ : b.env * yc * b.gain;
            sum += term;
            // The summed magnitudes scale the allowed error, since rounding grows with the size of
            // the terms, not with the net sum.
            magnitude += std::abs (term);
        }
        return { sum, magnitude };
    }
};

// One engine with default records, run through BlendEngine::process.
struct VocoderRig : EngineRecords
{
    BlendEngine engine;

    void prepare (int channels, int blockSize) { EngineRecords::prepare (engine, channels, blockSize, kSampleRate); }

    void process (int algorithm, const juce::AudioBuffer<float>& x, const juce::AudioBuffer<float>& y, juce::AudioBuffer<float>& out)
    {
        // X and Y also serve as the main and sidechain inputs.
        EngineRecords::process (engine, algorithm, x, y, x, y, out, kSampleRate);
    }
};

// The drive setting reaches only the distorted kernel.
void runKernel (BlendEngine& engine, int algorithm, int channel, const float* x, const float* y, float* out, int n, const VocoderParams& p)
{
    if (algorithm == classicAlgorithm)
        engine.processClassicVocoder (channel, x, y, out, n);
    else
        engine.processDistortedVocoder (channel, x, y, out, n, p);
}
} // namespace

TEST (FilterBankVocoder, SingleBandCoefficientsMatchTheBandPassDesign)
{
    // One band from 20 Hz to 24 kHz: fc = sqrt (20 * 24000) = 692.8203, Q = fc / 23980 = 0.0288916,
    // w = 0.0906900, alpha = sin (w) / 2Q = 1.5673368.
    BlendEngine engine;
    engine.prepare (1, 512, kSampleRate, vocoderParams(), {}, {}, {});
    // Rebuilds the bank with exactly one band for this one channel.
    engine.setupFilterBankVocoder (1, 1, kSampleRate, vocoderParams());

    const auto band = engine.getFilterBankBand (0);
    EXPECT_EQ (engine.getFilterBankBandCount(), 1);
    EXPECT_NEAR (band.b0, 0.0176380644f, kCoefficientTolerance);
    EXPECT_EQ (band.b1, 0.0f);
    EXPECT_NEAR (band.b2, -0.0176380644f, kCoefficientTolerance);
    EXPECT_NEAR (band.a1, -0.775816001f, kCoefficientTolerance);
    EXPECT_NEAR (band.a2, -0.220982614f, kCoefficientTolerance);
    // invQ is large, so its tolerance is relative.
    EXPECT_NEAR (band.invQ, 34.6121486f, 34.6121486f * kCoefficientTolerance);
    // With one band the ramp position t is 0, so the gain stays exactly 1 whatever the emphasis.
    EXPECT_EQ (band.emphasisGain, 1.0f);

    // 1 - exp (-1 / (48000 * 5 ms)) and 1 - exp (-1 / (48000 * 50 ms)).
    EXPECT_NEAR (engine.getFilterBankAttackCoeff(), 0.00415799815f, kCoefficientTolerance * 0.01f);
    EXPECT_NEAR (engine.getFilterBankReleaseCoeff(), 1.0f - std::exp (-1.0f / 2400.0f), kCoefficientTolerance * 0.01f);
}

TEST (FilterBankVocoder, ResolutionZeroScalesTheSingleBandByTwentyOrByOne)
{
    // Impulses on both inputs: the band's first output is b0, the envelope rises to
    // attackCoeff * b0, so classic = attackCoeff * b0^2 * invQ * 20 = 8.9545692e-4 and
    // distorted (drive 0.5, k = 1) = tanh (attackCoeff * b0^2) = 1.2935587e-6.
    const auto x = testsignals::impulse (1, 8);
    struct Case { int algorithm; float expected; };
    for (const auto& c : { Case { classicAlgorithm, 8.9545692e-4f }, Case { distortedAlgorithm, 1.2935587e-6f } })
    {
        BlendEngine engine;
        auto params = vocoderParams();
        // Resolution 0 leaves a single band.
        params.resolution = 0;
        engine.prepare (1, 8, kSampleRate, params, {}, {}, {});
        float out[8] {};
        runKernel (engine, c.algorithm, 0, x.getReadPointer (0), x.getReadPointer (0), out, 8, params);
        // The expected values are tiny, so the tolerance is relative to each one.
        EXPECT_NEAR (out[0], c.expected, c.expected * 1.0e-4f) << "algorithm " << c.algorithm;
    }
}

TEST (FilterBankVocoder, KernelsMatchTheBandByBandSumForEveryLayout)
{
    // Band counts that fill no SIMD group, a part of one, several, and the frame's sizes;
    // block lengths cover partial chunks; drive 0.1 keeps the distorted sum out of saturation.
    const int bandCounts[] = { 1, 2, 5, 128, 1024 };
    // The lengths add up to 512 + 100 + 1 + 700 = 1313, the noise length, and the engine's state
    // carries across all four calls.
    const int blockLengths[] = { 512, 100, 1, 700 };
    const auto params = vocoderParams (2.0f, 30.0f, 6.0f, 0.1f);
    const auto x = testsignals::noise (2, 1313, 11, 0.8f);
    const auto y = testsignals::noise (2, 1313, 12, 0.8f);
    // Denormals are flushed in this scope, which covers both the kernel calls and the reference
    // steps.
    const juce::ScopedNoDenormals noDenormals;

    for (const int algorithm : { classicAlgorithm, distortedAlgorithm })
    {
        for (const int count : bandCounts)
        {
            BlendEngine engine;
            engine.prepare (2, 1024, kSampleRate, params, {}, {}, {});
            engine.setupFilterBankVocoder (count, 2, kSampleRate, params);
            const bool classic = algorithm == classicAlgorithm;
            // Classic scales by 20 / sqrt (B), so 20 for one band and about 1.768 for 128 bands.
            // Distorted scales by sqrt (B), or 1 for one band, times 10^(2 (drive - 0.5)); drive
            // 0.1 gives 10^-0.8, about 0.158.
            const double scale = classic ? 20.0 / std::sqrt ((double) count)
                                         : (count > 1 ? std::sqrt ((double) count) : 1.0) * std::pow (10.0, 2.0 * (0.1 - 0.5));

            for (int channel = 0; channel < 2; ++channel)
            {
                // A fresh reference per channel, since the engine keeps separate band states for
                // each channel.
                ReferenceBank reference (count, (float) kSampleRate, params);
                std::vector<float> out (1313);
                int start = 0;
                for (const int length : blockLengths)
                {
                    runKernel (engine, algorithm, channel, x.getReadPointer (channel) + start,
                               y.getReadPointer (channel) + start, out.data() + start, length, params);
                    start += length;
                }

                double worst = 0.0;
                for (int i = 0; i < start; ++i)
                {
                    const auto [sum, magnitude] = reference.step (y.getSample (channel, i),
                                                                  x.getSample (channel, i), classic);
                    // The distorted kernel is modelled as tanh of the scaled sum.
                    const double expected = classic ? sum * scale : std::tanh (sum * scale);
                    // The 1e-6 floor keeps near-silent samples from demanding an exact match.
                    const double allowed = kBandSumTolerance * (magnitude * scale + 1.0e-6);
                    worst = std::max (worst, std::abs (out[(size_t) i] - expected) / allowed);
                }
                EXPECT_LE (worst, 1.0) << "algorithm " << algorithm << ", " << count << " bands, channel " << channel;
            }
        }
    }
}

TEST (FilterBankVocoder, EmphasisGainsRiseLinearlyAndFollowEveryRebuild)
{
    // E = 10^(12 / 20) = 3.9810717; band i of B gets 1 + (E - 1) i / (B - 1).
    constexpr float topGain = 3.9810717f;
    const auto params = vocoderParams (5.0f, 50.0f, 12.0f);
    BlendEngine engine;
    engine.prepare (2, 512, kSampleRate, params, {}, {}, {});

    engine.setupFilterBankVocoder (128, 2, kSampleRate, params);
    EXPECT_EQ (engine.getFilterBankBand (0).emphasisGain, 1.0f);
    // Band 63 of 128 gets 1 + 2.9810717 * 63 / 127 = 2.4787993.
    EXPECT_NEAR (engine.getFilterBankBand (63).emphasisGain, 2.4787993f, kCoefficientTolerance);
    EXPECT_NEAR (engine.getFilterBankBand (127).emphasisGain, topGain, kCoefficientTolerance);

    // A rebuild to 64 bands recomputes the gains although the emphasis is unchanged.
    engine.setupFilterBankVocoder (64, 2, kSampleRate, params);
    // Band 31 of 64 gets 1 + 2.9810717 * 31 / 63 = 2.4668766.
    EXPECT_NEAR (engine.getFilterBankBand (31).emphasisGain, 2.4668766f, kCoefficientTolerance);
    EXPECT_NEAR (engine.getFilterBankBand (63).emphasisGain, topGain, kCoefficientTolerance);

    engine.setupFilterBankVocoder (1, 2, kSampleRate, params);
    EXPECT_EQ (engine.getFilterBankBand (0).emphasisGain, 1.0f);
}

TEST (FilterBankVocoder, BankIsRebuiltOnlyWhenTheBandCountChanges)
{
    // Resolutions 10 to 12 all give 1024 bands: the bank and its states carry on. A new
    // attack time only changes the envelope coefficients. Resolution 9 rebuilds and clears.
    VocoderRig rig;
    rig.vocoder.resolution = 10;
    rig.prepare (2, 512);
    const auto x = testsignals::noise (2, 512, 21);
    const auto y = testsignals::noise (2, 512, 22);
    juce::AudioBuffer<float> out (2, 512);
    rig.process (classicAlgorithm, x, y, out);

    // Band 700 of channel 1 has been driven by one block of noise, so a clear would show as a zero
    // envelope.
    const auto stateBefore = rig.engine.getFilterBankBandState (1, 700);
    const auto bandBefore = rig.engine.getFilterBankBand (700);
    ASSERT_NE (stateBefore.envelope, 0.0f);

    const auto sameState = [&]
    {
        const auto s = rig.engine.getFilterBankBandState (1, 700);
        const auto b = rig.engine.getFilterBankBand (700);
        return s.carrierX1 == stateBefore.carrierX1 && s.carrierY2 == stateBefore.carrierY2
            && s.modulatorY1 == stateBefore.modulatorY1 && s.envelope == stateBefore.envelope
            && b.b0 == bandBefore.b0 && b.a1 == bandBefore.a1 && b.a2 == bandBefore.a2;
    };

    // Empty blocks only apply the changed settings and advance no state, so any difference in
    // sameState would come from a rebuild.
    juce::AudioBuffer<float> empty (2, 0);
    for (const int resolution : { 11, 12 })
    {
        rig.vocoder.resolution = resolution;
        rig.process (classicAlgorithm, empty, empty, empty);
        EXPECT_EQ (rig.engine.getFilterBankBandCount(), 1024);
        EXPECT_TRUE (sameState()) << "resolution " << resolution;
    }

    // 1 - exp (-1 / (48000 * 10 ms)) = 0.0020811647; the release coefficient stays.
    const float releaseCoeff = rig.engine.getFilterBankReleaseCoeff();
    rig.vocoder.attackMs = 10.0f;
    rig.process (distortedAlgorithm, empty, empty, empty);
    EXPECT_NEAR (rig.engine.getFilterBankAttackCoeff(), 0.0020811647f, kCoefficientTolerance * 0.01f);
    EXPECT_EQ (rig.engine.getFilterBankReleaseCoeff(), releaseCoeff);
    EXPECT_TRUE (sameState());

    rig.vocoder.resolution = 9;
    rig.process (classicAlgorithm, empty, empty, empty);
    EXPECT_EQ (rig.engine.getFilterBankBandCount(), 512);
    // Band 300 exists in both banks; after the rebuild to 512 bands its states read zero.
    EXPECT_EQ (rig.engine.getFilterBankBandState (1, 300).envelope, 0.0f);
    EXPECT_EQ (rig.engine.getFilterBankBandState (1, 300).carrierY1, 0.0f);
}

TEST (FilterBankVocoder, SilentCarrierSilencesBothVocoders)
{
    for (const int algorithm : { classicAlgorithm, distortedAlgorithm })
    {
        VocoderRig rig;
        rig.vocoder.resolution = 7;
        rig.prepare (2, 512);
        const auto x = testsignals::noise (2, 512, 31);
        const auto y = testsignals::silence (2, 512);
        juce::AudioBuffer<float> out (2, 512);
        // Four blocks show the output stays exactly zero while the envelopes follow the noise
        // modulator.
        for (int block = 0; block < 4; ++block)
        {
            rig.process (algorithm, x, y, out);
            EXPECT_EQ (testsignals::peak (out), 0.0f) << "algorithm " << algorithm;
        }
    }
}

TEST (FilterBankVocoder, SilentModulatorLetsTheEnvelopeDecayWithTheReleaseTime)
{
    // One wide band, release 50 ms at 48 kHz: once the modulator band has stopped ringing
    // the envelope keeps 1 - releaseCoeff = exp (-1 / 2400) per sample, so e^-1 per 2400 samples.
    const juce::ScopedNoDenormals noDenormals;
    const auto params = vocoderParams (5.0f, 50.0f);
    BlendEngine engine;
    engine.prepare (1, 4800, kSampleRate, params, {}, {}, {});
    engine.setupFilterBankVocoder (1, 1, kSampleRate, params);

    const auto noiseX = testsignals::noise (1, 4800, 41);
    const auto noiseY = testsignals::noise (1, 4800, 42);
    const auto silentX = testsignals::silence (1, 2400);
    std::vector<float> out (4800);
    // 4800 samples of noise charge the envelope.
    engine.processClassicVocoder (0, noiseX.getReadPointer (0), noiseY.getReadPointer (0), out.data(), 4800);

    // The carrier stays noise and only the modulator falls silent; the first 2400 silent samples
    // let the band stop ringing before the measurement.
    engine.processClassicVocoder (0, silentX.getReadPointer (0), noiseY.getReadPointer (0), out.data(), 2400);
    const float envelopeAfterOne = engine.getFilterBankBandState (0, 0).envelope;
    engine.processClassicVocoder (0, silentX.getReadPointer (0), noiseY.getReadPointer (0) + 2400, out.data(), 2400);
    const float envelopeAfterTwo = engine.getFilterBankBandState (0, 0).envelope;

    ASSERT_GT (envelopeAfterOne, 0.0f);
    // 2400 single-precision steps of the decay accumulate rounding.
    constexpr float kDecayTolerance = 1.0e-3f;
    // Over the second 2400 samples the envelope should keep exp (-2400 / 2400) = e^-1 of its
    // value.
    EXPECT_NEAR (envelopeAfterTwo / envelopeAfterOne, std::exp (-1.0f), kDecayTolerance);
}

TEST (FilterBankVocoder, NonPositiveEnvelopeTimesGiveAnInstantFollower)
{
    // A zero, negative or NaN time would give a coefficient of 1, below 0 or NaN and the
    // envelope would diverge; all of them follow the band's magnitude at once instead.
    const auto x = testsignals::noise (1, 2048, 51);
    const auto y = testsignals::noise (1, 2048, 52);
    for (const float timeMs : { 0.0f, -5.0f, std::numeric_limits<float>::quiet_NaN() })
    {
        const auto params = vocoderParams (timeMs, timeMs);
        BlendEngine engine;
        engine.prepare (1, 2048, kSampleRate, params, {}, {}, {});
        engine.setupFilterBankVocoder (128, 1, kSampleRate, params);
        EXPECT_EQ (engine.getFilterBankAttackCoeff(), 1.0f) << timeMs;
        EXPECT_EQ (engine.getFilterBankReleaseCoeff(), 1.0f) << timeMs;

        std::vector<float> out (2048);
        engine.processClassicVocoder (0, x.getReadPointer (0), y.getReadPointer (0), out.data(), 2048);
        const auto state = engine.getFilterBankBandState (0, 64);
        // An instant follower leaves the envelope equal to the magnitude of the last modulator
        // band output.
        EXPECT_EQ (state.envelope, std::abs (state.modulatorY1)) << timeMs;
        EXPECT_TRUE (std::all_of (out.begin(), out.end(), [] (float s) { return std::isfinite (s); })) << timeMs;
    }
}

TEST (FilterBankVocoder, NonFiniteInputDoesNotStick)
{
    // A NaN modulator sample and an infinite carrier sample poison the bands for at most
    // one pass of 64 samples; after that the output and every band state are finite again.
    const juce::ScopedNoDenormals noDenormals;
    const auto params = vocoderParams();
    for (const int algorithm : { classicAlgorithm, distortedAlgorithm })
    {
        BlendEngine engine;
        engine.prepare (1, 512, kSampleRate, params, {}, {}, {});
        engine.setupFilterBankVocoder (128, 1, kSampleRate, params);

        auto x = testsignals::noise (1, 512, 61);
        auto y = testsignals::noise (1, 512, 62);
        juce::AudioBuffer<float> out (1, 512);
        // A first, clean block puts the bands in a running state before the bad samples arrive.
        runKernel (engine, algorithm, 0, x.getReadPointer (0), y.getReadPointer (0), out.getWritePointer (0), 512, params);

        // NaN at modulator sample 100 and infinity at carrier sample 300 fall in the second block.
        x.setSample (0, 100, std::numeric_limits<float>::quiet_NaN());
        y.setSample (0, 300, std::numeric_limits<float>::infinity());
        runKernel (engine, algorithm, 0, x.getReadPointer (0), y.getReadPointer (0), out.getWritePointer (0), 512, params);

        x = testsignals::noise (1, 512, 63);
        y = testsignals::noise (1, 512, 64);
        // A third block of fresh noise must come out finite and non-silent.
        runKernel (engine, algorithm, 0, x.getReadPointer (0), y.getReadPointer (0), out.getWritePointer (0), 512, params);
        EXPECT_TRUE (testsignals::allFinite (out)) << "algorithm " << algorithm;
        EXPECT_GT (testsignals::peak (out), 0.0f) << "algorithm " << algorithm;

        for (int band = 0; band < 128; ++band)
        {
            const auto s = engine.getFilterBankBandState (0, band);
            for (const float v : { s.carrierX1, s.carrierX2, s.carrierY1, s.carrierY2, s.modulatorX1,
                                   s.modulatorX2, s.modulatorY1, s.modulatorY2, s.envelope })
                ASSERT_TRUE (std::isfinite (v)) << "algorithm " << algorithm << ", band " << band;
        }
    }
}

TEST (FilterBankVocoder, OutputMayShareMemoryWithEitherInput)
{
    const auto params = vocoderParams();
    const auto x = testsignals::noise (1, 300, 71);
    const auto y = testsignals::noise (1, 300, 72);

    for (const int algorithm : { classicAlgorithm, distortedAlgorithm })
    {
        // Three engines with identical settings, so their outputs can be compared bit for bit.
        BlendEngine separate, inPlaceX, inPlaceY;
        for (auto* engine : { &separate, &inPlaceX, &inPlaceY })
            engine->prepare (1, 300, kSampleRate, params, {}, {}, {});

        std::vector<float> out (300);
        runKernel (separate, algorithm, 0, x.getReadPointer (0), y.getReadPointer (0), out.data(), 300, params);

        std::vector<float> sharedX (x.getReadPointer (0), x.getReadPointer (0) + 300);
        // The output buffer is also the modulator input here; in the next run it is the carrier.
        runKernel (inPlaceX, algorithm, 0, sharedX.data(), y.getReadPointer (0), sharedX.data(), 300, params);
        std::vector<float> sharedY (y.getReadPointer (0), y.getReadPointer (0) + 300);
        runKernel (inPlaceY, algorithm, 0, x.getReadPointer (0), sharedY.data(), sharedY.data(), 300, params);

        // Exact equality: sharing memory with an input must not change a single bit of the output.
        EXPECT_EQ (sharedX, out) << "algorithm " << algorithm;
        EXPECT_EQ (sharedY, out) << "algorithm " << algorithm;
    }
}

TEST (FilterBankVocoder, UnusableSettingsStillGiveFiniteOutput)
{
    // A restored state can carry NaN: a NaN or infinite emphasis counts as flat, a NaN drive
    // as the neutral middle, and a sample rate that is not positive as 44.1 kHz.
    struct Case { float emphasisDb; float drive; double sampleRate; };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = { { nan, 0.5f, kSampleRate }, { std::numeric_limits<float>::infinity(), 0.5f, kSampleRate },
                           { 0.0f, nan, kSampleRate }, { 0.0f, 0.5f, 0.0 }, { 0.0f, 0.5f, -48000.0 } };
    const auto x = testsignals::noise (1, 512, 81);
    const auto y = testsignals::noise (1, 512, 82);

    for (const auto& c : cases)
    {
        for (const int algorithm : { classicAlgorithm, distortedAlgorithm })
        {
            const auto params = vocoderParams (5.0f, 50.0f, c.emphasisDb, c.drive);
            BlendEngine engine;
            // The sample rate under test goes to prepare() as well as to the rebuild.
            engine.prepare (1, 512, c.sampleRate, params, {}, {}, {});
            engine.setupFilterBankVocoder (128, 1, c.sampleRate, params);
            juce::AudioBuffer<float> out (1, 512);
            runKernel (engine, algorithm, 0, x.getReadPointer (0), y.getReadPointer (0), out.getWritePointer (0), 512, params);
            EXPECT_TRUE (testsignals::allFinite (out)) << "algorithm " << algorithm << ", emphasis " << c.emphasisDb
                                                       << ", drive " << c.drive << ", rate " << c.sampleRate;
            // A non-zero peak shows the fallback settings still produce sound rather than silence.
            EXPECT_GT (testsignals::peak (out), 0.0f);
        }
    }
}
