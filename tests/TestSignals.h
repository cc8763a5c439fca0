/*
 * Makes test buffers (constant, silent, impulse, sine and seeded noise) and measures them for
 * finiteness and peak level.
 */
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <cmath>
#include <vector>

// Small signal makers shared by the tests. Each fills every channel of a buffer.
namespace testsignals
{
inline juce::AudioBuffer<float> dc (int channels, int samples, float value)
{
    juce::AudioBuffer<float> b (channels, samples);
    for (int c = 0; c < channels; ++c)
        juce::FloatVectorOperations::fill (b.getWritePointer (c), value, samples);
    return b;
}

inline juce::AudioBuffer<float> silence (int channels, int samples)
{
    return dc (channels, samples, 0.0f);
}

// Position must lie within 0..samples-1; every other sample stays zero.
inline juce::AudioBuffer<float> impulse (int channels, int samples, int position = 0, float height = 1.0f)
{
    auto b = silence (channels, samples);
    for (int c = 0; c < channels; ++c)
        b.setSample (c, position, height);
    return b;
}

inline juce::AudioBuffer<float> sine (int channels, int samples, double frequencyHz, double sampleRate,
                                      float amplitude = 1.0f)
{
    juce::AudioBuffer<float> b (channels, samples);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            b.setSample (c, i, amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequencyHz * i / sampleRate));
    return b;
}

inline juce::AudioBuffer<float> noise (int channels, int samples, juce::int64 seed, float amplitude = 1.0f)
{
    // The same seed gives the same sequence, so a test's noise is repeatable.
    juce::Random random (seed);
    juce::AudioBuffer<float> b (channels, samples);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            b.setSample (c, i, amplitude * (2.0f * random.nextFloat() - 1.0f));
    return b;
}

inline bool allFinite (const juce::AudioBuffer<float>& b)
{
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (! std::isfinite (b.getSample (c, i)))
                return false;
    return true;
}

inline float peak (const juce::AudioBuffer<float>& b)
{
    // Starting at zero makes an empty buffer's peak 0, and std::max keeps m when the sample is
    // NaN, so NaN never shows up as the peak.
    float m = 0.0f;
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
            m = std::max (m, std::abs (b.getSample (c, i)));
    return m;
}
} // namespace testsignals
