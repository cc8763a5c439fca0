#include "engine/BlendEngine.h"
#include "engine/SpectralFrameScheme.h"

namespace
{
constexpr int spliceOrder = spliceFrameOrder;
constexpr int spliceSize = spliceFrameSize; // 2048
constexpr int spliceHop = spliceSize / 4;   // 512
constexpr int spliceHalf = spliceSize / 2;  // 1024
constexpr float twoPi = 6.2831855f;
} // namespace

void BlendEngine::setupFrequencySplice (int numChannels, double sampleRate)
{
    auto& g = frequencySplice;
    if (numChannels == g.numChannels && sampleRate == g.sampleRate)
        return;

    g.numChannels = numChannels;
    g.sampleRate = sampleRate;
    // Storage exists from prepare for the channels that process can name; a setup
    // called on its own makes it here.
    if (numChannels > 0)
        reserveSpectralStorage (numChannels);
    g.window = transforms.isPrepared() ? transforms.window (spliceOrder) : nullptr;

    for (int c = 0; c < numChannels; ++c)
    {
        auto& channel = g.channelStates[(size_t) c];
        spectralframes::restartRings (channel, channel.xRing, channel.yRing, spliceSize);
        channel.lfoPhase = 0.0f;
    }
}

void BlendEngine::processFrequencySplice (int channel, const float* x, const float* y, float* out, int numSamples,
                                          const FreqSpliceParams& params)
{
    auto& g = frequencySplice;
    if (numSamples < 1)
        return;

    if (channel < 0 || channel >= g.numChannels)
    {
        std::fill (out, out + numSamples, 0.0f);
        return;
    }

    auto& state = g.channelStates[(size_t) channel];
    spectralframes::stepRings (state, state.xRing.data(), state.yRing.data(), spliceSize, spliceHop,
                               x, y, out, numSamples, [&] { processFrequencySpliceFrame (state, params); });
}

void BlendEngine::processFrequencySpliceFrame (SpliceChannel& state, const FreqSpliceParams& params)
{
    auto& g = frequencySplice;
    const double sr = g.sampleRate;
    const auto frame = frameTransformsFor (spliceOrder);

    const float* xs = frame.analyseFirst (state.xRing.data(), state.writeIndex);
    const float* ys = frame.analyseSecond (state.yRing.data(), state.writeIndex);

    // The LFO swings the crossover an octave either way, stepping once per frame.
    float increment = 0.0f;
    float multiplier = 1.0f;
    if (params.lfoRateHz > 0.0f)
    {
        increment = (params.lfoRateHz * twoPi) / ((float) sr * 0.001953125f);
        if (increment > 0.0f)
            multiplier = std::pow (2.0f, std::sin (state.lfoPhase));
    }

    // Wrapped so the float keeps its resolution over long sessions; a phase made
    // non-finite (no usable sample rate) restarts at 0.
    state.lfoPhase += increment;
    if (state.lfoPhase >= twoPi)
        state.lfoPhase = std::fmod (state.lfoPhase, twoPi);
    if (! std::isfinite (state.lfoPhase))
        state.lfoPhase = 0.0f;

    const float crossoverHz = multiplier * params.crossoverHz;
    const float clampedHz = crossoverHz < 100.0f ? 100.0f : std::min ((float) sr * 0.5f, crossoverHz);

    // Out-of-range and NaN quotients (no usable sample rate) land on a valid bin.
    const double binPosition = std::trunc ((double) (clampedHz * (float) spliceSize) / sr);
    const int crossoverBin = binPosition >= 1.0 ? (binPosition <= (double) spliceHalf ? (int) binPosition : spliceHalf) : 1;

    // The band's width in bins; held to a range the integer arithmetic below can carry.
    const float widthBins = std::trunc (params.width / 100.0f * (float) crossoverBin);
    const int bandWidth = widthBins > 0.0f ? (int) std::min (widthBins, 1.0e6f) : 0;
    const float tilt = params.tilt / 100.0f;

    const int bandStart = crossoverBin - bandWidth / 2;

    float* outs = frame.clearedOutputSpectrum();

    for (int k = 0; k <= spliceHalf; ++k)
    {
        float yShare;
        if (bandWidth > 0)
        {
            if (k <= bandStart)                   yShare = 0.0f;
            else if (k >= bandStart + bandWidth)  yShare = 1.0f;
            else                                  yShare = (float) (k - bandStart) / (float) bandWidth;
        }
        else
        {
            yShare = k < crossoverBin ? 0.0f : 1.0f;
        }

        const float gain = std::max ((2.0f * ((float) k * 0.0009765625f) - 1.0f) * tilt + 1.0f, 0.0f);
        outs[2 * k] = (yShare * ys[2 * k] + (1.0f - yShare) * xs[2 * k]) * gain;
        outs[2 * k + 1] = (yShare * ys[2 * k + 1] + (1.0f - yShare) * xs[2 * k + 1]) * gain;
    }

    frame.overlapAdd (state.outputRing.data(), state.writeIndex);
}
