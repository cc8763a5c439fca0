#pragma once

#include "engine/RealFft.h"

#include <vector>

// Short-time frame state of the five spectral algorithms. Every record keeps
// three rings (two inputs, one overlap-added output), a write position and a
// hop counter; a frame runs whenever the counter reaches the hop.
//
// Everything any order needs exists from BlendEngine::prepare on: the rings hold
// the largest frame (the splice's rings their fixed 2048), the vocoder's envelopes
// the largest spectrum, and the windows and transforms of every order are made
// there. A new order, channel count or sample rate then only clears what it uses.

// The frequency splice's fixed frame.
inline constexpr int spliceFrameOrder = 11;
inline constexpr int spliceFrameSize = 1 << spliceFrameOrder; // 2048

// Per channel, algorithm 1: note that the first ring holds Y (the carrier).
struct StftChannel
{
    std::vector<float> carrierRing;
    std::vector<float> modulatorRing;
    std::vector<float> outputRing;
    int writeIndex = 0;
    int hopCount = 0;
    std::vector<float> envelope; // smoothed modulator magnitude per bin, the first N/2 + 1 in use
};

// Per channel, algorithm 7 (fixed 2048-sample rings).
struct SpliceChannel
{
    std::vector<float> xRing;
    std::vector<float> yRing;
    std::vector<float> outputRing;
    int writeIndex = 0;
    int hopCount = 0;
    float lfoPhase = 0.0f; // radians
};

// Per channel, algorithms 10, 11 and 12.
struct SpectralChannel
{
    std::vector<float> xRing;
    std::vector<float> yRing;
    std::vector<float> outputRing;
    int writeIndex = 0;
    int hopCount = 0;
};

// The channel records of a group hold at least numChannels entries (as many as were
// prepared); the first numChannels are in use, each with the first N samples of its rings.
struct FftVocoderGroup
{
    int order = 0;
    int fftSize = 0;
    int hopSize = 0;
    int numChannels = 0;
    double sampleRate = 0.0;
    float attackMsCache = -1.0f;
    float releaseMsCache = -1.0f;
    float emphasisDbCache = 0.0f;
    float attackCoeff = 0.0f;
    float releaseCoeff = 0.0f;
    float emphasisGain = 1.0f;
    const float* window = nullptr; // fftSize values, shared by every engine
    std::vector<StftChannel> channelStates;
};

struct FrequencySpliceGroup
{
    int numChannels = 0;
    double sampleRate = 0.0;
    const float* window = nullptr; // 2048 values
    std::vector<SpliceChannel> channelStates;
};

// One of the algorithms 10, 11, 12.
struct SpectralBlock
{
    int order = 0;
    int fftSize = 0;
    int hopSize = 0;
    int numChannels = 0;
    double sampleRate = 0.0;
    const float* window = nullptr; // fftSize values, shared by every engine
    std::vector<SpectralChannel> channelStates;
};

// Transform buffers of one engine, shared by the five algorithms (one runs at a time):
// the windowed frame, both input spectra, the output spectrum and the inverse's result.
struct SpectralWorkspace
{
    realfft::AlignedFloats frame, firstSpectrum, secondSpectrum, outputSpectrum, outputFrame;

    bool isAllocated() const noexcept { return frame.data() != nullptr; }

    // The spectra and the inverse's result take 2N floats, as JUCE's in-place transforms
    // need; the frame and the output spectrum only what they hold.
    void allocate()
    {
        if (isAllocated())
            return;
        frame = realfft::AlignedFloats (realfft::maxSize);
        outputSpectrum = realfft::AlignedFloats (realfft::maxSize + 2);
        for (auto* buffer : { &firstSpectrum, &secondSpectrum, &outputFrame })
            *buffer = realfft::AlignedFloats (realfft::bufferFloats);
    }
};
