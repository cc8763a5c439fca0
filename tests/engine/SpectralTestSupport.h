#pragma once

#include "EngineTestRig.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <vector>

// Helpers shared by the spectral algorithm tests.
namespace spectraltest
{
// Symmetric Hann window scaled by sqrt (2/3), in double precision.
inline double windowValue (int k, int size)
{
    return (1.0 - std::cos (k * juce::MathConstants<double>::twoPi / (size - 1))) * std::sqrt (2.0 / 3.0) * 0.5;
}

// Gain of an unchanged spectrum through analysis and synthesis windows: output
// sample n sums the squared window at the four frame positions it falls on.
inline double windowGainAt (int n, int size)
{
    const int hop = size / 4;
    double sum = 0.0;
    for (int j = 0; j < 4; ++j)
    {
        const double w = windowValue (n % hop + j * hop, size);
        sum += w * w;
    }
    return sum;
}

// Calls one of the five per-sample steps by algorithm number.
inline void runKernel (BlendEngine& engine, int algorithm, int channel, const float* x, const float* y, float* out,
                       int numSamples, const FreqSpliceParams& splice = {}, const SpectralGateParams& gate = {},
                       const PhaseSwapParams& swap = {}, const BinInterleaveParams& interleave = {})
{
    switch (algorithm)
    {
        case 1:  engine.processFftVocoder (channel, x, y, out, numSamples); break;
        case 7:  engine.processFrequencySplice (channel, x, y, out, numSamples, splice); break;
        case 10: engine.processSpectralGate (channel, x, y, out, numSamples, gate); break;
        case 11: engine.processPhaseSwap (channel, x, y, out, numSamples, swap); break;
        case 12: engine.processBinInterleave (channel, x, y, out, numSamples, interleave); break;
        default: break;
    }
}

// Streams x and y through one kernel in blocks of the given length.
inline std::vector<float> streamKernel (BlendEngine& engine, int algorithm, const std::vector<float>& x,
                                        const std::vector<float>& y, int blockLength,
                                        const FreqSpliceParams& splice = {}, const SpectralGateParams& gate = {},
                                        const PhaseSwapParams& swap = {}, const BinInterleaveParams& interleave = {})
{
    const juce::ScopedNoDenormals noDenormals;
    std::vector<float> out (x.size(), 0.0f);
    for (size_t start = 0; start < x.size(); start += (size_t) blockLength)
    {
        const int length = (int) std::min ((size_t) blockLength, x.size() - start);
        runKernel (engine, algorithm, 0, x.data() + start, y.data() + start, out.data() + start, length,
                   splice, gate, swap, interleave);
    }
    return out;
}

// Records for one run through BlendEngine::process, with the tone stage off and a
// ceiling high enough that the soft clip is all but linear for small signals.
struct EngineSettings : EngineRecords
{
    static constexpr float clipCeilingDb = 24.0f;

    EngineSettings()
    {
        output.fxLowCutHz = 20.0f;
        output.fxHiCutHz = 20000.0f;
        output.heat = 0.0f;
        output.clipCeilingDb = clipCeilingDb;
    }

    // c tanh (v / c) departs from v by about v^3 / (3 c^2).
    static float clipDeviationBound (float level)
    {
        const float ceiling = std::pow (10.0f, clipCeilingDb / 20.0f);
        return level * level * level / (3.0f * ceiling * ceiling);
    }

    // X as the main input, Y as the sidechain, blocks of the given length.
    juce::AudioBuffer<float> process (BlendEngine& engine, int algorithm, const juce::AudioBuffer<float>& x,
                                      const juce::AudioBuffer<float>& y, double sampleRate, int blockLength) const
    {
        juce::AudioBuffer<float> out (x.getNumChannels(), x.getNumSamples());
        for (int start = 0; start < x.getNumSamples(); start += blockLength)
        {
            const int length = std::min (blockLength, x.getNumSamples() - start);
            const juce::AudioBuffer<float> xs (const_cast<float* const*> (x.getArrayOfReadPointers()), x.getNumChannels(), start, length);
            const juce::AudioBuffer<float> ys (const_cast<float* const*> (y.getArrayOfReadPointers()), y.getNumChannels(), start, length);
            juce::AudioBuffer<float> outs (out.getArrayOfWritePointers(), out.getNumChannels(), start, length);
            EngineRecords::process (engine, algorithm, xs, ys, xs, ys, outs, sampleRate);
        }
        return out;
    }
};

inline std::vector<float> samplesOf (const juce::AudioBuffer<float>& buffer, int channel = 0)
{
    const float* data = buffer.getReadPointer (channel);
    return std::vector<float> (data, data + buffer.getNumSamples());
}

// Root mean square of samples [start, end).
inline double rms (const std::vector<float>& samples, size_t start, size_t end)
{
    double sum = 0.0;
    for (size_t i = start; i < end; ++i)
        sum += (double) samples[i] * samples[i];
    return std::sqrt (sum / (double) (end - start));
}
} // namespace spectraltest
