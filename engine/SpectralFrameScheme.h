#pragma once

#include "engine/SpectralFrames.h"

#include <algorithm>
#include <cmath>

// The short-time frame machinery the five spectral algorithms share: ring
// stepping, windowed analysis of both rings, and windowed overlap-add of the
// inverse transform. Ring lengths are powers of two, so positions wrap by mask.
namespace spectralframes
{
inline constexpr int minOrder = 3;
inline constexpr int maxOrder = 12;

inline int clampedOrder (int resolution) noexcept { return std::clamp (resolution, minOrder, maxOrder); }

// Symmetric Hann window scaled so four overlapping squared windows sum to about 1.
inline void fillWindow (std::vector<float>& window, int size)
{
    window.resize ((size_t) size);
    const float scale = std::sqrt (0.6666667f) * 0.5f;
    const float denominator = (float) (size - 1);
    for (int k = 0; k < size; ++k)
        window[(size_t) k] = (1.0f - std::cos ((float) k * 6.2831855f / denominator)) * scale;
}

// Fresh rings for one channel record; the record's own extra fields are the caller's.
template <typename Channel>
void clearRings (Channel& channel, std::vector<float>& firstRing, std::vector<float>& secondRing, int size)
{
    firstRing.assign ((size_t) size, 0.0f);
    secondRing.assign ((size_t) size, 0.0f);
    channel.outputRing.assign ((size_t) size, 0.0f);
    channel.writeIndex = 0;
    channel.hopCount = 0;
}

// The per-sample step over one block: read and clear the output ring, store both
// inputs, advance, and run a frame whenever the hop count is reached. Runs in
// stretches that end at a frame or at the ring's end, so the rings are copied
// rather than stepped sample by sample. Both inputs of a stretch are stored
// before its output is written, since the output may share memory with either.
template <typename Channel, typename Frame>
void stepRings (Channel& channel, float* firstRing, float* secondRing, int size, int hop,
                const float* first, const float* second, float* out, int numSamples, Frame&& runFrame)
{
    float* outputRing = channel.outputRing.data();
    int done = 0;

    while (done < numSamples)
    {
        const int stretch = std::min ({ numSamples - done, hop - channel.hopCount, size - channel.writeIndex });
        const int w = channel.writeIndex;

        std::copy (first + done, first + done + stretch, firstRing + w);
        std::copy (second + done, second + done + stretch, secondRing + w);
        std::copy (outputRing + w, outputRing + w + stretch, out + done);
        std::fill (outputRing + w, outputRing + w + stretch, 0.0f);

        channel.writeIndex = (w + stretch) & (size - 1);
        channel.hopCount += stretch;
        done += stretch;

        if (channel.hopCount >= hop)
        {
            channel.hopCount = 0;
            runFrame();
        }
    }
}

// Windows a ring into the first half of a work buffer, oldest sample first,
// clears the second half and transforms it forward in place.
inline void analyse (const float* ring, int writeIndex, const float* window, int size,
                     float* work, juce::dsp::FFT& fft) noexcept
{
    const int tail = size - writeIndex;
    juce::FloatVectorOperations::multiply (work, ring + writeIndex, window, tail);
    if (writeIndex > 0)
        juce::FloatVectorOperations::multiply (work + tail, ring, window + tail, writeIndex);
    juce::FloatVectorOperations::clear (work + size, size);
    fft.performRealOnlyForwardTransform (work, false);
}

// Inverse transforms the output spectrum and adds it, windowed, into the output ring.
inline void overlapAdd (float* workOut, int writeIndex, const float* window, int size,
                        float* outputRing, juce::dsp::FFT& fft) noexcept
{
    fft.performRealOnlyInverseTransform (workOut);
    const int tail = size - writeIndex;
    juce::FloatVectorOperations::addWithMultiply (outputRing + writeIndex, window, workOut, tail);
    if (writeIndex > 0)
        juce::FloatVectorOperations::addWithMultiply (outputRing, window + tail, workOut + tail, writeIndex);
}

inline float magnitude (const float* bin) noexcept
{
    return std::sqrt (bin[0] * bin[0] + bin[1] * bin[1]);
}
} // namespace spectralframes
