#pragma once

#include <juce_dsp/juce_dsp.h>

#include <memory>
#include <vector>

// Short-time frame state of the five spectral algorithms. Every record keeps
// three rings (two inputs, one overlap-added output), a write position and a
// hop counter; a frame runs whenever the counter reaches the hop.

// Per channel, algorithm 1: note that the first ring holds Y (the carrier).
struct StftChannel
{
    std::vector<float> carrierRing;
    std::vector<float> modulatorRing;
    std::vector<float> outputRing;
    int writeIndex = 0;
    int hopCount = 0;
    std::vector<float> envelope; // smoothed modulator magnitude per bin, N/2 + 1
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
    std::vector<float> window;
    std::unique_ptr<juce::dsp::FFT> fft;
    std::vector<float> workCarrier;
    std::vector<float> workModulator;
    std::vector<float> workOut;
    std::vector<StftChannel> channelStates;
};

struct FrequencySpliceGroup
{
    int numChannels = 0;
    double sampleRate = 0.0;
    std::vector<float> window;
    std::unique_ptr<juce::dsp::FFT> fft;
    std::vector<float> workX;
    std::vector<float> workY;
    std::vector<float> workOut;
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
    std::vector<float> window;
    std::unique_ptr<juce::dsp::FFT> fft;
    std::vector<float> workX;
    std::vector<float> workY;
    std::vector<float> workOut;
    std::vector<SpectralChannel> channelStates;
};
