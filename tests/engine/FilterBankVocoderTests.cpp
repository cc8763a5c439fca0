#include "EngineTestRig.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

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
    struct Band { float b0, b1, b2, a1, a2, gain, invQ; float cx1 = 0, cx2 = 0, cy1 = 0, cy2 = 0, mx1 = 0, mx2 = 0, my1 = 0, my2 = 0, env = 0; };
    std::vector<Band> bands;
    float attackCoeff, releaseCoeff;

    ReferenceBank (int count, float sr, const VocoderParams& p)
    {
        const float base = sr * 0.5f / 20.0f;
        const float topGain = std::pow (10.0f, p.hfEmphasisDb / 20.0f);
        for (int i = 0; i < count; ++i)
        {
            const float lo = 20.0f * std::pow (base, (float) i / (float) count);
            const float hi = 20.0f * std::pow (base, (float) (i + 1) / (float) count);
            const float fc = std::sqrt (lo * hi);
            const float w = fc * 6.2831855f / sr;
            const float q = fc / std::max (1.0f, hi - lo);
            const float alpha = std::sin (w) / (2.0f * q);
            const float a0 = 1.0f + alpha;
            const float t = count > 1 ? (float) i / (float) (count - 1) : 0.0f;
            bands.push_back ({ 0.5f * std::sin (w) / a0, 0.0f, -0.5f * std::sin (w) / a0, -2.0f * std::cos (w) / a0,
                               (1.0f - alpha) / a0, 1.0f + (topGain - 1.0f) * t, 1.0f / std::max (q, 0.001f) });
        }
        attackCoeff = 1.0f - std::exp (-1.0f / (sr * p.attackMs * 0.001f));
        releaseCoeff = 1.0f - std::exp (-1.0f / (sr * p.releaseMs * 0.001f));
    }

    // Returns the sum of envelope * carrier band * gain (* invQ) and the sum of its magnitudes.
    std::pair<double, double> step (float c, float m, bool divideByQ)
    {
        double sum = 0.0, magnitude = 0.0;
        for (auto& b : bands)
        {
            const float yc = b.b0 * c + b.b1 * b.cx1 + b.b2 * b.cx2 - b.a1 * b.cy1 - b.a2 * b.cy2;
            b.cx2 = b.cx1; b.cx1 = c; b.cy2 = b.cy1; b.cy1 = yc;
            const float ym = b.b0 * m + b.b1 * b.mx1 + b.b2 * b.mx2 - b.a1 * b.my1 - b.a2 * b.my2;
            b.mx2 = b.mx1; b.mx1 = m; b.my2 = b.my1; b.my1 = ym;
            const float e = std::abs (ym);
            b.env = b.env + (e - b.env) * (e > b.env ? attackCoeff : releaseCoeff);
            const float term = divideByQ ? b.env * yc * b.gain * b.invQ : b.env * yc * b.gain;
            sum += term;
            magnitude += std::abs (term);
        }
        return { sum, magnitude };
    }
};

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
    engine.setupFilterBankVocoder (1, 1, kSampleRate, vocoderParams());

    const auto band = engine.getFilterBankBand (0);
    EXPECT_EQ (engine.getFilterBankBandCount(), 1);
    EXPECT_NEAR (band.b0, 0.0176380644f, kCoefficientTolerance);
    EXPECT_EQ (band.b1, 0.0f);
    EXPECT_NEAR (band.b2, -0.0176380644f, kCoefficientTolerance);
    EXPECT_NEAR (band.a1, -0.775816001f, kCoefficientTolerance);
    EXPECT_NEAR (band.a2, -0.220982614f, kCoefficientTolerance);
    EXPECT_NEAR (band.invQ, 34.6121486f, 34.6121486f * kCoefficientTolerance);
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
        params.resolution = 0;
        engine.prepare (1, 8, kSampleRate, params, {}, {}, {});
        float out[8] {};
        runKernel (engine, c.algorithm, 0, x.getReadPointer (0), x.getReadPointer (0), out, 8, params);
        EXPECT_NEAR (out[0], c.expected, c.expected * 1.0e-4f) << "algorithm " << c.algorithm;
    }
}

TEST (FilterBankVocoder, KernelsMatchTheBandByBandSumForEveryLayout)
{
    // Band counts that fill no SIMD group, a part of one, several, and the frame's sizes;
    // block lengths cover partial chunks; drive 0.1 keeps the distorted sum out of saturation.
    const int bandCounts[] = { 1, 2, 5, 128, 1024 };
    const int blockLengths[] = { 512, 100, 1, 700 };
    const auto params = vocoderParams (2.0f, 30.0f, 6.0f, 0.1f);
    const auto x = testsignals::noise (2, 1313, 11, 0.8f);
    const auto y = testsignals::noise (2, 1313, 12, 0.8f);
    const juce::ScopedNoDenormals noDenormals;

    for (const int algorithm : { classicAlgorithm, distortedAlgorithm })
    {
        for (const int count : bandCounts)
        {
            BlendEngine engine;
            engine.prepare (2, 1024, kSampleRate, params, {}, {}, {});
            engine.setupFilterBankVocoder (count, 2, kSampleRate, params);
            const bool classic = algorithm == classicAlgorithm;
            const double scale = classic ? 20.0 / std::sqrt ((double) count)
                                         : (count > 1 ? std::sqrt ((double) count) : 1.0) * std::pow (10.0, 2.0 * (0.1 - 0.5));

            for (int channel = 0; channel < 2; ++channel)
            {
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
                    const double expected = classic ? sum * scale : std::tanh (sum * scale);
                    const double allowed = kBandSumTolerance * (magnitude * scale + 1.0e-6);
                    worst = std::max (worst, std::abs (out[(size_t) i] - expected) / allowed);
                }
                EXPECT_LE (worst, 1.0) << "algorithm " << algorithm << ", " << count << " bands, channel " << channel;
            }
        }
    }
}
