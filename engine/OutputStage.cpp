#include "engine/BlendEngine.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float twoPi = 6.2831855f;
constexpr float sqrtTwo = 1.4142137f;
constexpr int rampLength = 128;
constexpr float rampStep = 1.0f / (float) rampLength;
constexpr float rampThreshold = 0.001f;

// The filter bank's fallback too: a rate of 0 or NaN would make every coefficient non-finite.
constexpr double fallbackSampleRate = 44100.0;

double usableSampleRate (double sampleRate)
{
    return (std::isfinite (sampleRate) && sampleRate > 0.0) ? sampleRate : fallbackSampleRate;
}

// Corners at or above Nyquist make the cuts and shelves unstable; every corner
// below this fraction of the sample rate keeps its exact response.
constexpr float maxCornerFraction = 0.499f;

float cornerBelowNyquist (float cornerHz, float sampleRate)
{
    return std::min (cornerHz, maxCornerFraction * sampleRate);
}

struct CornerTrig
{
    float cs, sn, alpha;
};

CornerTrig trigFor (float w, float cornerHz)
{
    const float cs = std::cos (w * cornerHz);
    const float sn = std::sin (w * cornerHz);
    return { cs, sn, sn / sqrtTwo };
}

// Transposed direct form II; a state that has gone non-finite is cleared after the block.
inline float runBiquad (float in, float b0, float b1, float b2, float a1, float a2, float& z1, float& z2)
{
    const float out = b0 * in + z1;
    z1 = b1 * in - a1 * out + z2;
    z2 = b2 * in - a2 * out;
    return out;
}

void clearIfNonFinite (float& z1, float& z2)
{
    if (! std::isfinite (z1) || ! std::isfinite (z2))
        z1 = z2 = 0.0f;
}
} // namespace

void BlendEngine::designOutputStage (double sampleRate, const OutputStageParams& params)
{
    auto& s = outputSetup;
    const float sr = (float) usableSampleRate (sampleRate);
    const float w = twoPi / sr;

    // Low cut (high-pass, Q = 1/sqrt 2).
    const float lowCutHz = std::clamp (params.fxLowCutHz, 20.0f, 2000.0f);
    s.lowCutOn = lowCutHz > 21.0f;
    if (s.lowCutOn)
    {
        const auto t = trigFor (w, cornerBelowNyquist (lowCutHz, sr));
        const float a0 = 1.0f + t.alpha;
        s.lowCut = { (1.0f + t.cs) / 2.0f / a0, -(1.0f + t.cs) / a0, (1.0f + t.cs) / 2.0f / a0,
                     -2.0f * t.cs / a0, (1.0f - t.alpha) / a0 };
    }

    // High cut (low-pass, Q = 1/sqrt 2).
    const float highCutHz = std::clamp (params.fxHiCutHz, 200.0f, 20000.0f);
    s.highCutOn = highCutHz < 19999.0f;
    if (s.highCutOn)
    {
        const auto t = trigFor (w, cornerBelowNyquist (highCutHz, sr));
        const float a0 = 1.0f + t.alpha;
        s.highCut = { (1.0f - t.cs) / 2.0f / a0, (1.0f - t.cs) / a0, (1.0f - t.cs) / 2.0f / a0,
                      -2.0f * t.cs / a0, (1.0f - t.alpha) / a0 };
    }

    // Heat: +6 dB low shelf at 250 Hz (capped at h = 1), -3 dB per unit high shelf at 6 kHz, drive curve.
    const float h = std::clamp (params.heat / 100.0f, 0.0f, 2.0f);
    s.heatOn = h > 0.0f;
    if (s.heatOn)
    {
        {
            const float A = std::pow (10.0f, 6.0f * std::min (h, 1.0f) / 40.0f);
            const auto t = trigFor (w, cornerBelowNyquist (250.0f, sr));
            const float k = 2.0f * std::sqrt (A) * t.alpha;
            const float a0 = (A + 1.0f) + (A - 1.0f) * t.cs + k;
            s.lowShelf = { A * ((A + 1.0f) - (A - 1.0f) * t.cs + k) / a0,
                           2.0f * A * ((A - 1.0f) - (A + 1.0f) * t.cs) / a0,
                           A * ((A + 1.0f) - (A - 1.0f) * t.cs - k) / a0,
                           -2.0f * ((A - 1.0f) + (A + 1.0f) * t.cs) / a0,
                           ((A + 1.0f) + (A - 1.0f) * t.cs - k) / a0 };
        }
        {
            const float A = std::pow (10.0f, -3.0f * h / 40.0f);
            const auto t = trigFor (w, cornerBelowNyquist (6000.0f, sr));
            const float k = 2.0f * std::sqrt (A) * t.alpha;
            const float a0 = (A + 1.0f) - (A - 1.0f) * t.cs + k;
            s.highShelf = { A * ((A + 1.0f) + (A - 1.0f) * t.cs + k) / a0,
                            -2.0f * A * ((A - 1.0f) + (A + 1.0f) * t.cs) / a0,
                            A * ((A + 1.0f) + (A - 1.0f) * t.cs - k) / a0,
                            2.0f * ((A - 1.0f) - (A + 1.0f) * t.cs) / a0,
                            ((A + 1.0f) - (A - 1.0f) * t.cs - k) / a0 };
        }
        s.driveInputGain = 1.0f + 12.0f * h;
        s.driveOffset = 0.4f * h;
        s.driveOffsetTanh = std::tanh (0.4f * h);
        s.driveOutputGain = 1.0f / (1.0f + 5.0f * h);
    }
}

void BlendEngine::runOutputStage (int channel, float* out, const float* dry1, const float* dry2, int numSamples,
                                  float makeupGain, const OutputStageParams& params,
                                  const SequencerBlockState& sequencer)
{
    const auto& s = outputSetup;
    const auto c = static_cast<size_t> (channel);

    const float dialFx = params.fxLevel / 100.0f;
    const float dialSig1 = params.sig1Level / 100.0f;
    const float dialSig2 = params.sig2Level / 100.0f;
    const float ceiling = params.clipCeilingDb > -100.0f ? std::pow (10.0f, params.clipCeilingDb * 0.05f) : 0.0f;
    const float volume = params.outputVolDb > -60.0f ? std::pow (10.0f, params.outputVolDb * 0.05f) : 0.0f;
    const float inverseCeiling = 1.0f / std::max (ceiling, 0.000001f);
    const float outputScale = ceiling * volume;

    auto& ramp = levelRamps[c];
    float& lowCut1 = lowCutZ1[c];    float& lowCut2 = lowCutZ2[c];
    float& lowShelf1 = lowShelfZ1[c]; float& lowShelf2 = lowShelfZ2[c];
    float& highShelf1 = highShelfZ1[c]; float& highShelf2 = highShelfZ2[c];
    float& highCut1 = highCutZ1[c];  float& highCut2 = highCutZ2[c];

    for (int n = 0; n < numSamples; ++n)
    {
        float fx = dialFx, sig1 = dialSig1, sig2 = dialSig2;

        if (sequencer.enabled)
        {
            const double position = (double) n * sequencer.phaseIncrement + sequencer.phase;
            const double fraction = position - std::floor (position);
            const int step = std::clamp ((int) (16.0 * fraction), 0, 15);
            const int previous = (step + 15) % 16;
            const float t = (float) (16.0 * fraction - step);
            const float current = sequencer.steps[step];
            const float before = sequencer.steps[previous];
            const float v = current + sequencer.smoothing * (before + t * (current - before) - current);
            const float m = (v + 1.0f) / 2.0f;

            const float weightSig1 = std::max (1.0f - 2.0f * m, 0.0f);
            const float weightFx = m <= 0.5f ? 2.0f * m : 2.0f - 2.0f * m;
            const float weightSig2 = std::max (2.0f * m - 1.0f, 0.0f);
            fx += (weightFx - fx) * sequencer.resumeWeight;
            sig1 += (weightSig1 - sig1) * sequencer.resumeWeight;
            sig2 += (weightSig2 - sig2) * sequencer.resumeWeight;
        }

        if (! ramp.hasSeenBlock)
        {
            ramp.hasSeenBlock = true;
            ramp.startFx = ramp.targetFx = fx;
            ramp.startSig1 = ramp.targetSig1 = sig1;
            ramp.startSig2 = ramp.targetSig2 = sig2;
        }
        else if (std::abs (fx - ramp.targetFx) <= rampThreshold
                 && std::abs (sig1 - ramp.targetSig1) <= rampThreshold
                 && std::abs (sig2 - ramp.targetSig2) <= rampThreshold)
        {
            fx = ramp.targetFx;
            sig1 = ramp.targetSig1;
            sig2 = ramp.targetSig2;
        }
        else
        {
            ramp.startFx = ramp.targetFx;
            ramp.startSig1 = ramp.targetSig1;
            ramp.startSig2 = ramp.targetSig2;
            ramp.count = rampLength;
            ramp.targetFx = fx;
            ramp.targetSig1 = sig1;
            ramp.targetSig2 = sig2;
        }

        if (ramp.count > 0)
        {
            const float u = 1.0f - (float) ramp.count * rampStep;
            --ramp.count;
            fx = ramp.startFx + (ramp.targetFx - ramp.startFx) * u;
            sig1 = ramp.startSig1 + (ramp.targetSig1 - ramp.startSig1) * u;
            sig2 = ramp.startSig2 + (ramp.targetSig2 - ramp.startSig2) * u;
        }

        float y = makeupGain * out[n];

        if (s.lowCutOn)
            y = runBiquad (y, s.lowCut.b0, s.lowCut.b1, s.lowCut.b2, s.lowCut.a1, s.lowCut.a2, lowCut1, lowCut2);

        if (s.heatOn)
        {
            y = runBiquad (y, s.lowShelf.b0, s.lowShelf.b1, s.lowShelf.b2, s.lowShelf.a1, s.lowShelf.a2, lowShelf1, lowShelf2);
            y = runBiquad (y, s.highShelf.b0, s.highShelf.b1, s.highShelf.b2, s.highShelf.a1, s.highShelf.a2, highShelf1, highShelf2);
            y = (std::tanh (s.driveInputGain * y + s.driveOffset) - s.driveOffsetTanh) * s.driveOutputGain;
        }

        if (s.highCutOn)
            y = runBiquad (y, s.highCut.b0, s.highCut.b1, s.highCut.b2, s.highCut.a1, s.highCut.a2, highCut1, highCut2);

        out[n] = std::tanh ((sig1 * dry1[n] + fx * y + sig2 * dry2[n]) * inverseCeiling) * outputScale;
    }

    // One non-finite sample must not leave a filter ringing NaN forever.
    clearIfNonFinite (lowCut1, lowCut2);
    clearIfNonFinite (lowShelf1, lowShelf2);
    clearIfNonFinite (highShelf1, highShelf2);
    clearIfNonFinite (highCut1, highCut2);
}
