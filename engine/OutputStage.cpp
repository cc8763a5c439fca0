#include "engine/BlendEngine.h"
#include "engine/FastTanh.h"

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

namespace
{
// One filter over a run of samples in place; the same arithmetic as runBiquad, sample by sample.
void runBiquadOver (float* samples, int numSamples, float b0, float b1, float b2, float a1, float a2,
                    float& z1, float& z2)
{
    float state1 = z1, state2 = z2;
    for (int n = 0; n < numSamples; ++n)
        samples[n] = runBiquad (samples[n], b0, b1, b2, a1, a2, state1, state2);
    z1 = state1;
    z2 = state2;
}

// Two channels through filters of the same coefficients, side by side: their recursions
// are independent, so the processor overlaps them, and each sees the arithmetic of runBiquad.
void runBiquadOver (float* first, float* second, int numSamples, float b0, float b1, float b2, float a1, float a2,
                    float& firstZ1, float& firstZ2, float& secondZ1, float& secondZ2)
{
    float first1 = firstZ1, first2 = firstZ2, second1 = secondZ1, second2 = secondZ2;
    for (int n = 0; n < numSamples; ++n)
    {
        first[n] = runBiquad (first[n], b0, b1, b2, a1, a2, first1, first2);
        second[n] = runBiquad (second[n], b0, b1, b2, a1, a2, second1, second2);
    }
    firstZ1 = first1;
    firstZ2 = first2;
    secondZ1 = second1;
    secondZ2 = second2;
}

struct Levels
{
    float fx, sig1, sig2;
};

bool withinRampThreshold (const Levels& levels, const LevelRamp& ramp)
{
    return std::abs (levels.fx - ramp.targetFx) <= rampThreshold
        && std::abs (levels.sig1 - ramp.targetSig1) <= rampThreshold
        && std::abs (levels.sig2 - ramp.targetSig2) <= rampThreshold;
}

// The levels of a running ramp with `remaining` of its samples still to come.
Levels levelsAlongRamp (const LevelRamp& ramp, int remaining)
{
    const float u = 1.0f - (float) remaining * rampStep;
    return { ramp.startFx + (ramp.targetFx - ramp.startFx) * u,
             ramp.startSig1 + (ramp.targetSig1 - ramp.startSig1) * u,
             ramp.startSig2 + (ramp.targetSig2 - ramp.startSig2) * u };
}

// The levels one sample plays: a first block takes them at once, a change beyond the
// threshold starts a 128-sample ramp from the previous targets, a running ramp moves on.
Levels nextRampedLevels (LevelRamp& ramp, Levels levels)
{
    if (! ramp.hasSeenBlock)
    {
        ramp.hasSeenBlock = true;
        ramp.startFx = ramp.targetFx = levels.fx;
        ramp.startSig1 = ramp.targetSig1 = levels.sig1;
        ramp.startSig2 = ramp.targetSig2 = levels.sig2;
    }
    else if (withinRampThreshold (levels, ramp))
    {
        levels = { ramp.targetFx, ramp.targetSig1, ramp.targetSig2 };
    }
    else
    {
        ramp.startFx = ramp.targetFx;
        ramp.startSig1 = ramp.targetSig1;
        ramp.startSig2 = ramp.targetSig2;
        ramp.count = rampLength;
        ramp.targetFx = levels.fx;
        ramp.targetSig1 = levels.sig1;
        ramp.targetSig2 = levels.sig2;
    }

    if (ramp.count > 0)
    {
        levels = levelsAlongRamp (ramp, ramp.count);
        --ramp.count;
    }

    return levels;
}

// The first sequencer's Morph levels at sample n, moved from the dial levels by the resume weight.
Levels sequencedLevels (const SequencerBlockState& sequencer, int n, Levels levels)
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
    levels.fx += (weightFx - levels.fx) * sequencer.resumeWeight;
    levels.sig1 += (weightSig1 - levels.sig1) * sequencer.resumeWeight;
    levels.sig2 += (weightSig2 - levels.sig2) * sequencer.resumeWeight;
    return levels;
}

// Sum of the effect and the two dry signals at these levels, scaled for the clip.
inline float mixedSample (Levels levels, float wet, float dry1, float dry2, float inverseCeiling)
{
    return (levels.sig1 * dry1 + levels.fx * wet + levels.sig2 * dry2) * inverseCeiling;
}

// The same at steady levels over a run of samples.
void mixAtLevels (float* wet, const float* dry1, const float* dry2, int numSamples, Levels levels, float inverseCeiling)
{
    for (int n = 0; n < numSamples; ++n)
        wet[n] = mixedSample (levels, wet[n], dry1[n], dry2[n], inverseCeiling);
}

FAST_TANH_WIDE_LANES
void drive (float* wet, int numSamples, float inputGain, float offset, float offsetTanh, float outputGain)
{
    for (int n = 0; n < numSamples; ++n)
        wet[n] = (fastTanh (inputGain * wet[n] + offset) - offsetTanh) * outputGain;
}

FAST_TANH_WIDE_LANES
void softClip (float* out, const float* wet, int numSamples, float outputScale)
{
    for (int n = 0; n < numSamples; ++n)
        out[n] = fastTanh (wet[n]) * outputScale;
}
} // namespace

void BlendEngine::runOutputStage (int firstChannel, int numChannels, const OutputStageChannel* channels, int numSamples,
                                  float makeupGain, const OutputStageParams& params,
                                  const SequencerBlockState& sequencer)
{
    // Stage by stage over the block in a scratch buffer per channel, so that the
    // transcendental steps run in SIMD lanes; each filter sees its samples in order, as
    // sample by sample. The outputs are written last: they may share memory with the dry inputs.
    jassert (numChannels == 1 || numChannels == 2);
    const int scratchLength = (int) outputScratch.size() / 2;
    jassert (scratchLength > 0 || numSamples == 0);
    for (int start = 0; scratchLength > 0 && start < numSamples; start += scratchLength)
    {
        const int length = std::min (scratchLength, numSamples - start);
        runOutputStageSpan (firstChannel, numChannels, channels, start, length, makeupGain, params, sequencer);
    }

    // One non-finite sample must not leave a filter ringing NaN forever.
    for (int channel = firstChannel; channel < firstChannel + numChannels; ++channel)
    {
        const auto c = static_cast<size_t> (channel);
        clearIfNonFinite (lowCutZ1[c], lowCutZ2[c]);
        clearIfNonFinite (lowShelfZ1[c], lowShelfZ2[c]);
        clearIfNonFinite (highShelfZ1[c], highShelfZ2[c]);
        clearIfNonFinite (highCutZ1[c], highCutZ2[c]);
    }
}

void BlendEngine::runOutputStageSpan (int firstChannel, int numChannels, const OutputStageChannel* channels,
                                      int firstSample, int numSamples, float makeupGain,
                                      const OutputStageParams& params, const SequencerBlockState& sequencer)
{
    const auto& s = outputSetup;
    const auto first = static_cast<size_t> (firstChannel);
    const auto second = first + 1;
    const bool pair = numChannels == 2;
    float* const wets[2] { outputScratch.data(), outputScratch.data() + outputScratch.size() / 2 };

    for (int i = 0; i < numChannels; ++i)
    {
        const float* out = channels[i].out + firstSample;
        for (int n = 0; n < numSamples; ++n)
            wets[i][n] = makeupGain * out[n];
    }

    // The filters of both channels side by side, the drive channel by channel.
    const auto filter = [&] (const Biquad& f, std::vector<float>& z1, std::vector<float>& z2)
    {
        if (pair)
            runBiquadOver (wets[0], wets[1], numSamples, f.b0, f.b1, f.b2, f.a1, f.a2, z1[first], z2[first], z1[second], z2[second]);
        else
            runBiquadOver (wets[0], numSamples, f.b0, f.b1, f.b2, f.a1, f.a2, z1[first], z2[first]);
    };

    if (s.lowCutOn)
        filter (s.lowCut, lowCutZ1, lowCutZ2);

    if (s.heatOn)
    {
        filter (s.lowShelf, lowShelfZ1, lowShelfZ2);
        filter (s.highShelf, highShelfZ1, highShelfZ2);
        for (int i = 0; i < numChannels; ++i)
            drive (wets[i], numSamples, s.driveInputGain, s.driveOffset, s.driveOffsetTanh, s.driveOutputGain);
    }

    if (s.highCutOn)
        filter (s.highCut, highCutZ1, highCutZ2);

    for (int i = 0; i < numChannels; ++i)
    {
        const auto& channel = channels[i];
        mixAndClip (firstChannel + i, wets[i], channel.out + firstSample, channel.dry1 + firstSample,
                    channel.dry2 + firstSample, firstSample, numSamples, params, sequencer);
    }
}

void BlendEngine::mixAndClip (int channel, float* wet, float* out, const float* dry1, const float* dry2,
                              int firstSample, int numSamples, const OutputStageParams& params,
                              const SequencerBlockState& sequencer)
{
    const auto c = static_cast<size_t> (channel);

    const Levels dialLevels { params.fxLevel / 100.0f, params.sig1Level / 100.0f, params.sig2Level / 100.0f };
    const float ceiling = params.clipCeilingDb > -100.0f ? std::pow (10.0f, params.clipCeilingDb * 0.05f) : 0.0f;
    const float volume = params.outputVolDb > -60.0f ? std::pow (10.0f, params.outputVolDb * 0.05f) : 0.0f;
    const float inverseCeiling = 1.0f / std::max (ceiling, 0.000001f);
    const float outputScale = ceiling * volume;

    // Levels: without the sequencer they stand for the block once its first sample has
    // decided the ramp, so only the ramp's remaining samples need working out one by one.
    auto& ramp = levelRamps[c];
    const auto mixOne = [&] (int n, Levels levels) { wet[n] = mixedSample (levels, wet[n], dry1[n], dry2[n], inverseCeiling); };

    int n = 0;
    if (! sequencer.enabled && numSamples > 0)
    {
        mixOne (0, nextRampedLevels (ramp, dialLevels));
        n = 1;

        if (withinRampThreshold (dialLevels, ramp))
        {
            const int rampSamples = std::min (ramp.count, numSamples - n);
            for (int i = 0; i < rampSamples; ++i)
                mixOne (n + i, levelsAlongRamp (ramp, ramp.count - i));
            ramp.count -= rampSamples;
            n += rampSamples;

            mixAtLevels (wet + n, dry1 + n, dry2 + n, numSamples - n,
                         { ramp.targetFx, ramp.targetSig1, ramp.targetSig2 }, inverseCeiling);
            n = numSamples;
        }
    }

    // With the sequencer on (or levels that never settle, such as NaN), sample by sample.
    for (; n < numSamples; ++n)
    {
        const auto levels = sequencer.enabled ? sequencedLevels (sequencer, firstSample + n, dialLevels) : dialLevels;
        mixOne (n, nextRampedLevels (ramp, levels));
    }

    // Soft clip to the ceiling, then the volume.
    softClip (out, wet, numSamples, outputScale);
}
